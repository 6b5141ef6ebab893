// Entry script of both windows: the label picks the view.
import { isInsideProgram, nativeWindowInfo, connectNative } from "./core/native";

function twoFrames(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve())));
}

async function boot(): Promise<void> {
  const root = document.getElementById("root");
  if (root) {
    root.textContent = "Qorvex";
    root.className = "boot";
  }
  if (!isInsideProgram()) return;
  const label = nativeWindowInfo()?.label ?? "main";
  if (label !== "main") return;
  const native = await connectNative();
  await twoFrames();
  await native.invoke("app_ready").catch(() => undefined);
}

void boot();
