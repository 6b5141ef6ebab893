// The preview's entrance: play runs the time from 0 to the end on every display frame, stop
// jumps to the last frame. Nothing plays under reduced motion or with the animation off.
import { useCallback, useEffect, useRef, useState } from "react";
import { MOMENT_DURATION } from "../cards/momentTimeline";

export function useMomentAnimation(enabled: boolean) {
  const [time, setTime] = useState(MOMENT_DURATION);
  const frame = useRef<number | null>(null);
  const allowed = useRef(enabled);
  allowed.current = enabled;

  const cancel = useCallback(() => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = null;
  }, []);

  const stop = useCallback(() => {
    cancel();
    setTime(MOMENT_DURATION);
  }, [cancel]);

  const play = useCallback(() => {
    cancel();
    if (!allowed.current) return;
    setTime(0);
    let start: number | null = null;
    const step = (now: number) => {
      start ??= now;
      const elapsed = Math.min(MOMENT_DURATION, (now - start) / 1000);
      setTime(elapsed);
      frame.current = elapsed < MOMENT_DURATION ? requestAnimationFrame(step) : null;
    };
    frame.current = requestAnimationFrame(step);
  }, [cancel]);

  useEffect(() => cancel, [cancel]);
  return { time, play, stop };
}
