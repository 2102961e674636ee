#!/usr/bin/env bash
# Builds the engine with clang's sanitizers and runs the conversion fuzzer
# for a while (seconds as the first argument, 60 by default) over the test
# fixtures as seeds. A finding leaves its input in the build folder and
# makes this script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${FUZZ_BUILD_DIR:-build-fuzz}
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHC_BUILD_FUZZ=ON -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize -fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$build" --target convert_fuzz --parallel "$(nproc)"
corpus="$build/corpus"
mkdir -p "$corpus" "$build/findings"
# Inputs up to 64 KB: large enough for every layout of the script, small
# enough for many runs a second.
"$build/fuzz/convert_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=4096 \
  -dict=fuzz/script.dict -artifact_prefix="$build/findings/" -print_final_stats=1 \
  "$corpus" tests/fixtures/engine/menu tests/fixtures/engine/release6 tests/fixtures/cli 2>&1 | tail -n 15
