#!/usr/bin/env bash
# The engine on the page layouts that once cost time growing much faster
# than the page:
#   bench/slow_layouts_bench.sh [build-dir]   (default: build; needs a Release build of engine_bench)
# Runs the BM_Layout_* benchmarks of engine_bench (each converter and the
# call scanner, each layout at 1 MB and 4 MB) and prints per line the two
# rates and how much more a byte costs at 4 MB than at 1 MB. Targets: that
# ratio at most 1.5, every rate at least 10 MB/s.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${BUILD_DIR:-build}}
bench="$build/bench/engine_bench"
[ -x "$bench" ] || { echo "slow_layouts_bench.sh: $bench not built (cmake --build $build --target engine_bench)" >&2; exit 1; }

"$bench" --benchmark_filter='^BM_Layout_' --benchmark_repetitions="${REPETITIONS:-3}" \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '
    # name,iterations,real_time,cpu_time,time_unit,bytes_per_second,...; the median of the repetitions
    /_median"/ {
      name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
      n = split(name, part, "/")   # BM_Layout_<what>/<layout>/<size>
      key = part[1] "/" part[2]
      rate[key, part[3]] = $6 / 1e6
      if (!(key in seen)) { seen[key] = 1; order[++count] = key }
    }
    END {
      printf "%-48s %12s %12s %10s\n", "benchmark", "1MB MB/s", "4MB MB/s", "4MB/1MB"
      bad = 0
      for (i = 1; i <= count; ++i) {
        k = order[i]; a = rate[k, "1MB"]; b = rate[k, "4MB"]
        ratio = b > 0 ? a / b : 0
        flag = ""
        if (ratio > 1.5) { flag = flag " per-byte cost grows"; bad = 1 }
        if (a < 10 || b < 10) { flag = flag " below 10 MB/s"; bad = 1 }
        printf "%-48s %12.1f %12.1f %10.2f%s\n", k, a, b, ratio, flag
      }
      print bad ? "FAIL" : "PASS: every layout linear (<= 1.5) and at >= 10 MB/s"
    }'
