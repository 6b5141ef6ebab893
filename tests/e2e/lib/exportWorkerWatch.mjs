// Runs in a page: counts the files the moment export worker answers with. The page starts that
// worker with its first export, so this must run before then; a file the page had to make on
// its own thread is not counted.
export function watchExportWorker() {
  window.__workerFiles = 0;
  const PageWorker = window.Worker;
  window.Worker = class extends PageWorker {
    constructor(url, options) {
      super(url, options);
      if (String(url).includes("exportWorker"))
        this.addEventListener("message", (event) => {
          if (event.data?.bytes?.byteLength > 0) window.__workerFiles += 1;
        });
    }
  };
  return true;
}
