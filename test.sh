#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHC_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
# A short fuzzing run of the text conversions, where clang is there.
if command -v clang++ >/dev/null 2>&1; then
  ./scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
fi
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600
# The core and the batch command once more, built with ThreadSanitizer and
# with AddressSanitizer + UndefinedBehaviorSanitizer (SANITIZERS=0 skips it).
if [ "${SANITIZERS:-1}" != 0 ]; then
  ./scripts/sanitizer-tests.sh
fi
