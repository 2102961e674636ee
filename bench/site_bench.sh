#!/usr/bin/env bash
# Times the batch command over generated sites against `cp -a` of the same
# tree, and against `cp -a` followed by `sync` (the copy made as durable as
# the command makes its pages), with and without backups, and reports the
# command's peak memory and the bytes each side wrote.
#
#   bench/site_bench.sh [path/to/html-convertor-cli]
#
# Two shapes: 10,000 realistic pages of about 30 KB in nested folders, and
# 100,000 small pages. Each round copies the site with cp -a (timed), syncs
# (timed) and runs the command on that fresh copy: the command alternates
# with its reference, and each figure is the median of the rounds' ratios.
#
# Environment: BENCH_DIR (work folder, default a new one below $TMPDIR or
# /tmp), PAGES (default 10000), SMALL_PAGES (default 100000; 0: that shape
# is left out), ROUNDS (rounds per shape and mode, default 5), KEEP (keep the
# work folder).
# Targets: against cp -a then sync, <= 1.3 with backups and <= 1.1 with
# --no-backup; peak memory below 3 x the largest page + 50 MB.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/find_cli.sh"
find_cli site_bench "${1:-}"
if [ ! -x /usr/bin/time ]; then
  echo "site_bench: /usr/bin/time (Debian package \"time\") is needed for the peak memory" >&2
  exit 2
fi

pages=${PAGES:-10000}
rounds=${ROUNDS:-5}
small_pages=${SMALL_PAGES:-100000}
work=${BENCH_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/site-bench-XXXXXX")}
mkdir -p "$work"
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
# The runs keep their journals here, not in the user's state folder.
export XDG_STATE_HOME="$work/state"

echo "site_bench: generating $pages pages in $work/site ..." >&2
# Mixed outcomes, as a real site has them (bench/generate_site.pl).
perl "$here/generate_site.pl" "$work/site" "$pages"


# The second shape: many small pages, as real sites have them (a menu of a
# few items and little else), a thousand to a folder.
if [ "$small_pages" -gt 0 ]; then
  echo "site_bench: generating $small_pages small pages in $work/small ..." >&2
  perl - "$work/small" "$small_pages" <<'PERL'
use strict; use warnings;
my ($root, $pages) = @ARGV;
my $crlf = "\r\n";
my $def = '["m1",500,"horizontal",0,0,120,22,"#ffffff","#000080","Arial",9,"normal","#ffffff","#000080",1,"",0,""]';
for my $p (0 .. $pages - 1) {
  my $dir = sprintf("%s/d%03d", $root, int($p / 1000));
  unless (-d $dir) { system("mkdir", "-p", $dir) == 0 or die "mkdir $dir"; }
  my $kind = $p % 4;
  my $script = $kind == 3 ? "document.write(\"Page $p\");$crlf"
             : "vqm_bm($def);$crlf" . join('', map { "vqm_ai([0,\"Item $_\",\"page$_.htm\",\"_self\"]);$crlf" } 1..5) . "vqm_em();$crlf";
  my $include = $kind == 3 ? "site.js" : "vqm31.js";
  my $text = "<html>$crlf<head><title>Page $p</title>$crlf<script language=\"JavaScript\" src=\"$include\"></script></head>$crlf"
           . "<body>$crlf<p>Page $p.</p>$crlf<script language=\"JavaScript\">$crlf$script</script>$crlf</body>$crlf</html>$crlf";
  my $file = sprintf("%s/page%06d.htm", $dir, $p);
  open(my $fh, '>:raw', $file) or die "$file: $!";
  print $fh $text;
  close($fh);
}
PERL
fi

largest=$(find "$work/site" -type f -printf '%s\n' | sort -n | tail -1)
total=$(du -sk "$work/site" | cut -f1)
echo "site_bench: $pages pages, $((total / 1024)) MB, largest page $largest bytes" >&2

now_ns() { date +%s%N; }

# One round: cp -a of a site to a fresh copy, its sync, then the command on
# that copy. The copy's own writing-out (sync) is timed apart: the command
# flushes what it writes, and must not pay for what cp left in memory.
# Prints "<cp s> <sync s> <cli s> <cli peak KB> <cp MB written> <cli MB written>"
# (bytes written as the kernel counts them for each process: rusage's outputs).
round() {
  local site=$1; shift
  local options=("$@") copy="$work/copy" start mid synced end
  rm -rf "$copy"
  sync
  start=$(now_ns)
  /usr/bin/time -o "$work/cp-rusage" -f '%O' cp -a "$site" "$copy"
  mid=$(now_ns)
  sync
  synced=$(now_ns)
  /usr/bin/time -o "$work/rusage" -f '%M %O' "$cli" --no-copy-support "${options[@]}" "$copy" >/dev/null 2>"$work/stderr" || {
    status=$?
    # 1 is the normal status when some page failed; anything else is not.
    [ "$status" -eq 1 ] || { cat "$work/stderr" >&2; exit 1; }
  }
  end=$(now_ns)
  read -r mem blocks < <(tail -1 "$work/rusage")
  awk -v a="$start" -v b="$mid" -v s="$synced" -v c="$end" -v m="$mem" -v o="$blocks" -v co="$(tail -1 "$work/cp-rusage")" \
    'BEGIN { printf "%.3f %.3f %.3f %d %.1f %.1f\n", (b - a) / 1e9, (s - b) / 1e9, (c - s) / 1e9, m, co * 512 / 1048576, o * 512 / 1048576 }'
  rm -rf "$copy"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo 0 > "$work/peak"
# The median of the rounds' ratios: each round's command against the copy
# made just before it, so that a load that comes and goes weighs on both.
# Prints "<ratio to cp -a> <ratio to cp -a; sync> <cli MB written> <cp MB written>".
measure() {
  local label=$1 site=$2; shift 2
  : > "$work/ratios"
  for ((r = 1; r <= rounds; r++)); do
    read -r cp_s sync_s cli_s mem cp_mb cli_mb < <(round "$site" "$@")
    printf 'site_bench: %-22s round %d: cp -a %6.3f s (then sync %6.3f s), html-convertor-cli %6.3f s, peak %d KB, written: cp %.0f MB, command %.0f MB\n' \
      "$label" "$r" "$cp_s" "$sync_s" "$cli_s" "$mem" "$cp_mb" "$cli_mb" >&2
    [ "$mem" -gt "$(cat "$work/peak")" ] && echo "$mem" > "$work/peak"
    awk -v x="$cli_s" -v c="$cp_s" -v s="$sync_s" -v w="$cli_mb" -v cw="$cp_mb" \
      'BEGIN { printf "%.3f %.3f %.1f %.1f\n", x / c, x / (c + s), w, cw }' >> "$work/ratios"
  done
  echo "$(cut -d' ' -f1 "$work/ratios" | median) $(cut -d' ' -f2 "$work/ratios" | median)" \
    "$(cut -d' ' -f3 "$work/ratios" | median) $(cut -d' ' -f4 "$work/ratios" | median)"
}

shapes=(site)
[ "$small_pages" -gt 0 ] && shapes+=(small)
for shape in "${shapes[@]}"; do
  cp -a "$work/$shape" "$work/warm" && rm -rf "$work/warm"  # page cache warm for both sides
  read -r b_cp b_durable b_mb cp_mb < <(measure "$shape, with backups" "$work/$shape")
  read -r n_cp n_durable n_mb _ < <(measure "$shape, --no-backup" "$work/$shape" --no-backup)
  echo "$shape: with backups: ${b_cp}x cp -a, ${b_durable}x cp -a; sync (target <= 1.3); written ${b_mb} MB against cp's ${cp_mb} MB"
  echo "$shape: --no-backup:  ${n_cp}x cp -a, ${n_durable}x cp -a; sync (target <= 1.1); written ${n_mb} MB"
  if [ "$shape" = site ]; then
    limit_kb=$(( (3 * largest) / 1024 + 50 * 1024 ))
    echo "$shape: peak memory: $(cat "$work/peak") KB (limit 3 x largest page + 50 MB = $limit_kb KB)"
  else
    # What a run keeps of each of its pages counts here, not the pages' size.
    echo "$shape: peak memory: $(cat "$work/peak") KB"
  fi
  echo 0 > "$work/peak"
done

echo "(medians of $rounds rounds; ratios are cli time / reference time within a round)"
