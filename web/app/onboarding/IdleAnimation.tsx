// The device's idle animation on a canvas, as the welcome card shows it.
import { useEffect, useRef, type CSSProperties } from "react";
import { drawFace, FACE_HEIGHT, FACE_WIDTH } from "../../shared/brand/faceArt";
import { advance, blinkClosure, firstPosition, IDLE_FRAME_MS, type IdlePosition } from "./idleFrames";

// The canvas holds the face at twice its size, sharp on a display that doubles pixels.
const SCALE = 2;

const closureAt = (position: IdlePosition) => blinkClosure(position.frame + 1);

export function IdleAnimation({ radius = 20, style }: { radius?: number; style?: CSSProperties }) {
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const context = ref.current?.getContext("2d");
    if (!context) return;
    let position = firstPosition(Math.random);
    // Most frames show the open face; drawing it again only makes the engine paint an
    // unchanged canvas thirty times a second.
    let drawn = closureAt(position);
    drawFace(context, drawn, SCALE);
    const still = window.matchMedia?.("(prefers-reduced-motion: reduce)").matches;
    const timer = still
      ? undefined
      : setInterval(() => {
          position = advance(position, Math.random);
          const closure = closureAt(position);
          if (closure === drawn) return;
          drawFace(context, closure, SCALE);
          drawn = closure;
        }, IDLE_FRAME_MS);
    return () => clearInterval(timer);
  }, []);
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
