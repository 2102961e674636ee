#!/usr/bin/env perl
# Pages that convert, in 100 folders: each is the release-5 fixture, a
# comment naming it and a paragraph of WORDS words (100: about 1 KB a page;
# 1200: about 7 KB), as bench/journal_bench.sh and bench/undo_bench.sh use them.
#
#   perl bench/generate_small_pages.pl ROOT PAGES FIXTURE WORDS
use strict; use warnings;
my ($root, $pages, $fixture, $words) = @ARGV;
open my $f, '<:raw', $fixture or die; local $/; my $page = <$f>; close $f;
my $filler = "<p>" . ("text " x $words) . "</p>\r\n";
mkdir $root;
for my $i (0 .. $pages - 1) {
  my $dir = sprintf "%s/d%02d", $root, $i % 100;
  mkdir $dir;
  open my $o, '>:raw', "$dir/p$i.htm" or die;
  print $o $page, "<!-- page $i -->\r\n", $filler;
  close $o;
}
