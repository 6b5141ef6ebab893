// How two lists match at their ends, element by element by identity: how many elements both
// begin with and, of the rest, how many both end with. A list changed in a few places next to
// each other differs from the one before only between the two.
export function sameEnds<T>(a: readonly T[], b: readonly T[]): { head: number; tail: number } {
  const limit = Math.min(a.length, b.length);
  let head = 0;
  while (head < limit && a[head] === b[head]) head += 1;
  let tail = 0;
  while (tail < limit - head && a[a.length - 1 - tail] === b[b.length - 1 - tail]) tail += 1;
  return { head, tail };
}
