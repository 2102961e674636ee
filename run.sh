#!/usr/bin/env bash
# Installs what is missing, builds the program and starts the wizard.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MSG
run.sh: no desktop display was found, so the wizard cannot open a window.
  - On a desktop, run ./run.sh from a terminal inside that session.
  - On a server, use the batch command instead:  $build/cli/html-convertor-cli --help
  - Or start the wizard on a virtual display:     xvfb-run -a $build/wizard/html-convertor
MSG
  exit 1
fi
exec "$build/wizard/html-convertor" "$@"
