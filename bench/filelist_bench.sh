#!/usr/bin/env bash
# The file list at scale, against `find` over the same tree in the same run:
#   bench/filelist_bench.sh [build-dir]     (default: build; needs a Release build of filelist_bench)
# Makes a tree of 100,000 files (20 x 50 folders of 100 files, mixed
# extensions), times `find` listing it, then runs filelist_bench: adding
# 100,000 paths to the list (target: under 1 s) and the add-folder command
# scanning the tree into the list (target: within 3 x find).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${BUILD_DIR:-build}}
bench="$build/bench/filelist_bench"
[ -x "$bench" ] || { echo "filelist_bench.sh: $bench not built (cmake --build $build --target filelist_bench)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/site"
exts=(htm html txt php jpg)
for s in $(seq 1 20); do
  for f in $(seq 1 50); do
    mkdir -p "$tree/s$s/f$f"
  done
done
for s in $(seq 1 20); do
  for f in $(seq 1 50); do
    for n in $(seq 1 100); do
      printf '%s\n' "$tree/s$s/f$f/page$n.${exts[$((n % 5))]}"
    done
  done
done | xargs touch
files=$(find "$tree" -type f | wc -l)
echo "tree: $files files in $tree"

now_ms() { date +%s%3N; }
best_find=
for _ in 1 2 3; do
  t0=$(now_ms); find "$tree" -type f >/dev/null; t1=$(now_ms)
  d=$((t1 - t0)); [ -z "$best_find" ] || [ "$d" -lt "$best_find" ] && best_find=$d
done
[ "$best_find" -gt 0 ] || best_find=1
echo "find -type f (best of 3): ${best_find} ms"

json="$work/result.json"
HC_BENCH_TREE="$tree" QT_QPA_PLATFORM=offscreen "$bench" --benchmark_out="$json" --benchmark_out_format=json \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

# The median real time (ms) of a benchmark from the JSON report.
median_ms() {
  tr -d '\n ' <"$json" | grep -o "\"name\":\"$1[^\"]*_median\"[^}]*" | grep -o '"real_time":[0-9.e+-]*' |
    head -1 | cut -d: -f2 | awk '{ printf "%.1f", $1 }'
}
add=$(median_ms BM_AddPaths100k)
scan_all=$(median_ms BM_ScanTreeAllFiles)
scan_ext=$(median_ms BM_ScanTreeHtmHtml)
walk=$(median_ms BM_WalkTreeOnly)
echo
echo "adding 100,000 paths:            ${add} ms  (target < 1000 ms)  ratio to find: $(awk -v a="$add" -v f="$best_find" 'BEGIN { printf "%.2f", a / f }')"
echo "scan, all files ($files added): ${scan_all} ms  ratio to find: $(awk -v a="$scan_all" -v f="$best_find" 'BEGIN { printf "%.2f", a / f }')  (target <= 3)"
echo "scan, htm;html (40% added):      ${scan_ext} ms  ratio to find: $(awk -v a="$scan_ext" -v f="$best_find" 'BEGIN { printf "%.2f", a / f }')  (target <= 3)"
echo "(the walk alone, no list:        ${walk} ms  ratio to find: $(awk -v a="$walk" -v f="$best_find" 'BEGIN { printf "%.2f", a / f }'))"
