#!/usr/bin/env bash
# The long version of the kill test: a generated site converted by the batch
# command, killed with SIGKILL at KILLS moments spread over the run, in both
# modes; after each kill `--recover` runs, then every page must hold its old
# or its new bytes, every ".bak" its page's old bytes (and only a converted
# page has one), and no temporary copy may be left.
#
#   bench/crash_bench.sh [path/to/html-convertor-cli]
#
# Environment: PAGES (default 3000), KILLS (per mode, default 100), BENCH_DIR
# (work folder, default a new one below $TMPDIR or /tmp).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/find_cli.sh"
find_cli crash_bench "${1:-}"
pages=${PAGES:-3000}
kills=${KILLS:-100}
work=${BENCH_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/crash-bench-XXXXXX")}
mkdir -p "$work"
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME="$work/state"

echo "crash_bench: generating $pages pages in $work/site ..." >&2
perl - "$work/site" "$pages" <<'PERL'
use strict; use warnings;
my ($root, $pages) = @ARGV;
my $crlf = "\r\n";
my $filler = "<p>" . ("Some text of the page. " x 400) . "</p>$crlf";
my $def = '["m1",500,"horizontal",0,0,120,22,"#ffffff","#000080","Arial",9,"normal","#ffffff","#000080",1,"",0,""]';
for my $p (0 .. $pages - 1) {
  my $dir = sprintf("%s/d%02d", $root, $p % 30);
  unless (-d $dir) { system("mkdir", "-p", $dir) == 0 or die "mkdir $dir"; }
  my $items = '';
  $items .= "vqm_ai([0,\"Item $_ &amp; more\",\"page$_.htm\",\"_self\"]);$crlf" for 1 .. 10;
  my $text = "<html>$crlf<head><title>Page $p</title>$crlf"
           . "<script language=\"JavaScript\" src=\"vqm31.js\"></script>$crlf</head>$crlf<body>$crlf$filler"
           . "<script language=\"JavaScript\">$crlf" . "vqm_bm($def);$crlf$items" . "vqm_em();$crlf</script>$crlf"
           . "</body>$crlf</html>$crlf";
  my $file = sprintf("%s/page%05d.htm", $dir, $p);
  open(my $fh, '>:raw', $file) or die "$file: $!";
  print $fh $text;
  close($fh);
  utime(1234567890, 1234567890, $file);
}
PERL

# The bytes every page had and has once converted, as checksums by path.
(cd "$work/site" && find . -name '*.htm' -type f -print0 | sort -z | xargs -0 md5sum) > "$work/old.sums"
cp -a "$work/site" "$work/reference"
"$cli" --no-backup --no-copy-support "$work/reference" >/dev/null
(cd "$work/reference" && find . -name '*.htm' -type f -print0 | sort -z | xargs -0 md5sum) > "$work/new.sums"
rm -rf "$work/reference"

now_ns() { date +%s%N; }
# How long a whole run of one mode takes here and now.
run_time_ns() {
  local start end
  rm -rf "$work/timing"
  cp -a "$work/site" "$work/timing"
  start=$(now_ns)
  "$cli" "$@" "$work/timing" >/dev/null
  end=$(now_ns)
  rm -rf "$work/timing"
  echo $((end - start))
}

# Checks the tree after a kill and its recovery; prints "<old> <new>" pages.
check() {
  local tree=$1 backups=$2
  (cd "$tree" && find . -name '*.htm' -type f -print0 | sort -z | xargs -0 md5sum) > "$work/now.sums"
  (cd "$tree" && find . -name '*.htm.bak' -type f -print0 | sort -z | xargs -0 -r md5sum) > "$work/bak.sums"
  local temporary
  temporary=$(find "$tree" -name '*.hc-tmp' | head -3)
  if [ -n "$temporary" ]; then echo "crash_bench: temporary copies left: $temporary" >&2; return 1; fi
  perl - "$work/old.sums" "$work/new.sums" "$work/now.sums" "$work/bak.sums" "$backups" <<'PERL'
use strict; use warnings;
my ($oldf, $newf, $nowf, $bakf, $backups) = @ARGV;
sub load { my %h; open(my $f, '<', $_[0]) or die; while (<$f>) { chomp; my ($sum, $path) = split(/  /, $_, 2); $h{$path} = $sum; } return %h; }
my %old = load($oldf); my %new = load($newf); my %now = load($nowf); my %bak = load($bakf);
my ($o, $n, $bad) = (0, 0, 0);
for my $path (sort keys %old) {
  my $sum = $now{$path} // '';
  if ($sum eq $old{$path}) {
    $o++;
    if (exists $bak{"$path.bak"}) { print STDERR "crash_bench: $path is old but has a backup\n"; $bad++; }
  } elsif ($sum eq $new{$path}) {
    $n++;
    if ($backups) {
      my $b = $bak{"$path.bak"} // '';
      if ($b ne $old{$path}) { print STDERR "crash_bench: $path.bak is not its old bytes\n"; $bad++; }
    } elsif (exists $bak{"$path.bak"}) { print STDERR "crash_bench: $path has a backup in a run without\n"; $bad++; }
  } else {
    print STDERR "crash_bench: $path holds neither its old nor its new bytes\n"; $bad++;
  }
}
print "$o $n\n";
exit($bad ? 1 : 0);
PERL
}

failures=0
for mode in backup no-backup; do
  options=(--no-copy-support)
  backups=1
  if [ "$mode" = no-backup ]; then options+=(--no-backup); backups=0; fi
  killed_inside=0
  run_ns=$(run_time_ns "${options[@]}")
  echo "crash_bench: $mode: a whole run takes $((run_ns / 1000000)) ms; $kills kills spread over it" >&2
  for ((k = 0; k < kills; k++)); do
    tree="$work/run"
    rm -rf "$tree"
    cp -a "$work/site" "$tree"
    delay_ns=$((run_ns * (k + 1) / kills))
    "$cli" "${options[@]}" "$tree" >/dev/null 2>&1 &
    pid=$!
    sleep "$(awk -v n="$delay_ns" 'BEGIN { printf "%.4f", n / 1e9 }')"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if ! "$cli" --recover >/dev/null; then
      echo "crash_bench: $mode kill $k: the recovery failed" >&2
      failures=$((failures + 1))
      continue
    fi
    if ! counts=$(check "$tree" "$backups"); then
      echo "crash_bench: $mode kill $k after $((delay_ns / 1000000)) ms: wrong tree" >&2
      failures=$((failures + 1))
      continue
    fi
    read -r old new <<<"$counts"
    [ "$old" -gt 0 ] && [ "$new" -gt 0 ] && killed_inside=$((killed_inside + 1))
  done
  echo "crash_bench: $mode: $kills kills, $killed_inside inside a run (pages both old and new), all checked"
done
rm -rf "$work/run"
if [ "$failures" -gt 0 ]; then
  echo "crash_bench: $failures failed kills" >&2
  exit 1
fi
echo "crash_bench: every page old or new, every backup complete, nothing temporary left"
