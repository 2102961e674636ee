#!/usr/bin/env bash
# A dry run of the batch command over 100,000 small files against
# `grep -rl vqm31` over the same tree, in one run:
#
#   bench/dryrun_bench.sh [path/to/html-convertor-cli]
#
# Both commands read every file once; the dry run also converts the pages
# that carry a menu in memory. What is left is the command's own cost per
# file: system calls, thread hand-offs, report lines.
#
# Environment: BENCH_DIR (work folder, default a new one below $TMPDIR or
# /tmp), FILES (default 100000), ROUNDS (timed rounds per command, default 5),
# KEEP (keep the tree). No runtime files are copied (nor planned): the run
# stops at its pages.
# Target: ratio <= 1.5.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/find_cli.sh"
find_cli dryrun_bench "${1:-}"

files=${FILES:-100000}
rounds=${ROUNDS:-5}
work=${BENCH_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/dryrun-bench-XXXXXX")}
mkdir -p "$work"
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT

if [ ! -f "$work/tree.done" ]; then
  echo "dryrun_bench: generating $files files in $work/tree ..." >&2
  rm -rf "$work/tree"
  # 100 files per folder, folders 10 to a parent. Of every 10 files: one page
  # with a release-5 menu, one with a release-6 menu, five plain pages, one
  # style sheet, one script, one text file; between 0.5 and 2 KB each.
  perl - "$work/tree" "$files" <<'PERL'
use strict; use warnings;
my ($root, $files) = @ARGV;
my $crlf = "\r\n";
sub filler {
  my ($n, $bytes) = @_;
  my $s = '';
  my $i = 0;
  while (length($s) < $bytes) {
    $s .= "<p>Item $n.$i: <a href=\"item$i.htm\">details</a> &amp; more text.</p>$crlf";
    $i++;
  }
  return $s;
}
my $def = '["m1",VER,"horizontal",0,0,120,22,"#ffffff","#000080","Arial",9,"normal","#ffffff","#000080",1,"",0,""]';
sub menu_page {
  my ($n, $include, $version) = @_;
  (my $d = $def) =~ s/VER/$version/;
  my $items = '';
  $items .= "vqm_ai([0,\"Item $_\",\"page$_.htm\",\"_self\"]);$crlf" for 1 .. 6;
  return "<html>$crlf<head><title>Page $n</title>$crlf<script src=\"$include\"></script>$crlf</head>$crlf"
       . "<body>$crlf" . filler($n, 400 + ($n * 37) % 1200)
       . "<script>$crlf" . "vqm_bm($d);$crlf$items" . "vqm_em();$crlf</script>$crlf</body></html>$crlf";
}
for my $f (0 .. $files - 1) {
  my $dir = sprintf("%s/a%03d/b%02d", $root, int($f / 1000), int(($f % 1000) / 100));
  unless (-d $dir) { system("mkdir", "-p", $dir) == 0 or die "mkdir $dir"; }
  my $kind = $f % 10;
  my ($name, $text);
  if ($kind == 0) {
    ($name, $text) = ("page$f.htm", menu_page($f, "vqm31.js", 500));
  } elsif ($kind == 1) {
    ($name, $text) = ("page$f.htm", menu_page($f, "vqmenu.js", 600));
  } elsif ($kind < 7) {
    ($name, $text) = ("page$f.html",
      "<html><head><title>Page $f</title></head><body>$crlf" . filler($f, 500 + ($f * 53) % 1500) . "</body></html>$crlf");
  } elsif ($kind == 7) {
    ($name, $text) = ("style$f.css", "p { margin: 0 0 1em 0; }$crlf" x (20 + $f % 40));
  } elsif ($kind == 8) {
    ($name, $text) = ("script$f.js", "function f$f(a) { return a + $f; }$crlf" x (15 + $f % 40));
  } else {
    ($name, $text) = ("notes$f.txt", "Notes for folder $dir, file $f.\n" x (10 + $f % 30));
  }
  open(my $fh, '>:raw', "$dir/$name") or die "$dir/$name: $!";
  print $fh $text;
  close($fh);
}
PERL
  touch "$work/tree.done"
fi
count=$(find "$work/tree" -type f | wc -l)
size=$(du -sk "$work/tree" | cut -f1)
echo "dryrun_bench: $count files, $((size / 1024)) MB" >&2

now_ns() { date +%s%N; }

# Both sides with a warm page cache.
grep -rl vqm31 "$work/tree" >/dev/null || true
"$cli" --dry-run --all-files --no-copy-support "$work/tree" >/dev/null 2>&1 || true

best_grep=""
best_cli=""
for ((r = 1; r <= rounds; r++)); do
  t0=$(now_ns)
  grep -rl vqm31 "$work/tree" >/dev/null || true
  t1=$(now_ns)
  status=0
  "$cli" --dry-run --all-files --no-copy-support "$work/tree" >/dev/null 2>"$work/stderr" || status=$?
  t2=$(now_ns)
  # 1 is the normal status when some page failed; anything else is not.
  if [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then cat "$work/stderr" >&2; exit 1; fi
  g=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
  c=$(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
  printf 'dryrun_bench: round %d: grep -rl %6.3f s, html-convertor-cli --dry-run %6.3f s\n' "$r" "$g" "$c" >&2
  if [ -z "$best_grep" ] || awk -v x="$g" -v y="$best_grep" 'BEGIN { exit !(x < y) }'; then best_grep=$g; fi
  if [ -z "$best_cli" ] || awk -v x="$c" -v y="$best_cli" 'BEGIN { exit !(x < y) }'; then best_cli=$c; fi
done

echo "grep -rl vqm31 (best of $rounds): $best_grep s"
echo "html-convertor-cli --dry-run --all-files (best of $rounds): $best_cli s"
echo "ratio dry run / grep (target <= 1.5): $(awk -v a="$best_cli" -v b="$best_grep" 'BEGIN { printf "%.2f", a / b }')"
