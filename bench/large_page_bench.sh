#!/usr/bin/env bash
# Sites with pages far above the run's memory budget among small ones:
#   1. 41 pages, the 21st of them 7 MB, under --jobs 1, 2, 4 and 8: the time
#      of each run (a run that does not end within LIMIT seconds, default 60,
#      is reported as hung and killed);
#   2. one 100 MB page among 2,000 small ones under --jobs 4: the peak
#      memory, against its target of 3 x the largest page + 50 MB;
#   3. the same site stopped by SIGTERM half a second into the run: the
#      time from the signal to the end of the command, and its exit status.
#
#   bench/large_page_bench.sh [path/to/html-convertor-cli]
#
# Environment: BENCH_DIR (work folder, default a new one below $TMPDIR or /tmp).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/find_cli.sh"
find_cli large_page_bench "${1:-}"
if [ ! -x /usr/bin/time ]; then
  echo "large_page_bench: /usr/bin/time (Debian package \"time\") is needed for the peak memory" >&2
  exit 2
fi
limit=${LIMIT:-60}
work=${BENCH_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/large-page-bench-XXXXXX")}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME="$work/state"
page="$here/../tests/fixtures/cli/release5_menu.htm"

# make_site FOLDER PAGES LARGE-INDEX LARGE-MB
make_site() {
  perl - "$@" "$page" <<'PERL'
use strict; use warnings;
my ($root, $pages, $large, $mb, $page) = @ARGV;
open(my $in, '<:raw', $page) or die; local $/; my $base = <$in>; close $in;
mkdir $root;
for my $i (0 .. $pages - 1) {
  open(my $out, '>:raw', sprintf("%s/p%05d.htm", $root, $i)) or die;
  print $out $base, "<!-- $i ", ($i == $large ? 'x' x ($mb << 20) : ''), " -->\n";
  close $out;
}
PERL
}

make_site "$work/site41.orig" 41 20 7
for jobs in 1 2 4 8; do
  rm -rf "$work/site41" && cp -r "$work/site41.orig" "$work/site41"
  start=$(date +%s.%N)
  if timeout "$limit" "$cli" --jobs "$jobs" --no-copy-support --code-page 936 "$work/site41" >/dev/null 2>&1; then
    printf 'large_page_bench: 41 pages, one of 7 MB, --jobs %d: %.2f s\n' "$jobs" "$(echo "$(date +%s.%N) - $start" | bc)"
  else
    echo "large_page_bench: 41 pages, one of 7 MB, --jobs $jobs: HUNG or failed (status $?)"
  fi
done

make_site "$work/big.orig" 2001 1000 100
rm -rf "$work/big" && cp -r "$work/big.orig" "$work/big"
/usr/bin/time -f '%M' -o "$work/peak" "$cli" --jobs 4 --no-copy-support "$work/big" >/dev/null 2>&1
peak=$(( $(cat "$work/peak") / 1024 ))
echo "large_page_bench: a 100 MB page among 2,000, --jobs 4: peak ${peak} MB (target <= 350 MB)"

rm -rf "$work/big" && cp -r "$work/big.orig" "$work/big"
"$cli" --jobs 4 --no-copy-support "$work/big" >/dev/null 2>&1 &
pid=$!
sleep 0.5
start=$(date +%s.%N)
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
printf 'large_page_bench: SIGTERM half a second in: ended in %.2f s with status %d (expected 143)\n' \
  "$(echo "$(date +%s.%N) - $start" | bc)" "$status"
