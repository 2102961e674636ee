#!/usr/bin/env bash
# Times the batch command over a generated site of 10,000 pages against
# `cp -a` of the same tree, in one run, with and without backups, and reports
# the command's peak memory.
#
#   bench/site_bench.sh [path/to/html-convertor-cli]
#
# Environment: BENCH_DIR (work folder, default a new one below $TMPDIR or
# /tmp), PAGES (default 10000), ROUNDS (timed rounds per mode, default 3).
# Targets: ratio <= 2.0 with backups, <= 1.5 with --no-backup; peak memory
# below 3 x the largest page + 50 MB. Also printed: the ratios against cp -a
# followed by sync, which puts the copy on disk as the command does its pages.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/find_cli.sh"
find_cli site_bench "${1:-}"
if [ ! -x /usr/bin/time ]; then
  echo "site_bench: /usr/bin/time (Debian package \"time\") is needed for the peak memory" >&2
  exit 2
fi

pages=${PAGES:-10000}
rounds=${ROUNDS:-3}
work=${BENCH_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/site-bench-XXXXXX")}
mkdir -p "$work"
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
# The runs keep their journals here, not in the user's state folder.
export XDG_STATE_HOME="$work/state"

echo "site_bench: generating $pages pages in $work/site ..." >&2
# Mixed outcomes, as a real site has them: most pages carry a release-5 menu
# (runtime below menu/ or beside the page), some a release-6 menu, some an
# older menu, some a definition the rewrite declines, some no menu at all;
# a few are read-only. About 30 KB each, in 100 folders two levels deep.
perl - "$work/site" "$pages" <<'PERL'
use strict; use warnings;
my ($root, $pages) = @ARGV;
my $crlf = "\r\n";
my $filler = '';
my $n = 0;
while (length($filler) < 26000) {
  $filler .= "<p class=\"text\">Paragraph $n: our products are described here in some detail, with "
           . "<a href=\"item$n.htm\">a link</a> &amp; an image <img src=\"img/p$n.gif\" alt=\"\"></p>$crlf";
  $n++;
}
sub items {
  my $s = '';
  for my $i (1..30) {
    $s .= "vqm_ai([0,\"Item $i<br>line &amp; more\",\"page$i.htm\",\"_self\"]);$crlf";
    $s .= "vqm_aix([1,\"img/i$i.gif\",\"page$i.htm\",\"_self\"]);$crlf" if $i % 5 == 0;
  }
  return $s;
}
my $def18 = '["m1",500,"horizontal",0,0,120,22,"#ffffff","#000080","Arial",9,"normal","#ffffff","#000080",1,"",0,""]';
my $def600 = '["m6",600,"horizontal",0,0,120,22,"#ffffff","#000080","Arial",9,"normal","#ffffff","#000080",1,"",0,""]';
my $def16 = '["bad",500,"horizontal",0,0,120,22,"#ffffff","#000080","Arial",9,"normal","#ffffff","#000080",1,""]';
sub page {
  my ($title, $include, $script) = @_;
  return "<html>$crlf<head>$crlf<title>$title</title>$crlf"
       . "<script language=\"JavaScript\" src=\"$include\"></script>$crlf</head>$crlf<body>$crlf"
       . $filler
       . "<script language=\"JavaScript\">$crlf$script</script>$crlf</body>$crlf</html>$crlf";
}
for my $p (0 .. $pages - 1) {
  my $dir = sprintf("%s/d%02d/s%02d", $root, int($p / 1000), int(($p % 1000) / 100));
  unless (-d "$dir/menu") { system("mkdir", "-p", "$dir/menu") == 0 or die "mkdir $dir"; }
  my $kind = $p % 20;
  my $text;
  if ($kind < 10) {
    $text = page("Page $p", "menu/vqm31.js", "vqm_bm($def18);$crlf" . items() . "vqm_sc([\"m1\",1,10]);$crlf" . "vqm_em();$crlf");
  } elsif ($kind < 13) {
    $text = page("Page $p", "vqm31.js", "vqm_bm($def18);$crlf" . items() . "vqm_em();$crlf");
  } elsif ($kind < 15) {
    $text = page("Page $p", "vqmenu.js", "vqm_bm($def600);$crlf" . items() . "vqm_em();$crlf");
  } elsif ($kind < 16) {
    $text = page("Page $p", "vqm31.js", "beginVQM(\"menu1\");$crlf" . "endVQM();$crlf");
  } elsif ($kind < 17) {
    $text = page("Page $p", "vqm31.js", "vqm_bm($def16);$crlf" . items() . "vqm_em();$crlf");
  } else {
    $text = page("Page $p", "scripts/site.js", "document.write(\"Page $p\");$crlf");
  }
  my $file = sprintf("%s/page%05d.htm", $dir, $p);
  open(my $fh, '>:raw', $file) or die "$file: $!";
  print $fh $text;
  close($fh);
  chmod(0444, $file) if $p % 50 == 7;
}
PERL

largest=$(find "$work/site" -type f -printf '%s\n' | sort -n | tail -1)
total=$(du -sk "$work/site" | cut -f1)
echo "site_bench: $pages pages, $((total / 1024)) MB, largest page $largest bytes" >&2

now_ns() { date +%s%N; }

# One timed round: cp -a of the site to a fresh copy, then the command on it.
# The copy's own writing-out (sync) is timed apart: the command flushes
# what it writes, and must not pay for what cp left in memory. Prints
# "<cp seconds> <sync seconds> <cli seconds> <cli peak KB>".
round() {
  local options=("$@") copy="$work/copy" start mid synced end
  rm -rf "$copy"
  sync
  start=$(now_ns)
  cp -a "$work/site" "$copy"
  mid=$(now_ns)
  sync
  synced=$(now_ns)
  /usr/bin/time -o "$work/rusage" -f '%M' "$cli" --no-copy-support "${options[@]}" "$copy" >/dev/null 2>"$work/stderr" || {
    status=$?
    # 1 is the normal status when some page failed; anything else is not.
    [ "$status" -eq 1 ] || { cat "$work/stderr" >&2; exit 1; }
  }
  end=$(now_ns)
  awk -v a="$start" -v b="$mid" -v s="$synced" -v c="$end" -v m="$(tail -1 "$work/rusage")" \
    'BEGIN { printf "%.3f %.3f %.3f %d\n", (b - a) / 1e9, (s - b) / 1e9, (c - s) / 1e9, m }'
  rm -rf "$copy"
}

cp -a "$work/site" "$work/warm" && rm -rf "$work/warm"  # page cache warm for both sides

echo 0 > "$work/peak"
# Each side's best round against the other side's best round: a round that
# another program slowed down counts for neither.
measure() {
  local label=$1; shift
  local best_cp="" best_cli="" best_durable=""
  for ((r = 1; r <= rounds; r++)); do
    read -r cp_s sync_s cli_s mem < <(round "$@")
    printf 'site_bench: %-14s round %d: cp -a %6.3f s (then sync %6.3f s), html-convertor-cli %6.3f s, peak %d KB\n' \
      "$label" "$r" "$cp_s" "$sync_s" "$cli_s" "$mem" >&2
    [ "$mem" -gt "$(cat "$work/peak")" ] && echo "$mem" > "$work/peak"
    durable=$(awk -v x="$cp_s" -v y="$sync_s" 'BEGIN { printf "%.3f", x + y }')
    if [ -z "$best_cp" ] || awk -v x="$cp_s" -v y="$best_cp" 'BEGIN { exit !(x < y) }'; then best_cp=$cp_s; fi
    if [ -z "$best_durable" ] || awk -v x="$durable" -v y="$best_durable" 'BEGIN { exit !(x < y) }'; then best_durable=$durable; fi
    if [ -z "$best_cli" ] || awk -v x="$cli_s" -v y="$best_cli" 'BEGIN { exit !(x < y) }'; then best_cli=$cli_s; fi
  done
  awk -v a="$best_cli" -v b="$best_cp" -v d="$best_durable" 'BEGIN { printf "%.3f %.3f\n", a / b, a / d }'
}

read -r with_backup with_backup_durable < <(measure "with backups")
read -r no_backup no_backup_durable < <(measure "--no-backup" --no-backup)

limit_kb=$(( (3 * largest) / 1024 + 50 * 1024 ))
echo "peak memory: $(cat "$work/peak") KB (limit 3 x largest page + 50 MB = $limit_kb KB)"
echo "ratio with backups (target <= 2.0): $with_backup"
echo "ratio with --no-backup (target <= 1.5): $no_backup"
# The command's pages are on disk when it ends; cp -a's only after a sync.
echo "against cp -a then sync, with backups: $with_backup_durable, with --no-backup: $no_backup_durable"
