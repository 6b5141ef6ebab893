// Which ports the session tries to connect to, in which order, and which ones wait: a port
// that failed backs off for a while, and a port the user disconnected by hand is left alone
// until the user connects again or the port leaves the list.
import type { SerialPortEntry } from "../core/commands";

// Wait after the first, second, third and every later failed attempt.
export const backOffMs: readonly number[] = [2000, 4000, 8000, 15000];

export function backOffAfter(failures: number): number {
  return backOffMs[Math.min(Math.max(failures, 1), backOffMs.length) - 1];
}

export class PortCandidates {
  manuallyDisconnectedPort: string | null = null;
  private readonly retryDates = new Map<string, number>();
  private readonly failures = new Map<string, number>();

  // The known ports to try now, the selected one first, then by score and path.
  candidates(ports: readonly SerialPortEntry[], selectedPath: string, now: number, ignoreRetryDates = false): SerialPortEntry[] {
    const listed = new Set(ports.map((port) => port.path));
    if (this.manuallyDisconnectedPort !== null && !listed.has(this.manuallyDisconnectedPort)) {
      this.manuallyDisconnectedPort = null;
    }
    for (const map of [this.retryDates, this.failures]) {
      for (const path of [...map.keys()]) if (!listed.has(path)) map.delete(path);
    }
    const ready = ports.filter(
      (port) =>
        port.known &&
        port.path !== this.manuallyDisconnectedPort &&
        (ignoreRetryDates || (this.retryDates.get(port.path) ?? 0) <= now),
    );
    return ready.sort((a, b) => {
      const selected = Number(b.path === selectedPath) - Number(a.path === selectedPath);
      if (selected !== 0) return selected;
      const score = (b.score ?? 0) - (a.score ?? 0);
      if (score !== 0) return score;
      return a.path < b.path ? -1 : a.path > b.path ? 1 : 0;
    });
  }

  failed(path: string, now: number): void {
    const count = (this.failures.get(path) ?? 0) + 1;
    this.failures.set(path, count);
    this.retryDates.set(path, now + backOffAfter(count));
  }

  succeeded(path: string): void {
    this.failures.delete(path);
    this.retryDates.delete(path);
  }

  retryNow(path: string): void {
    this.retryDates.delete(path);
  }
}
