#!/usr/bin/env bash
# Runs every benchmark and prints its figures: programs named bench_* in the build folder,
# and the node scripts under bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
for program in "$build"/bench/*/bench_*; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program"
done
for script in bench/*/*.mjs; do
  echo "== $script"
  # A private session bus lets the guard's benchmark reach an accessibility bus.
  if command -v dbus-run-session >/dev/null 2>&1; then
    dbus-run-session -- node --experimental-websocket "$script"
  else
    node --experimental-websocket "$script"
  fi
done
