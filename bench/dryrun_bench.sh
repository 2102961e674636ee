#!/usr/bin/env bash
# A dry run of the batch command against `grep -rl vqm31` over the same tree,
# with the options a user previews a whole site with
# (--dry-run --all-files --json --no-copy-support), over two shapes of site:
#   small:     100,000 small files (0.5 to 2 KB), the per-file cost;
#   realistic: 10,000 pages of about 30 KB (bench/generate_site.pl, the site
#              of bench/site_bench.sh), the per-byte cost.
#
#   bench/dryrun_bench.sh [path/to/html-convertor-cli]
#
# Both commands read every file once; the dry run also converts the pages
# that carry a menu, in memory, and writes its JSON report of every file.
# The commands alternate, grep first, for ROUNDS rounds per shape, with a
# warm page cache (a dry run writes nothing: no fresh copy is needed); the
# figure is the median of the rounds' ratios. Wall-clock time is what users
# feel but suffers from other programs on the machine; the CPU time (user +
# system) of both sides is printed too, as steadier evidence.
#
# Environment: BENCH_DIR (work folder, default a new one below $TMPDIR or
# /tmp; trees already there are reused), SHAPES (default "small realistic"),
# FILES (small files, default 100000), PAGES (realistic pages, default
# 10000), ROUNDS (default 5), KEEP (keep the trees).
# Target: median ratio <= 1.5 over the small files.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/find_cli.sh"
find_cli dryrun_bench "${1:-}"
if [ ! -x /usr/bin/time ]; then
  echo "dryrun_bench: /usr/bin/time (Debian package \"time\") is needed" >&2
  exit 2
fi

shapes=${SHAPES:-small realistic}
files=${FILES:-100000}
pages=${PAGES:-10000}
rounds=${ROUNDS:-5}
work=${BENCH_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/dryrun-bench-XXXXXX")}
mkdir -p "$work"
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
# A dry run keeps no journal; should one ever be started, not in the user's folder.
export XDG_STATE_HOME="$work/state"
options=(--dry-run --all-files --json --no-copy-support)

generate_small() {
  local tree=$1
  echo "dryrun_bench: generating $files small files in $tree ..." >&2
  # 100 files per folder, folders 10 to a parent. Of every 10 files: one page
  # with a release-5 menu, one with a release-6 menu, five plain pages, one
  # style sheet, one script, one text file; between 0.5 and 2 KB each.
  perl - "$tree" "$files" <<'PERL'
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
}

generate_realistic() {
  local tree=$1
  echo "dryrun_bench: generating $pages realistic pages in $tree ..." >&2
  perl "$here/generate_site.pl" "$tree" "$pages"
}

# "<elapsed> <cpu>" in seconds of one command, its output dropped.
timed() {
  /usr/bin/time -o "$work/time" -f '%e %U %S' "$@" >/dev/null 2>"$work/stderr" || {
    local status=$?
    # grep says 1 when nothing matched; the command 1 when some page failed.
    [ "$status" -eq 1 ] || { cat "$work/stderr" >&2; exit 1; }
  }
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$work/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for shape in $shapes; do
  case $shape in
    small) tree="$work/small-$files" ;;
    realistic) tree="$work/realistic-$pages" ;;
    *) echo "dryrun_bench: unknown shape $shape" >&2; exit 2 ;;
  esac
  if [ ! -f "$tree.done" ]; then
    rm -rf "$tree"
    "generate_$shape" "$tree"
    touch "$tree.done"
  fi
  count=$(find "$tree" -type f | wc -l)
  size=$(du -sk "$tree" | cut -f1)
  echo "dryrun_bench: $shape: $count files, $((size / 1024)) MB" >&2

  # Both sides with a warm page cache.
  grep -rl vqm31 "$tree" >/dev/null || true
  "$cli" "${options[@]}" "$tree" >/dev/null 2>&1 || true

  : > "$work/rounds"
  for ((r = 1; r <= rounds; r++)); do
    read -r grep_s grep_cpu < <(timed grep -rl vqm31 "$tree")
    read -r cli_s cli_cpu < <(timed "$cli" "${options[@]}" "$tree")
    printf 'dryrun_bench: %s round %d: grep -rl %6.3f s (cpu %6.3f s), html-convertor-cli %6.3f s (cpu %6.3f s)\n' \
      "$shape" "$r" "$grep_s" "$grep_cpu" "$cli_s" "$cli_cpu" >&2
    echo "$grep_s $cli_s $grep_cpu $cli_cpu" >> "$work/rounds"
  done
  ratio=$(awk '{ printf "%.4f\n", $2 / $1 }' "$work/rounds" | median)
  cpu_ratio=$(awk '{ printf "%.4f\n", $4 / $3 }' "$work/rounds" | median)
  printf '%s (%d files): median grep -rl vqm31 %.3f s, median html-convertor-cli %s %.3f s\n' "$shape" "$count" \
    "$(awk '{ print $1 }' "$work/rounds" | median)" "${options[*]}" "$(awk '{ print $2 }' "$work/rounds" | median)"
  printf '%s: median ratio dry run / grep over %d alternating rounds: %.2f%s; cpu time: %.2f\n' "$shape" "$rounds" \
    "$ratio" "$([ "$shape" = small ] && echo ' (target <= 1.5)')" "$cpu_ratio"
done
