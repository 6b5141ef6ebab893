// The device's idle animation on a canvas, as the welcome card shows it.
import { useEffect, useRef, type CSSProperties } from "react";
import { FACE_HEIGHT, FACE_WIDTH } from "../../shared/brand/faceArt";
import { advance, firstPosition, IDLE_FRAME_MS, idleFrameUrl, type IdlePosition } from "./idleFrames";

// Decoded once per page and shared by every instance, one picture per distinct frame (most
// frames show the open face). Each is made when the animation first reaches it: making all
// of them at once parses dozens of pictures before the welcome card is first drawn.
const pictures = new Map<string, HTMLImageElement>();

function frameImage(position: IdlePosition): HTMLImageElement {
  const url = idleFrameUrl(position.frame + 1);
  let image = pictures.get(url);
  if (!image) {
    image = new Image();
    image.decoding = "async";
    image.src = url;
    pictures.set(url, image);
  }
  return image;
}

function ready(image: HTMLImageElement): boolean {
  return image.complete && image.naturalWidth > 0;
}

function draw(canvas: HTMLCanvasElement, image: HTMLImageElement): void {
  const context = canvas.getContext("2d");
  if (!context) return;
  context.fillStyle = "#000";
  context.fillRect(0, 0, canvas.width, canvas.height);
  if (ready(image)) context.drawImage(image, 0, 0, canvas.width, canvas.height);
}

export function IdleAnimation({ radius = 20, style }: { radius?: number; style?: CSSProperties }) {
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const canvas = ref.current;
    if (!canvas) return;
    const start = firstPosition(Math.random);
    let position = start;
    // Most frames show the same picture; drawing it again only makes the engine paint an
    // unchanged canvas thirty times a second.
    let drawn: HTMLImageElement | undefined;
    const show = (image: HTMLImageElement) => {
      if (image === drawn && ready(image)) return;
      draw(canvas, image);
      if (ready(image)) drawn = image;
    };
    const first = frameImage(start);
    const drawFirst = () => {
      if (position === start) show(first);
    };
    drawFirst();
    if (!ready(first)) first.addEventListener("load", drawFirst, { once: true });
    const still = window.matchMedia?.("(prefers-reduced-motion: reduce)").matches;
    // A frame that has not loaded yet leaves the last one drawn; the next tick moves on.
    const timer = still
      ? undefined
      : setInterval(() => {
          position = advance(position, Math.random);
          const image = frameImage(position);
          if (ready(image)) show(image);
        }, IDLE_FRAME_MS);
    return () => {
      first.removeEventListener("load", drawFirst);
      clearInterval(timer);
    };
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
