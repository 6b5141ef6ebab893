import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createStore, shallowEqual } from "./store";

afterEach(cleanup);

interface Counter {
  count: number;
  label: string;
}

function counterStore() {
  return createStore<Counter>(() => ({ count: 0, label: "a" }));
}

describe("createStore setState", () => {
  it("notifies nobody when the result is the current state itself", () => {
    const store = counterStore();
    const listener = vi.fn();
    store.subscribe(listener);
    store.setState((state) => state);
    store.setState(store.getState());
    expect(listener).not.toHaveBeenCalled();
  });

  it("merges a partial result over a copy and tells listeners the new and previous state", () => {
    const store = counterStore();
    const before = store.getState();
    const listener = vi.fn();
    store.subscribe(listener);
    store.setState((state) => ({ count: state.count + 1 }));
    expect(store.getState()).toEqual({ count: 1, label: "a" });
    expect(store.getState()).not.toBe(before);
    expect(before).toEqual({ count: 0, label: "a" });
    expect(listener).toHaveBeenCalledTimes(1);
    expect(listener).toHaveBeenCalledWith({ count: 1, label: "a" }, before);
  });

  it("notifies even when a new object carries equal fields (only identity counts)", () => {
    const store = counterStore();
    const listener = vi.fn();
    store.subscribe(listener);
    store.setState({ count: 0 });
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it("replaces the whole state when asked", () => {
    const store = createStore<{ a?: number; b?: number }>(() => ({ a: 1, b: 2 }));
    store.setState({ b: 3 }, true);
    expect(store.getState()).toEqual({ b: 3 });
  });

  it.each([
    ["number to number", 1, 2, 2],
    ["equal primitive is ignored", 5, 5, 5],
    ["object to null", { x: 1 } as unknown, null, null],
    ["null to object", null, { x: 1 }, { x: 1 }],
  ])("treats non-object results as replacements: %s", (_name, initial, next, expected) => {
    const store = createStore<unknown>(() => initial);
    const listener = vi.fn();
    store.subscribe(listener);
    store.setState(next);
    expect(store.getState()).toEqual(expected);
    expect(listener).toHaveBeenCalledTimes(Object.is(initial, next) ? 0 : 1);
  });

  it("lets the initialiser use setState and getState, and keeps the initial state", () => {
    const store = createStore<{ n: number; bump: () => void; read: () => number }>((set, get) => ({
      n: 1,
      bump: () => set((state) => ({ n: state.n + 1 })),
      read: () => get().n,
    }));
    const initial = store.getState();
    store.getState().bump();
    store.getState().bump();
    expect(store.getState().read()).toBe(3);
    expect(store.getInitialState()).toBe(initial);
    expect(store.getInitialState().n).toBe(1);
  });

  it("stops telling a listener once it has unsubscribed, even from inside a notification", () => {
    const store = counterStore();
    const first = vi.fn();
    const second = vi.fn();
    let removeSecond = () => {};
    const removeFirst = store.subscribe(() => {
      first();
      removeSecond();
    });
    removeSecond = store.subscribe(second);
    store.setState({ count: 1 });
    store.setState({ count: 2 });
    removeFirst();
    store.setState({ count: 3 });
    expect(first).toHaveBeenCalledTimes(2);
    // The snapshot of listeners taken for the first change still included it.
    expect(second).toHaveBeenCalledTimes(1);
  });
});

describe("createStore render hook", () => {
  it("re-renders only when the selected part changes", () => {
    const store = counterStore();
    let renders = 0;
    function Count() {
      renders += 1;
      const count = store((state) => state.count);
      return <span data-testid="count">{count}</span>;
    }
    const view = render(<Count />);
    expect(renders).toBe(1);
    act(() => store.setState({ label: "b" }));
    expect(renders).toBe(1);
    act(() => store.setState({ count: 7 }));
    expect(renders).toBe(2);
    expect(view.getByTestId("count").textContent).toBe("7");
  });

  it("returns the whole state without a selector", () => {
    const store = counterStore();
    function Whole() {
      const state = store();
      return <span data-testid="whole">{`${state.count}${state.label}`}</span>;
    }
    const view = render(<Whole />);
    act(() => store.setState({ count: 2, label: "z" }));
    expect(view.getByTestId("whole").textContent).toBe("2z");
  });

  it("does not loop on a selector that builds a new object, and settles with shallowEqual", () => {
    const store = counterStore();
    let renders = 0;
    function Pair() {
      renders += 1;
      const pair = store((state) => ({ count: state.count }), shallowEqual);
      return <span>{pair.count}</span>;
    }
    render(<Pair />);
    const afterMount = renders;
    act(() => store.setState({ label: "other" }));
    expect(renders).toBe(afterMount);
    act(() => store.setState({ count: 1 }));
    expect(renders).toBe(afterMount + 1);
  });
});

describe("shallowEqual", () => {
  it.each([
    [{ a: 1 }, { a: 1 }, true],
    [{ a: 1 }, { a: 2 }, false],
    [{ a: 1 }, { a: 1, b: 2 }, false],
    [{ a: 1, b: undefined }, { a: 1, c: undefined }, false],
    [[1, 2], [1, 2], true],
    [null, null, true],
    [null, {}, false],
  ])("%j vs %j is %s", (a, b, expected) => {
    expect(shallowEqual<unknown>(a, b)).toBe(expected);
  });
});
