// Timer text: whole minutes and seconds, "MM:SS", minutes not limited to two digits
// (a 4-hour session reads 240:00).
export function formatClock(seconds: number): string {
  // Math.round takes halves up, as a countdown display should.
  const rounded = Number.isFinite(seconds) ? Math.round(seconds) : 0;
  const total = Math.max(0, rounded);
  const minutes = Math.floor(total / 60);
  const rest = total % 60;
  return `${String(minutes).padStart(2, "0")}:${String(rest).padStart(2, "0")}`;
}
