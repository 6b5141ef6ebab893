// Ends what a test started, each part only if it was: the page's DevTools session, the
// program, the emulated device, the fake cloud, the display, and a scratch folder.
import { rmSync } from "node:fs";

export async function stopAll({ page, program, device, cloud, display, folder }) {
  page?.close();
  await program?.stop();
  await device?.stop();
  cloud?.stop();
  display?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
}
