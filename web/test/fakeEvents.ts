// Stands in for the bridge's `on` in code that takes it: the test fires the program's
// events by name, to the handler the code listened with last.
export function fakeEvents() {
  const listeners = new Map<string, (payload: unknown) => void>();
  return {
    on(name: string, handler: (payload: unknown) => void): () => void {
      listeners.set(name, handler);
      return () => listeners.delete(name);
    },
    fire(name: string, payload: unknown): void {
      listeners.get(name)?.(payload);
    },
  };
}
