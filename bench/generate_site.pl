#!/usr/bin/env perl
# A site of realistic pages, as bench/site_bench.sh generates it: most pages
# carry a release-5 menu (runtime below menu/ or beside the page), some a
# release-6 menu, some an older menu, some a definition the rewrite
# declines, some no menu at all; a few are read-only. About 30 KB each, in
# folders of 100 pages two levels deep.
#
#   perl bench/generate_site.pl ROOT PAGES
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
