#!/usr/bin/env bash
# Checks the Debian package made by the build: its contents, the desktop
# and AppStream validators, lintian (no error), and the installed batch
# command converting a page with runtime files from the installed layout.
#   check_package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
deb=$(ls "$build"/html-convertor_*_amd64.deb | head -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_package: $*" >&2; exit 1; }

listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/html-convertor ./usr/bin/html-convertor-cli \
    ./usr/share/applications/com.harnwick.HtmlConvertor.desktop \
    ./usr/share/metainfo/com.harnwick.HtmlConvertor.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/html-convertor.svg \
    ./usr/share/icons/hicolor/48x48/apps/html-convertor.png \
    ./usr/share/man/man1/html-convertor.1.gz ./usr/share/man/man1/html-convertor-cli.1.gz \
    ./usr/share/html-convertor/resource/js/README \
    ./usr/share/doc/html-convertor/copyright ./usr/share/doc/html-convertor/changelog.gz; do
  grep -qxF "$path" <<<"$listing" || fail "the package lacks $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libstdc++6' <<<"$depends" || fail "dependencies were not computed: $depends"

root=$work/root
dpkg -x "$deb" "$root"
desktop-file-validate "$root"/usr/share/applications/*.desktop
# File managers offer "Open with" for HTML pages, and hand over the files.
desktop=("$root"/usr/share/applications/*.desktop)
grep -qx 'Exec=html-convertor %F' "${desktop[0]}" || fail "the desktop entry does not take files"
grep -q '^MimeType=.*text/html;' "${desktop[0]}" || fail "the desktop entry names no HTML type"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.xml >/dev/null \
  || appstreamcli validate --no-net "$root"/usr/share/metainfo/*.xml
zcat "$root/usr/share/man/man1/html-convertor-cli.1.gz" | grep -q -e 'dry\\-run' -e 'dry-run' \
  || fail "the batch command's man page does not list its options"

tags=$(lintian --no-tag-display-limit "$deb" 2>/dev/null || true)
if grep -q '^E:' <<<"$tags"; then
  echo "$tags" >&2
  fail "lintian reports errors"
fi

# The installed batch command finds its runtime files in the installed layout.
js=$root/usr/share/html-convertor/resource/js
for name in vqmenu.js vqdom.js vqfilter.js vqhilight.js vqie.js vqscroll.js vqinit.js vqslip.js vqwinels.js; do
  echo "/* stand-in for $name */" >"$js/$name"
done
site=$work/site
mkdir -p "$site"
cp "$source/tests/fixtures/cli/release6_menu.htm" "$site/page.htm"
"$root/usr/bin/html-convertor-cli" "$site" >"$work/report.txt" || { cat "$work/report.txt" >&2; fail "the run failed"; }
cmp -s "$site/page.htm" "$source/tests/fixtures/cli/release6_menu.converted.htm" || fail "the page was not converted"
[ -f "$site/page.htm.bak" ] || fail "no backup was made"
cmp -s "$site/vqwinels.js" "$js/vqwinels.js" || fail "the runtime files were not copied from the installed layout"
echo "check_package: $(basename "$deb") is complete and works"
