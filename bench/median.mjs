// The middle of a bench's figures (of an even count, the upper of the two middles, so that
// it is always a figure that was measured); missing figures (null, not a number) are left
// out, and none at all gives null.
export function median(values) {
  const known = values.filter((v) => v !== null && Number.isFinite(v)).sort((a, b) => a - b);
  return known.length ? known[Math.floor(known.length / 2)] : null;
}
