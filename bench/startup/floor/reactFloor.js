// The React floor's page: one heading rendered by React, then, two animation frames after the
// render, the page tells the floor it is ready, as the program's page does with app_ready.
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";

new QWebChannel(qt.webChannelTransport, (channel) => {
  const root = createRoot(document.getElementById("root"));
  flushSync(() => root.render(createElement("h1", null, "Floor")));
  requestAnimationFrame(() => requestAnimationFrame(() => channel.objects.floor.ready()));
});
