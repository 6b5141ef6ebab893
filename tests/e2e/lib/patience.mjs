// How long the tests wait for what the program, the display or a helper process does by
// itself (a start, a page drawn, a window mapped, a line sent). A wait ends as soon as its
// condition holds, so the limit costs a passing run nothing; it is long enough for a busy
// machine, which CI may be, where a start of a few seconds takes most of a minute. Waits
// that check how soon the program acts (within one tick, a reply's own time-out) keep
// their own short limits.
export const PATIENCE_MS = 60_000;
