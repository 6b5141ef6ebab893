#!/usr/bin/env bash
# Starts the program. On a machine without a display it starts a virtual one, so that
# `make run` also works over ssh (take a screenshot with `import -window root x.png`).
set -euo pipefail
program=$1
shift || true
if [ "$(id -u)" -eq 0 ]; then
  # The web engine's sandbox cannot run as root.
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting the program on a virtual display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "$program" "$@"
fi
exec "$program" "$@"
