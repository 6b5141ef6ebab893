// The device's idle animation on a canvas, as the welcome card shows it.
import { useEffect, useRef, type CSSProperties } from "react";
import { drawFace, FACE_HEIGHT, FACE_WIDTH } from "../../shared/brand/faceArt";
import { advance, blinkClosure, firstPosition, IDLE_FRAME_MS, type IdlePosition } from "./idleFrames";

// The canvas holds the face at twice its size, sharp on a display that doubles pixels.
const SCALE = 2;

const closureAt = (position: IdlePosition) => blinkClosure(position.frame + 1);

// `still`: the open face only, as drawn before the setup's store has started; the face the
// animation starts with is the same, so the card can take the still one's place unseen.
export function IdleAnimation({ radius = 20, style, still = false }: { radius?: number; style?: CSSProperties; still?: boolean }) {
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const context = ref.current?.getContext("2d");
    if (!context) return;
    let position = firstPosition(Math.random);
    // Most frames show the open face; drawing it again only makes the engine paint an
    // unchanged canvas thirty times a second.
    let drawn = closureAt(position);
    drawFace(context, drawn, SCALE);
    const resting = still || window.matchMedia?.("(prefers-reduced-motion: reduce)").matches;
    const timer = resting
      ? undefined
      : setInterval(() => {
          position = advance(position, Math.random);
          const closure = closureAt(position);
          if (closure === drawn) return;
          drawFace(context, closure, SCALE);
          drawn = closure;
        }, IDLE_FRAME_MS);
    return () => clearInterval(timer);
  }, [still]);
  return (
    <canvas
      ref={ref}
      width={FACE_WIDTH * SCALE}
      height={FACE_HEIGHT * SCALE}
      aria-label="Qorvex"
      role="img"
      style={{
        width: "100%",
        aspectRatio: `${FACE_WIDTH} / ${FACE_HEIGHT}`,
        borderRadius: radius,
        background: "#000",
        display: "block",
        ...style,
      }}
    />
  );
}
