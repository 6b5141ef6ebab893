// Marks the desktop the page runs on for the styles (data-platform on the document element):
// on Linux the font stacks start with the desktop's own face instead of Windows faces that
// are never there.
export function markPlatform(root: HTMLElement = document.documentElement, platform: string = navigator.platform): void {
  if (/linux/i.test(platform)) root.dataset.platform = "linux";
}

// Whether the page runs on a Linux desktop, as markPlatform recorded it.
export function isLinuxDesktop(root: HTMLElement = document.documentElement): boolean {
  return root.dataset.platform === "linux";
}
