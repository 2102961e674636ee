#!/usr/bin/env bash
# Walks the installed Windows wizard as a user does, under Wine: installs
# html-convertor-setup-x64.exe silently into a Wine prefix of its own,
# starts the installed wizard on a virtual display and drives it by keyboard
# (xdotool) through its seven pages on a small site as its users have them:
# below a folder with a Chinese name, with Chinese file names and GBK, Big5
# and UTF-8 pages, backups on and the runtime files copied. It checks the
# preview's text of the GBK page (copied from the preview to the clipboard),
# that a setup started while the wizard runs refuses, then on disk that the
# pages are what the Linux batch command writes for the same site and locale
# (GBK), that the .bak and runtime files are there, that the settings are in
# the registry and that "撤销本次转换" (Alt+U) takes the run back; then
# uninstalls silently and checks that the install folder is gone. One line per check; a screenshot of each page
# goes to walk/ beside the setup. Not in CI: the setup needs the Qt build.
#   scripts/walk-windows-wizard.sh [output folder]   (default: build-win-wizard;
#   the setup is made there first when missing)
# HC_WINEPREFIX chooses the Wine prefix (default: a fresh one, removed after);
# HC_WALK_DISPLAY the virtual display (default :11).
set -euo pipefail
source "$(dirname "$0")/windows-env.sh"
out=$(realpath -m "${1:-$hc_root/build-win-wizard}")
setup=$out/html-convertor-setup-x64.exe
[ -f "$setup" ] || "$hc_root/scripts/build-windows-installer.sh" "$out"
"$hc_root/scripts/install-windows-deps.sh"

# The Linux batch command, for the pages to compare with.
cmake -S "$hc_root" -B "$out/host" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DHC_BUILD_WIZARD=OFF -DHC_BUILD_TESTS=OFF -DHC_BUILD_BENCH=OFF >/dev/null
cmake --build "$out/host" --parallel "$hc_jobs" --target html-convertor-cli >/dev/null

work=$(mktemp -d)
shots=$out/walk
rm -rf "$shots" && mkdir -p "$shots"
export WINEPREFIX=${HC_WINEPREFIX:-$work/wine}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
# A Chinese Windows: code page 936, the wizard in Chinese.
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
unset LANGUAGE
export DISPLAY=${HC_WALK_DISPLAY:-:11}
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {  # description command...
  local description=$1
  shift
  if "$@" >"$work/check.out" 2>&1; then
    echo "ok: $description"
  else
    echo "FAILED: $description"
    sed 's/^/    /' "$work/check.out" | head -20
    failures=$((failures + 1))
  fi
}
shot() {  # name
  import -window root "$shots/$1.png" 2>/dev/null || true
}
key() {  # keys... (each followed by a pause for the wizard to answer)
  local k
  for k in "$@"; do
    xdotool key --clearmodifiers "$k"
    sleep "${HC_WALK_KEY_PAUSE:-1.5}"
  done
}
wait_for_window() {  # title pattern, seconds
  local i
  for ((i = 0; i < $2; ++i)); do
    xdotool search --name "$1" >/dev/null 2>&1 && return 0
    sleep 1
  done
  return 1
}

# --- Install -------------------------------------------------------------
started=$(date +%s)
wineboot --init >/dev/null 2>&1 || true
wineserver -w
wine "$setup" /S /CurrentUser >/dev/null 2>&1
wineserver -w
install_win=$(wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\HtmlConvertor' \
  /v InstallLocation 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ[[:space:]]*//p')
install=$(winepath -u "$install_win" 2>/dev/null | tr -d '\r')
install=${install%/}
check "installed silently for the user into $install_win" \
  test -f "$install/html-convertor.exe" -a -f "$install/uninstall.exe" -a -f "$install/resource/js/README.txt"
check "installed under %LOCALAPPDATA%\\Programs" bash -c '[[ "$1" == *"\\AppData\\Local\\Programs\\HTML Convertor" ]]' _ "$install_win"
check "Start-menu entry" bash -c 'ls "$1"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/"Start Menu"/Programs/"HTML Convertor（HTML 转换向导）.lnk"' _ "$WINEPREFIX"
check "Send to entry" bash -c 'ls "$1"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/SendTo/"HTML Convertor（HTML 转换向导）.lnk"' _ "$WINEPREFIX"

# The user's part: the nine runtime files into resource\js.
runtime_files=(vqmenu.js vqdom.js vqfilter.js vqhilight.js vqie.js vqscroll.js vqinit.js vqslip.js vqwinels.js)
for name in "${runtime_files[@]}"; do printf '// %s, release 7\r\n' "$name" >"$install/resource/js/$name"; done

# --- The site, and what the Linux batch command makes of it ----------------
fixtures=$hc_root/tests/fixtures/cli
# A caption's text in a page's own encoding, with its declaration.
coded_page() {  # charset caption-bytes
  LC_ALL=C sed -e "s|<title>|<meta charset=\"$1\">\r\n<title>|" -e "s|Tom &amp; Jerry|$2 \&amp;|" "$fixtures/release5_menu.htm"
}
make_site() {  # folder
  mkdir -p "$1/menu" "$1/sub/menu" "$1/old"
  coded_page gb2312 "$(printf '\xca\xd7\xd2\xb3')" >"$1/首页.htm"        # "首页" in GBK
  coded_page big5 "$(printf '\xb7\x73\xbb\x44')" >"$1/新闻.htm"         # "新聞" in Big5
  coded_page utf-8 "关于" >"$1/关于.htm"
  cp "$fixtures/release5_menu.htm" "$1/index.htm"
  cp "$fixtures/release5_menu.htm" "$1/sub/页面.htm"
  cp "$fixtures/release6_menu.htm" "$1/six.htm"
  cp "$fixtures/release4_same_folder.htm" "$1/old/same.html"
  cp "$fixtures/plain_page.htm" "$1/plain.htm"
  cp "$fixtures/older_than_40.htm" "$1/older.htm"
  find "$1" -type f -exec touch -d @1500000000 {} +
}
describe() {  # folder: every file's name and bytes
  (cd "$1" && find . -type f | LC_ALL=C sort | while read -r file; do
    printf '%s %s\n' "$file" "$(sha256sum <"$file" | cut -c1-16)"
  done)
}
site=$work/站点/示例网站
make_site "$site"
grep -q '<meta charset="gb2312">' "$site/首页.htm" || { echo "walk-windows-wizard: the GBK page was not made" >&2; exit 1; }
describe "$site" >"$work/before.txt"
mkdir -p "$work/linux/resource/js"
cp "$out/host/cli/html-convertor-cli" "$work/linux/"
cp "$install/resource/js/"vq*.js "$work/linux/resource/js/"
make_site "$work/linux/site"
# Each page in the code page it declares, the others in the locale's: GBK,
# as on a Chinese Windows (the locale need not be installed for its name to count).
(cd "$work/linux" && LC_ALL=zh_CN.GBK ./html-convertor-cli --lang en site >/dev/null)
describe "$work/linux/site" >"$work/linux.txt"
# Wine's tools may answer in the ANSI code page (GBK) rather than UTF-8.
as_utf8() { local t; t=$(cat); if iconv -f UTF-8 -t UTF-8 <<<"$t" >/dev/null 2>&1; then printf '%s\n' "$t"; else iconv -f GBK -t UTF-8 <<<"$t"; fi; }
site_win=$(winepath -w "$site" | tr -d '\r' | as_utf8)

# The folder browser opens where the user last was: the site (written with
# "/", as an older version stored it; the wizard stores it back with "\").
wine reg add 'HKCU\Software\Harnwick\Orvane Veltrix\HTML Convertor' /v 'Last folder' /t REG_SZ \
  /d "$(printf '%s' "$site_win" | tr '\\' /)" /f >/dev/null 2>&1

check "the wizard is a Windows program, the batch command a console program" bash -c \
  'x86_64-w64-mingw32-objdump -p "$1/html-convertor.exe" | grep -q "(Windows GUI)" &&
   x86_64-w64-mingw32-objdump -p "$1/html-convertor-cli.exe" | grep -q "(Windows CUI)"' _ "$install"
wizard_running() { pgrep -f '^[A-Z]:\\users.*html-convertor\.exe$' >/dev/null; }

# --- The walk --------------------------------------------------------------
(cd "$work" && wine explorer /desktop=hc,1000x740 "$install_win\\html-convertor.exe" >/dev/null 2>&1 &)
sleep "${HC_WIZARD_WAIT:-15}"
check "the installed wizard starts" wizard_running
shot 1-welcome
key alt+n
shot 2-notice
key Tab space alt+n               # "我知道了，转到下一页。" ticked, on to the files
shot 3-add-files
key alt+a Down Down Return        # 添加 >> → 添加文件夹...
shot 3a-folder-browser            # opened at the last folder: the site
key Return
shot 3b-filter                    # htm;html, sub-folders included
key Return
shot 3c-files-added               # the file list under the Chinese folder
# The GBK page comes last (Windows lists a folder by name); its preview, whose
# left side is copied to the clipboard.
key alt+h End alt+p
sleep 2
shot 3d-preview-gbk
# No window manager to ask for the active window: the preview opens centred
# over the wizard on Wine's desktop window, its old side left of the middle.
eval "$(xdotool search --name 'Wine' getwindowgeometry --shell | tail -n 5)"
xdotool mousemove $((X + WIDTH / 2 - 150)) $((Y + HEIGHT / 2)) click 1
sleep 1
key ctrl+a ctrl+c
sleep 1
xclip -o -selection clipboard >"$work/preview.txt" 2>/dev/null || true
check "the preview shows the GBK page's Chinese (首页 &amp;)" grep -qF '首页 &amp;' "$work/preview.txt"
key Escape
# A setup started now finds the wizard running and gives up (silently).
setup_status=0
wine "$setup" /S /CurrentUser >/dev/null 2>&1 || setup_status=$?
check "a setup refuses while the wizard runs" test "$setup_status" -ne 0
key alt+n
shot 4-settings                   # backups on, as by default
key alt+n
sleep 5
shot 5-convert
key alt+n
shot 6-copy-support-files         # "是，请为我复制支持文件"
key alt+n
sleep 3
shot 7-finished

describe "$site" >"$work/windows.txt"
# Pages and backups as Linux makes them; the runtime files are the install's.
check "pages and .bak files equal the Linux batch command's (GBK locale, declared encodings)" \
  diff -u <(grep -v '/vq[a-z]*\.js ' "$work/linux.txt") <(grep -v '/vq[a-z]*\.js ' "$work/windows.txt")
check ".bak files made, Chinese names too" \
  test -f "$site/index.htm.bak" -a -f "$site/sub/页面.htm.bak" -a -f "$site/首页.htm.bak" -a -f "$site/新闻.htm.bak"
check "runtime files copied beside the converted pages" \
  bash -c 'for f in "$2"/resource/js/vq*.js; do cmp "$f" "$1/menu/$(basename "$f")" && cmp "$f" "$1/sub/menu/$(basename "$f")" || exit 1; done' \
  _ "$site" "$install"

# "撤销本次转换" by its access key; Yes to the question (whose default is
# No); OK to the count of pages taken back.
key alt+u
shot 7a-undo-question
key alt+y
sleep 3
shot 7b-undone
check "撤销本次转换 gives every page its old bytes and removes the backups" \
  diff -u "$work/before.txt" <(describe "$site" | grep -v '/vq[a-z]*\.js ')

# Finish: the wizard writes its settings on the way out.
key Return Return
for ((i = 0; i < 30; ++i)); do wizard_running || break; sleep 1; done
check "the wizard ended with 完成" bash -c '! pgrep -f "^[A-Z]:\\\\users.*html-convertor\\.exe$"'
settings=$(wine reg query 'HKCU\Software\Harnwick\Orvane Veltrix\HTML Convertor' 2>/dev/null | tr -d '\r' | as_utf8)
check "settings in the registry under HKCU\\Software\\Harnwick\\Orvane Veltrix" \
  bash -c 'grep -q "Backup.*REG_DWORD.*0x1" <<<"$1" && grep -q "Copy support files.*REG_DWORD.*0x0" <<<"$1"' _ "$settings"
check "the last folder stored with backslashes, its Chinese name whole" \
  bash -c 'grep -qF "Last folder    REG_SZ    $2" <<<"$1"' _ "$settings" "$site_win"
timeout 60 wineserver -w || wineserver -k

# --- Uninstall -------------------------------------------------------------
rm -f "${runtime_files[@]/#/$install/resource/js/}"  # the user's files go with the user
wine "$install/uninstall.exe" /S >/dev/null 2>&1
wineserver -w
check "uninstalled silently: the install folder is gone" test ! -e "$install"
check "the uninstaller removed the Send to entry" \
  bash -c '! ls "$1"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/SendTo/"HTML Convertor（HTML 转换向导）.lnk" >/dev/null 2>&1' _ "$WINEPREFIX"
check "the uninstaller left Apps & features" \
  bash -c '! wine reg query "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\HtmlConvertor" >/dev/null 2>&1'
echo "walk-windows-wizard: $(($(date +%s) - started)) s, screenshots in $shots"
[ "$failures" -eq 0 ]
