// A browser refuses its timer functions called as a method of another object ("Illegal
// invocation"); Node and the fake timers do not mind. Installed over the current timers, this
// makes a test fail the way the page would. Returns the function that puts them back.
const names = ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] as const;

export function strictTimers(): () => void {
  const scope = globalThis as unknown as Record<string, unknown>;
  const originals = names.map((name) => [name, scope[name]] as const);
  for (const [name, original] of originals) {
    scope[name] = function (this: unknown, ...args: unknown[]) {
      if (this !== undefined && this !== globalThis) throw new TypeError("Illegal invocation");
      return (original as (...values: unknown[]) => unknown)(...args);
    };
  }
  return () => {
    for (const [name, original] of originals) scope[name] = original;
  };
}
