#!/usr/bin/env bash
# Builds the engine, the core and the batch command with the tests of the
# threaded run and of the batch command twice, once with ThreadSanitizer
# (build-tsan) and once with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan), and runs those tests in each: a data race, a use after free,
# a leak or undefined behaviour fails the run. No wizard, no benchmarks.
#
#   scripts/sanitizer-tests.sh [tsan|asan]...   (default: both)
#
# The tests are a subset, to keep within CI's time: the pipeline and its
# stages, the group commit, undo, and the batch command's runs, stops and
# previews; the parametrized ones with 2 and 8 jobs. Environment:
# SANITIZER_TESTS (test programs, space-separated), SANITIZER_FILTER (a
# --gtest_filter), JOBS (parallel compilations and test programs, default
# the processors).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
programs=(${SANITIZER_TESTS:-core_convert_ahead_test core_site_pipeline_test core_site_run_test
  core_page_commit_test core_run_undo_test cli_run_stops_test cli_batch_command_test cli_diff_preview_test})
filter=${SANITIZER_FILTER:-'-*/1Jobs:*/4Jobs'}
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
  # A build type of its own: not Release, whose hardening's _FORTIFY_SOURCE
  # gets in the sanitizers' way; -O1 with line tables only builds faster
  # than -O2 -g and still names the lines of a report.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize -DHC_BUILD_WIZARD=OFF -DHC_BUILD_BENCH=OFF \
    "${launcher[@]}" -DCMAKE_CXX_FLAGS="$flags -O1 -g1" -DCMAKE_C_FLAGS="$flags -O1 -g1" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
  cmake --build "$build" --parallel "$jobs" --target html-convertor-cli "${programs[@]}"
  built=$(date +%s)

  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
  export ASAN_OPTIONS="detect_leaks=1 check_initialization_order=1 strict_init_order=1"
  export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"
  export XDG_STATE_HOME="$PWD/$build/test-state"
  export build filter
  # Each program's verdict on a line of its own; the report of a failure
  # is its log's sanitizer and failure lines.
  run_one() {
    local log="$build/$1.log"
    if "$build/tests/$1" --gtest_filter="$filter" >"$log" 2>&1; then
      echo "sanitizer-tests: $build $1 passed"
    else
      echo "sanitizer-tests: $build $1 FAILED (see $log)"
      grep -E 'WARNING: ThreadSanitizer|ERROR: AddressSanitizer|runtime error|LeakSanitizer|\[  FAILED  \]' "$log" \
        | head -20 || true
      return 1
    fi
  }
  export -f run_one
  if ! printf '%s\n' "${programs[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'; then status=1; fi
  echo "sanitizer-tests: $kind built in $((built - start)) s, tested in $(($(date +%s) - built)) s"
done
exit $status
