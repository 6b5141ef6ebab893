// The device's idle animation on a canvas, as the welcome card shows it.
import { useEffect, useRef, type CSSProperties } from "react";
import { FACE_HEIGHT, FACE_WIDTH } from "../../shared/brand/faceArt";
import { advance, firstPosition, IDLE_FRAME_COUNT, IDLE_FRAME_MS, idleFrameUrl, type IdlePosition } from "./idleFrames";

// Decoded once per page and shared by every instance; index [sequence - 1][frame].
let frames: HTMLImageElement[][] | null = null;

function idleFrames(): HTMLImageElement[][] {
  frames ??= [1, 2].map(() =>
    Array.from({ length: IDLE_FRAME_COUNT }, (_, index) => {
      const image = new Image();
      image.decoding = "async";
      image.src = idleFrameUrl(index + 1);
      return image;
    }),
  );
  return frames;
}

function draw(canvas: HTMLCanvasElement, image: HTMLImageElement): void {
  const context = canvas.getContext("2d");
  if (!context) return;
  context.fillStyle = "#000";
  context.fillRect(0, 0, canvas.width, canvas.height);
  // A frame that has not loaded yet shows black; the next tick tries the next one.
  if (image.complete && image.naturalWidth > 0) context.drawImage(image, 0, 0, canvas.width, canvas.height);
}

export function IdleAnimation({ radius = 20, style }: { radius?: number; style?: CSSProperties }) {
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const canvas = ref.current;
    if (!canvas) return;
    const images = idleFrames();
    const frameOf = (position: IdlePosition) => images[position.sequence - 1][position.frame];
    let position = firstPosition(Math.random);
    if (window.matchMedia?.("(prefers-reduced-motion: reduce)").matches) {
      let cancelled = false;
      const first = frameOf(position);
      first.decode().then(
        () => {
          if (!cancelled) draw(canvas, first);
        },
        () => undefined,
      );
      draw(canvas, first);
      return () => {
        cancelled = true;
      };
    }
    draw(canvas, frameOf(position));
    const timer = setInterval(() => {
      position = advance(position, Math.random);
      draw(canvas, frameOf(position));
    }, IDLE_FRAME_MS);
    return () => clearInterval(timer);
  }, []);
  return (
    <canvas
      ref={ref}
      width={FACE_WIDTH * 2}
      height={FACE_HEIGHT * 2}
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
