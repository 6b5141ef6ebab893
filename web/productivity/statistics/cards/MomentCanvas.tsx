// The live preview of a card: drawn at the display's pixel density and redrawn whenever its
// size, card, format or moment in the animation changes, and once the images are in.
import { useEffect, useRef, useState } from "react";
import type { MomentProjection } from "../momentProjection";
import { artworkImagesReady } from "./artworkImages";
import { renderMomentArtwork } from "./momentArtwork";
import { ARTWORK_FORMATS, MOMENT_DURATION, type ArtworkFormat } from "./momentTimeline";

export function momentLabel(projection: MomentProjection): string {
  return [
    projection.title,
    projection.value,
    projection.unit,
    projection.supporting.join(", "),
    projection.zeroMessage,
    projection.period,
    projection.notice,
    projection.personalText,
  ]
    .filter((part) => part !== "")
    .join(". ");
}

export interface MomentCanvasProps {
  projection: MomentProjection;
  format?: ArtworkFormat;
  seconds?: number;
  className?: string;
  style?: React.CSSProperties;
}

export function MomentCanvas({ projection, format = "device", seconds = MOMENT_DURATION, className, style }: MomentCanvasProps) {
  const ref = useRef<HTMLCanvasElement>(null);
  const [size, setSize] = useState({ width: 0, height: 0 });
  const [imagesIn, setImagesIn] = useState(false);
  const { width, height } = ARTWORK_FORMATS[format];

  useEffect(() => {
    let live = true;
    void artworkImagesReady.then(() => live && setImagesIn(true));
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    const canvas = ref.current;
    if (!canvas || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) => {
      setSize({ width: entry.contentRect.width, height: entry.contentRect.height });
    });
    observer.observe(canvas);
    return () => observer.disconnect();
  }, []);

  useEffect(() => {
    const canvas = ref.current;
    if (!canvas || size.width <= 0) return;
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.max(1, Math.round(size.width * ratio));
    canvas.height = Math.max(1, Math.round(size.height * ratio));
    const context = canvas.getContext("2d");
    if (!context) return;
    context.setTransform(canvas.width / width, 0, 0, canvas.height / height, 0, 0);
    renderMomentArtwork(context, projection, format, { seconds, reducedMotion: projection.reducedMotion });
  }, [projection, format, seconds, size, imagesIn, width, height]);

  return (
    <canvas
      ref={ref}
      role="img"
      aria-label={momentLabel(projection)}
      className={className}
      style={{ aspectRatio: `${width} / ${height}`, display: "block", ...style }}
    />
  );
}
