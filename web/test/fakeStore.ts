// A store with the behaviour of the kit's store primitive, for handing fake features to
// code under test: listeners are told the new and the previous state on each change.
export interface FakeStore<S> {
  getState(): S;
  setState(partial: Partial<S> | ((state: S) => Partial<S>)): void;
  subscribe(listener: (state: S, previous: S) => void): () => void;
}

export function createFakeStore<S extends object>(initial: S): FakeStore<S> {
  let state = initial;
  const listeners = new Set<(state: S, previous: S) => void>();
  return {
    getState: () => state,
    setState(partial) {
      const change = typeof partial === "function" ? partial(state) : partial;
      const previous = state;
      state = { ...state, ...change };
      for (const listener of [...listeners]) listener(state, previous);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
