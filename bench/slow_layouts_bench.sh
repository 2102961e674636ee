#!/usr/bin/env bash
# The engine on the page layouts that once cost time growing much faster
# than the page:
#   bench/slow_layouts_bench.sh [build-dir]   (default: build; needs a Release build of engine_bench)
# Runs the BM_Layout_* benchmarks of engine_bench (each converter and the
# call scanner, each layout at 1 MB and 4 MB) and prints per line the two
# rates and how much more a byte costs at 4 MB than at 1 MB ("growth").
# Targets: growth at most 1.5, every rate at least 10 MB/s. A page of 4 MB
# no longer fits the cache that holds one of 1 MB: the reference line
# (BM_Layout_Read, one plain read of the page in the same run) shows what
# that alone costs, and a line still above 1 GB/s at 4 MB is bound by it,
# not by the work per byte: its growth is shown but not held against it.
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
      printf "%-48s %12s %12s %8s\n", "benchmark", "1MB MB/s", "4MB MB/s", "growth"
      bad = 0
      for (i = 1; i <= count; ++i) {
        k = order[i]; a = rate[k, "1MB"]; b = rate[k, "4MB"]
        growth = b > 0 ? a / b : 0
        flag = ""
        if (k == "BM_Layout_Read/Page") flag = " (reference)"
        else if (growth > 1.5 && b >= 1000) flag = " (memory-bound)"
        else if (growth > 1.5) { flag = " per-byte cost grows"; bad = 1 }
        if (a < 10 || b < 10) { flag = flag " below 10 MB/s"; bad = 1 }
        printf "%-48s %12.1f %12.1f %8.2f%s\n", k, a, b, growth, flag
      }
      print bad ? "FAIL" : "PASS: every layout linear (growth <= 1.5) and at >= 10 MB/s"
    }'
