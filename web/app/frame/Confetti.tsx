// The celebration after a focus session: confetti thrown from both sides of the content area.
import { useEffect, useRef } from "react";
import { CONFETTI_SECONDS, confettiPieces, type ConfettiPiece } from "./confettiPieces";

function prefersReducedMotion(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
}

function drawPiece(context: CanvasRenderingContext2D, piece: ConfettiPiece): void {
  const w = piece.width;
  const h = 1.8 * w;
  const r = 1;
  const left = -w / 2;
  const top = -w;
  context.save();
  context.globalAlpha = piece.opacity;
  context.fillStyle = piece.colour;
  context.translate(piece.x, piece.y);
  context.rotate(piece.rotation);
  context.scale(1, piece.squash);
  context.beginPath();
  context.moveTo(left + r, top);
  context.arcTo(left + w, top, left + w, top + h, r);
  context.arcTo(left + w, top + h, left, top + h, r);
  context.arcTo(left, top + h, left, top, r);
  context.arcTo(left, top, left + w, top, r);
  context.closePath();
  context.fill();
  context.restore();
}

export function Confetti({ seed }: { seed: number }) {
  const ref = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const canvas = ref.current;
    if (!canvas || prefersReducedMotion()) return;
    const context = canvas.getContext("2d");
    if (!context) return;
    let frame = 0;
    let started: number | null = null;
    const draw = (time: number) => {
      started ??= time;
      const elapsed = (time - started) / 1000;
      const ratio = window.devicePixelRatio || 1;
      const width = canvas.clientWidth;
      const height = canvas.clientHeight;
      const pixelWidth = Math.round(width * ratio);
      const pixelHeight = Math.round(height * ratio);
      if (canvas.width !== pixelWidth || canvas.height !== pixelHeight) {
        canvas.width = pixelWidth;
        canvas.height = pixelHeight;
      }
      context.setTransform(ratio, 0, 0, ratio, 0, 0);
      context.clearRect(0, 0, width, height);
      for (const piece of confettiPieces(seed, elapsed, width, height)) drawPiece(context, piece);
      if (elapsed < CONFETTI_SECONDS) frame = requestAnimationFrame(draw);
    };
    frame = requestAnimationFrame(draw);
    return () => cancelAnimationFrame(frame);
  }, [seed]);

  return <canvas ref={ref} className="confetti" aria-hidden="true" />;
}
