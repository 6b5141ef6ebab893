// The React floor's page: one heading rendered by React, then, two animation frames after the
// render, the page tells the floor it is ready, as the program's page does with app_ready.
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";

// Its steps are marked under the program's names, so the benchmark prints them beside the
// program's: "boot" once the script runs, "rendered", and "ready" as it tells the floor.
performance.mark("qorvex:boot");
new QWebChannel(qt.webChannelTransport, (channel) => {
  const root = createRoot(document.getElementById("root"));
  flushSync(() => root.render(createElement("h1", null, "Floor")));
  performance.mark("qorvex:rendered");
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      performance.mark("qorvex:ready");
      channel.objects.floor.ready();
    }),
  );
});
