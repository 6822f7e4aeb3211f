#!/usr/bin/env bash
# Installs what is missing, builds Veltu and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The program and its help alone: the tests and benchmarks are test.sh's.
bash scripts/build.sh veltu
exe="${BUILD_DIR:-build}/bin/veltu"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Veltu is a desktop program and no display was found (DISPLAY is not set)." >&2
  echo "Run it on a desktop session, or under a virtual display:" >&2
  echo "  xvfb-run -a -s \"-screen 0 1024x768x24\" $exe" >&2
  exit 1
fi
exec "$exe"
