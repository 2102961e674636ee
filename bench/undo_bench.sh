#!/usr/bin/env bash
# Journals, --list-runs and --undo at scale:
#   1. --list-runs over 20 runs of 10,000 pages against 20 runs of 20 pages
#      (its cost must not grow with the runs' sizes: same order of time);
#   2. --undo of a 30,000-page run with backups (about 220 MB) against its
#      conversion: time (target <= 1.5x) and peak memory (target < 100 MB).
#
#   bench/undo_bench.sh [path/to/html-convertor-cli]
#
# Environment: BENCH_DIR (work folder, default a new one below $TMPDIR or
# /tmp), BIG (pages of the undo site, default 30000), LIST_PAGES (pages per
# run of the large list, default 10000).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/find_cli.sh"
find_cli undo_bench "${1:-}"
if [ ! -x /usr/bin/time ]; then
  echo "undo_bench: /usr/bin/time (Debian package \"time\") is needed for the peak memory" >&2
  exit 2
fi
big=${BIG:-30000}
listPages=${LIST_PAGES:-10000}
work=${BENCH_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/undo-bench-XXXXXX")}
mkdir -p "$work"
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
fixture="$here/../tests/fixtures/cli/release5_menu.htm"

# Pages of about 7 KB that convert, in 100 folders.
generate() {
  perl "$here/generate_small_pages.pl" "$1" "$2" "$fixture" 1200
}

seconds() { perl -MTime::HiRes=time -e 'printf "%.4f\n", time'; }

# 1. --list-runs: the time of one call over 20 kept runs, best of 5.
list_time() {
  local best=999
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(seconds); XDG_STATE_HOME=$1 "$cli" --list-runs >/dev/null; t1=$(seconds)
    best=$(perl -e "print((($t1)-($t0)) < $best ? sprintf('%.4f', ($t1)-($t0)) : $best)")
  done
  echo "$best"
}
for size in "$listPages" 20; do
  echo "undo_bench: 20 runs of $size pages ..." >&2
  generate "$work/list-template-$size" "$size"
  for run in $(seq 1 20); do
    rm -rf "$work/list-$size"; cp -a "$work/list-template-$size" "$work/list-$size"
    XDG_STATE_HOME="$work/state-list-$size" "$cli" --no-backup --no-copy-support -q "$work/list-$size" >/dev/null
  done
  rm -rf "$work/list-$size" "$work/list-template-$size"
done
large=$(list_time "$work/state-list-$listPages")
small=$(list_time "$work/state-list-20")
journals=$(du -sh "$work/state-list-$listPages" | cut -f1)
echo "list-runs: 20 runs of $listPages pages (journals $journals): ${large}s; 20 runs of 20 pages: ${small}s"

# 2. The conversion of a large site with backups, then its undo.
echo "undo_bench: $big pages ..." >&2
generate "$work/big" "$big"
echo "site: $(du -sh "$work/big" | cut -f1), $big pages"
sync
export XDG_STATE_HOME="$work/state-big"
/usr/bin/time -f "%e %M" -o "$work/convert.time" "$cli" --no-copy-support -q "$work/big" >/dev/null
sync
/usr/bin/time -f "%e %M" -o "$work/undo.time" "$cli" --undo >/dev/null
read -r convertSeconds convertKb <"$work/convert.time"
read -r undoSeconds undoKb <"$work/undo.time"
echo "conversion: ${convertSeconds}s, peak $((convertKb / 1024)) MB"
echo "undo:       ${undoSeconds}s, peak $((undoKb / 1024)) MB"
perl -e "printf \"undo / conversion: %.2f (target <= 1.5); undo peak %d MB (target < 100)\n\", $undoSeconds / $convertSeconds, $undoKb / 1024"
