// The one store primitive of the front end: a state object, setState with
// shallow merging, listeners that see the new and previous state, and a render
// hook with a selector.
import { useCallback, useRef, useSyncExternalStore } from "react";

export type StateUpdate<T> = T | Partial<T> | ((state: T) => T | Partial<T>);

export type SetState<T> = (partial: StateUpdate<T>, replace?: boolean) => void;

export type StoreListener<T> = (state: T, previous: T) => void;

export interface StoreApi<T> {
  setState: SetState<T>;
  getState: () => T;
  /** The state the initialiser returned. */
  getInitialState: () => T;
  /** Adds a listener; the returned function removes it. */
  subscribe: (listener: StoreListener<T>) => () => void;
}

export type EqualityFn<U> = (a: U, b: U) => boolean;

/** A store is also a render hook: `useStore()` or `useStore(selector, equals?)`. */
export interface Store<T> extends StoreApi<T> {
  (): T;
  <U>(selector: (state: T) => U, equals?: EqualityFn<U>): U;
}

export type StoreInitializer<T> = (setState: SetState<T>, getState: () => T) => T;

const identity = <T,>(value: T): T => value;

function isObject(value: unknown): value is object {
  return typeof value === "object" && value !== null;
}

export function createStore<T>(initializer: StoreInitializer<T>): Store<T> {
  let state: T;
  const listeners = new Set<StoreListener<T>>();

  const getState = (): T => state;

  const setState: SetState<T> = (partial, replace) => {
    const next =
      typeof partial === "function" ? (partial as (current: T) => T | Partial<T>)(state) : partial;
    if (Object.is(next, state)) return;
    const previous = state;
    state =
      replace || !isObject(next) || !isObject(previous)
        ? (next as T)
        : (Object.assign({}, previous, next) as T);
    // A listener may unsubscribe itself or another while being told.
    for (const listener of Array.from(listeners)) listener(state, previous);
  };

  const subscribe = (listener: StoreListener<T>): (() => void) => {
    listeners.add(listener);
    return () => {
      listeners.delete(listener);
    };
  };

  state = initializer(setState, getState);
  const initialState = state;

  function useStore<U>(selector: (state: T) => U = identity as (state: T) => U, equals: EqualityFn<U> = Object.is): U {
    // Keep the last selection so a selector that builds a new object on every
    // call gives React the same snapshot while the state is unchanged.
    const memo = useRef<{ state: T; selector: (state: T) => U; selection: U } | null>(null);
    const getSelection = useCallback((): U => {
      const current = state;
      const last = memo.current;
      if (last && last.selector === selector && Object.is(last.state, current)) return last.selection;
      const fresh = selector(current);
      const selection = last && equals(last.selection, fresh) ? last.selection : fresh;
      memo.current = { state: current, selector, selection };
      return selection;
    }, [selector, equals]);
    const subscribeReact = useCallback((onChange: () => void) => subscribe(() => onChange()), []);
    return useSyncExternalStore(subscribeReact, getSelection, getSelection);
  }

  const store = useStore as Store<T>;
  store.setState = setState;
  store.getState = getState;
  store.getInitialState = () => initialState;
  store.subscribe = subscribe;
  return store;
}

/** Equality of two objects by their own top-level fields. */
export function shallowEqual<U>(a: U, b: U): boolean {
  if (Object.is(a, b)) return true;
  if (!isObject(a) || !isObject(b)) return false;
  const keysA = Object.keys(a);
  const keysB = Object.keys(b);
  if (keysA.length !== keysB.length) return false;
  for (const key of keysA) {
    if (!Object.prototype.hasOwnProperty.call(b, key)) return false;
    if (!Object.is((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key])) return false;
  }
  return true;
}
