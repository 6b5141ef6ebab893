// The idle animation: 61 frames in which the face blinks twice and then rests, played as two
// sequences (sequence 1 several times in a row, then sequence 2 once) at about 30 frames a
// second. The two sequences hold the same pictures.
export const IDLE_FRAME_COUNT = 61;
export const IDLE_FRAME_MS = 33;

// How far the eyes are shut in a frame (1-based): shut at 7 and 18, nearly open at 13,
// open from 25 on.
export function blinkClosure(frame: number): number {
  const points: [number, number][] = [
    [1, 0],
    [7, 1],
    [13, 0.1],
    [18, 1],
    [25, 0],
  ];
  for (let i = 1; i < points.length; i += 1) {
    const [x0, y0] = points[i - 1];
    const [x1, y1] = points[i];
    if (frame <= x1) return y0 + ((y1 - y0) * (Math.max(frame, x0) - x0)) / (x1 - x0);
  }
  return 0;
}

export interface IdlePosition {
  sequence: 1 | 2;
  // 0-based.
  frame: number;
  // Further plays of sequence 1 before sequence 2.
  repeats: number;
}

export function firstPosition(random: () => number): IdlePosition {
  return { sequence: 1, frame: 0, repeats: 3 + Math.floor(random() * 5) };
}

export function advance(position: IdlePosition, random: () => number): IdlePosition {
  if (position.frame < IDLE_FRAME_COUNT - 1) return { ...position, frame: position.frame + 1 };
  if (position.sequence === 2) return firstPosition(random);
  if (position.repeats <= 0) return { sequence: 2, frame: 0, repeats: 0 };
  return { sequence: 1, frame: 0, repeats: position.repeats - 1 };
}
