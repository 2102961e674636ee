#!/usr/bin/env bash
# The batch command for Windows (under Wine) given a site in every form a
# Windows user may type it: with a drive and either separator, from the
# current drive's root ("\site", "/site"), from the folder above ("..\site"),
# as a share ("\\server\share\site", "//server/share/site") and with the
# "\\?\" prefix. Each run must leave the site exactly as the Linux batch
# command leaves it. "/?" prints the help; no other "/word" is an option.
#   cli_path_forms.sh LINUX_CLI WINDOWS_CLI FIXTURES_DIR
set -euo pipefail
linux_cli=$1 windows_cli=$2 fixtures=$3/cli
work=$(mktemp -d)
# Wine reaches a share \\SERVER\SHARE through the prefix's dosdevices/unc.
prefix=${WINEPREFIX:-$HOME/.wine}
server=hc-test-$(basename "$work" | tr -c 'a-zA-Z0-9\n' '-')
share_link=$prefix/dosdevices/unc/$server
cleanup() {
  rm -rf "$work" "$share_link"
  rmdir "$prefix/dosdevices/unc" 2>/dev/null || true
}
trap cleanup EXIT
export LANGUAGE=zh_CN:zh  # one language for both commands' reports
# Both reports as UTF-8: a Windows pipe would otherwise get the ANSI code page.
export HTML_CONVERTOR_UTF8=1

runtime_files=(vqmenu.js vqdom.js vqfilter.js vqhilight.js vqie.js vqscroll.js vqinit.js vqslip.js vqwinels.js)
for side in linux windows; do
  mkdir -p "$work/$side/resource/js"
  for name in "${runtime_files[@]}"; do printf '// %s\r\n' "$name" >"$work/$side/resource/js/$name"; done
done
cp "$linux_cli" "$work/linux/html-convertor-cli"
cp "$windows_cli" "$work/windows/html-convertor-cli.exe"

make_site() {  # folder
  local site=$1/site
  # The pages load their runtime from menu/: a folder that is not there is a failed copy.
  rm -rf "$1" && mkdir -p "$site/sub" "$site/menu" "$site/sub/menu" "$1/cwd"
  cp "$fixtures/release5_menu.htm" "$site/index.htm"
  cp "$fixtures/release5_menu.htm" "$site/sub/页面.htm"
  cp "$fixtures/release6_menu.htm" "$site/six.htm"
  cp "$fixtures/plain_page.htm" "$site/plain.htm"
  find "$site" -type f -exec touch -d @1500000000 {} +
}
describe_site() {  # folder: names and bytes of every file
  (cd "$1/site" && find . -type f | LC_ALL=C sort | while read -r file; do
    printf '%s %s\n' "$file" "$(sha256sum <"$file" | cut -c1-16)"
  done)
}

# What Linux makes of the whole site and of one page of it.
make_site "$work/linux/run"
(cd "$work/linux/run" && "$work/linux/html-convertor-cli" --code-page 936 site >/dev/null)
describe_site "$work/linux/run" >"$work/whole.txt"
make_site "$work/linux/run"
(cd "$work/linux/run" && "$work/linux/html-convertor-cli" --code-page 936 site/index.htm >/dev/null)
describe_site "$work/linux/run" >"$work/page.txt"

mkdir -p "$prefix/dosdevices/unc/$server"
ln -sfn "$work/windows/run" "$share_link/share"
run=$(printf '%s' "$work/windows/run" | sed 's#/#\\#g')  # \tmp\...\windows\run
slashed=$work/windows/run
# Each case: what is expected (whole site or one page), the path given, the
# start of the report's first line (paths are shown with backslashes).
cases=(
  "whole|Z:$run\\site|Z:$run\\site\\"
  "whole|Z:$slashed/site/|Z:$run\\site\\"
  "whole|$run\\site|$run\\site\\"
  "whole|$slashed/site|$run\\site\\"
  "whole|..\\site|..\\site\\"
  "whole|\\\\$server\\share\\site|\\\\$server\\share\\site\\"
  "whole|//$server/share/site|\\\\$server\\share\\site\\"
  "whole|\\\\?\\Z:$run\\site|\\\\?\\Z:$run\\site\\"
  "page|$slashed/site/index.htm|$run\\site\\index.htm	"
  "page|//$server/share/./site//index.htm|\\\\$server\\share\\site\\index.htm	"
)
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
for entry in "${cases[@]}"; do
  IFS='|' read -r expected path shown <<<"$entry"
  make_site "$work/windows/run"
  status=0
  (cd "$work/windows/run/cwd" && wine "$work/windows/html-convertor-cli.exe" --code-page 936 "$path" \
    >"$work/out" 2>"$work/err") || status=$?
  describe_site "$work/windows/run" >"$work/windows.txt"
  if [ "$status" -ne 0 ]; then
    fail "$path: exit $status"; cat "$work/err"
  elif ! diff -u "$work/$expected.txt" "$work/windows.txt"; then
    fail "$path: the site differs from Linux's (-) "
  elif ! grep -qF -- "$shown" "$work/out"; then
    fail "$path: the report shows no path starting $shown"; cat "$work/out"
  fi
  echo "path form: $path: exit $status"
done

# "/?" is the help; a "/word" that names nothing is a missing path, reported
# as Linux reports one, never an unknown option.
status=0
wine "$work/windows/html-convertor-cli.exe" '/?' >"$work/out" 2>&1 || status=$?
{ [ "$status" -eq 0 ] && grep -q -- '--code-page' "$work/out"; } || { fail "/?: exit $status"; cat "$work/out"; }
echo "help: /?: exit $status"
for word in /no-backup /site; do
  linux_status=0 windows_status=0
  (cd "$work" && "$work/linux/html-convertor-cli" "$word" >/dev/null 2>&1) || linux_status=$?
  (cd "$work" && wine "$work/windows/html-convertor-cli.exe" "$word" >/dev/null 2>"$work/err") || windows_status=$?
  [ "$windows_status" -eq "$linux_status" ] && [ "$windows_status" -ne 2 ] ||
    { fail "$word: exit $windows_status, on Linux $linux_status"; cat "$work/err"; }
  echo "not an option: $word: exit $windows_status"
done
[ "$failures" -eq 0 ]
