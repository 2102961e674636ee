#!/usr/bin/env bash
# The journal of a large run, read and taken back:
#   1. --list-runs --json over the journal of a 100,000-page run that was
#      killed (no end record, so the whole journal is read; target: well
#      under a second), against `wc -l` of the same file;
#   2. --undo of that 100,000-page run against its conversion (target
#      <= 1.5x).
# The journal is made the real way: the batch command converts a generated
# site of small pages with backups; the killed run's journal is that
# journal without the records that end the run, as a SIGKILL before its
# last flush leaves it. Each figure is the median of ROUNDS rounds, the two
# commands of a pair alternating (conversion, undo, conversion, ...; list,
# wc, list, ...), so that a load that comes and goes falls on both.
#
#   bench/journal_bench.sh [path/to/html-convertor-cli]
#
# Environment: BENCH_DIR (work folder, default a new one below $TMPDIR or
# /tmp), PAGES (default 100000), ROUNDS (default 5), KEEP (keep the folder).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/find_cli.sh"
find_cli journal_bench "${1:-}"
pages=${PAGES:-100000}
rounds=${ROUNDS:-5}
work=${BENCH_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/journal-bench-XXXXXX")}
mkdir -p "$work"
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
fixture="$here/../tests/fixtures/cli/release5_menu.htm"

echo "journal_bench: generating $pages pages in $work/site ..." >&2
# Pages of about 1 KB that convert, in 100 folders: the journal's size goes
# with the number of pages, not their bytes.
perl "$here/generate_small_pages.pl" "$work/site" "$pages" "$fixture" 100

seconds() { perl -MTime::HiRes=time -e 'printf "%.4f\n", time'; }
# Seconds a command takes, its output dropped.
timed() {
  local t0 t1
  t0=$(seconds)
  "$@" >/dev/null
  t1=$(seconds)
  perl -e "printf '%.4f', $t1 - $t0"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

export XDG_STATE_HOME="$work/state"
journals="$XDG_STATE_HOME/html-convertor"
converts=() undos=()
for round in $(seq 1 "$rounds"); do
  echo "journal_bench: round $round of $rounds: conversion, undo ..." >&2
  sync
  converts+=("$(timed "$cli" --no-copy-support -q "$work/site")")
  if [ "$round" = 1 ]; then
    # The killed run: the first run's journal without its end records.
    journal=$(ls "$journals"/*.jsonl | tail -n 1)
    mkdir -p "$work/killed/html-convertor"
    grep -v -e '"type":"end"' "$journal" >"$work/killed/html-convertor/$(basename "$journal")"
  fi
  sync
  undos+=("$(timed "$cli" --undo -q)")
done

killed=$(ls "$work/killed/html-convertor"/*.jsonl)
lists=() counts=()
for round in $(seq 1 "$rounds"); do
  lists+=("$(XDG_STATE_HOME="$work/killed" timed "$cli" --list-runs --json)")
  counts+=("$(timed wc -l "$killed")")
done

convert=$(median "${converts[@]}")
undo=$(median "${undos[@]}")
list=$(median "${lists[@]}")
count=$(median "${counts[@]}")
size=$(du -h "$killed" | cut -f1)
echo "pages: $pages; journal of the killed run: $size, $(wc -l <"$killed") records; medians of $rounds rounds"
echo "list-runs --json (killed run, whole journal read): ${list}s (wc -l of it: ${count}s)"
echo "conversion: ${convert}s; undo: ${undo}s"
perl -e "printf \"undo / conversion: %.2f (target <= 1.5)\n\", $undo / $convert"
