// The visit tracker: decides from the samples when the device gets a cue. A visit is one
// unbroken run of counting samples that show Instagram; it gets at most one cue, once it has
// lasted the grace time, and two cues are always at least NUDGE_SPACING_SECONDS apart.
// Times are monotonic seconds.

export const VISIT_GAP_SECONDS = 5;
export const NUDGE_SPACING_SECONDS = 120;
export const SNOOZE_SECONDS = 300;

export interface VisitSample {
  instagram: boolean;
  // The session the cues are counted for; a new id starts the tracker afresh.
  sessionId: string | null;
  // False when the sample must not lead to a cue (guard off, device busy, private window...).
  eligible: boolean;
  time: number;
  grace: number;
  // Cues the session already counted elsewhere (a focus session's stored distractions).
  distractions: number;
  limit: number;
  spacingAllowed: boolean;
}

export class GuardVisit {
  sessionID: string | null = null;
  count = 0;
  snoozedUntil = 0;
  enteredAt: number | null = null;
  lastSample: number | null = null;
  lastNudge: number | null = null;
  visitNudged = false;

  interruptVisit(): void {
    this.enteredAt = null;
    this.lastSample = null;
    this.visitNudged = false;
  }

  snooze(time: number): void {
    this.snoozedUntil = time + SNOOZE_SECONDS;
    this.interruptVisit();
  }

  // A cue that could not be written gives its count back.
  discardUndeliveredReminder(): void {
    this.count = Math.max(0, this.count - 1);
  }

  // Whether a cue is due now.
  sample(s: VisitSample): boolean {
    if (s.sessionId !== this.sessionID) {
      this.reset();
      this.sessionID = s.sessionId;
    }
    this.count = Math.max(this.count, Math.min(s.limit, Math.max(0, s.distractions)));
    if (!s.eligible || s.sessionId === null || !s.instagram || s.time < this.snoozedUntil) {
      this.interruptVisit();
      return false;
    }
    if (this.lastSample !== null && (s.time < this.lastSample || s.time - this.lastSample > VISIT_GAP_SECONDS)) {
      this.interruptVisit();
    }
    this.lastSample = s.time;
    this.enteredAt ??= s.time;
    if (
      !s.spacingAllowed ||
      this.visitNudged ||
      this.count >= s.limit ||
      s.time - this.enteredAt < Math.max(0, s.grace) ||
      (this.lastNudge !== null && s.time - this.lastNudge < NUDGE_SPACING_SECONDS)
    ) {
      return false;
    }
    this.visitNudged = true;
    this.lastNudge = s.time;
    this.count += 1;
    return true;
  }

  private reset(): void {
    this.sessionID = null;
    this.count = 0;
    this.snoozedUntil = 0;
    this.lastNudge = null;
    this.interruptVisit();
  }
}
