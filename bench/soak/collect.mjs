// A function's compiled code counts as unused once a few full collections in a row have
// passed without it running, and the next one drops it, so one collection asked for over the
// debugging port right after a round can leave code of the pages just visited that a longer
// quiet would drop. Collections are asked for until one frees less than SETTLED_KIB, three at
// least (in the soak's runs the third or fourth already frees less than that).
export const SETTLED_KIB = 16;
const MOST_COLLECTIONS = 12;

// The page's JS heap in use once its collections have settled, and how many it took.
export async function collectUntilSettled(page) {
  let heapKiB = Infinity;
  let collections = 0;
  while (collections < MOST_COLLECTIONS) {
    await page.send("HeapProfiler.collectGarbage");
    collections++;
    const now = (await page.send("Runtime.getHeapUsage")).usedSize / 1024;
    const freed = heapKiB - now;
    heapKiB = now;
    if (collections >= 3 && freed < SETTLED_KIB) break;
  }
  return { heapKiB: Math.round(heapKiB), collections };
}
