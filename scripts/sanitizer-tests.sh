#!/usr/bin/env bash
# Builds the engine, the core and the batch command with their tests twice,
# once with ThreadSanitizer (build-tsan) and once with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan), and runs the tests of the core and
# of the batch command in each: a data race, a use after free, a leak or
# undefined behaviour fails the run. No wizard, no benchmarks.
#
#   scripts/sanitizer-tests.sh [tsan|asan]...   (default: both)
#
# Environment: SANITIZER_TESTS (an extended regular expression of the test
# programs to run, default every core_* and cli_* program), JOBS (parallel
# compilations, default the processors).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
programs=${SANITIZER_TESTS:-'^(core|cli)_.*_test$'}
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(tsan asan)

launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

status=0
for kind in "${kinds[@]}"; do
  case "$kind" in
    tsan) flags="-fsanitize=thread" ;;
    asan) flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" ;;
    *) echo "sanitizer-tests: unknown kind $kind (tsan or asan)" >&2; exit 2 ;;
  esac
  build="build-$kind"
  start=$(date +%s)
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHC_BUILD_WIZARD=OFF \
    -DHC_BUILD_BENCH=OFF "${launcher[@]}" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
  # Only what the chosen tests need: the batch command and those programs.
  targets=(html-convertor-cli)
  while read -r target; do
    if [[ "$target" =~ $programs ]]; then targets+=("$target"); fi
  done < <(ninja -C "$build" -t targets all | sed -n 's/^\([a-z0-9_]*_test\): .*/\1/p' | sort -u)
  cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"
  built=$(date +%s)

  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
  export ASAN_OPTIONS="detect_leaks=1 check_initialization_order=1 strict_init_order=1"
  export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"
  export XDG_STATE_HOME="$PWD/$build/test-state"
  for target in "${targets[@]:1}"; do
    log="$build/$target.log"
    if "$build/tests/$target" >"$log" 2>&1; then
      echo "sanitizer-tests: $kind $target passed"
    else
      echo "sanitizer-tests: $kind $target FAILED (see $log)" >&2
      grep -E 'WARNING: ThreadSanitizer|ERROR: AddressSanitizer|runtime error|LeakSanitizer|\[  FAILED  \]' "$log" \
        | head -20 >&2 || true
      status=1
    fi
  done
  echo "sanitizer-tests: $kind built in $((built - start)) s, tested in $(($(date +%s) - built)) s"
done
exit $status
