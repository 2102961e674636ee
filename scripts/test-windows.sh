#!/usr/bin/env bash
# Builds the engine, the core and the batch command for Windows with
# mingw-w64 and runs their tests under Wine through CTest; then, when the
# cached Qt for Windows is there, the wizard's test of a Chinese site (it
# says so and skips when not).
#   scripts/test-windows.sh            (build folder: build-win, or $BUILD_WIN_DIR)
set -euo pipefail
source "$(dirname "$0")/windows-env.sh"
cd "$hc_root"

"$hc_root/scripts/install-windows-deps.sh"
"$hc_root/scripts/build-windows-deps.sh"

build=$(realpath -m "${BUILD_WIN_DIR:-build-win}")
# The batch command for Linux too: one test runs the same cases through both.
"$hc_root/scripts/install-deps.sh"
cmake -S . -B "$build/host" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DHC_BUILD_WIZARD=OFF -DHC_BUILD_TESTS=OFF -DHC_BUILD_BENCH=OFF >/dev/null
cmake --build "$build/host" --parallel "$hc_jobs" --target html-convertor-cli

export HC_WINDOWS_PREFIX=$hc_cache/prefix
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$hc_toolchain" -DHC_WINDOWS_PREFIX="$HC_WINDOWS_PREFIX" \
  -DCMAKE_CROSSCOMPILING_EMULATOR=wine -DHC_HOST_CLI="$build/host/cli/html-convertor-cli" \
  -DHC_BUILD_WIZARD=OFF -DHC_BUILD_BENCH=OFF -DHC_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" --parallel "$hc_jobs"

# A Wine prefix of the project's own, made once; headless, quiet, and
# without the add-ons a new prefix would offer to download.
export WINEPREFIX=${HC_WINEPREFIX:-$hc_cache/wine}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
unset DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "test-windows: making the Wine prefix $WINEPREFIX" >&2
  wineboot --init >/dev/null 2>&1 || true
  wineserver -w
fi

# Wine running as root lets a program open a read-only file for writing, as
# Windows lets no ordinary user: run the test that needs that as another user.
if [ "$(id -u)" -eq 0 ] && command -v runuser >/dev/null 2>&1; then
  user=hc-wine home=/var/lib/hc-wine
  id "$user" >/dev/null 2>&1 || useradd --system --create-home --home-dir "$home" --shell /usr/sbin/nologin "$user"
  copy=$(mktemp -d)
  cp "$build/tests/windows_page_file_windows_test.exe" "$copy/"
  chmod -R a+rX "$copy"
  as_user=(runuser -u "$user" -- env HOME="$home" WINEPREFIX="$home/wine" WINEDEBUG=-all
           WINEDLLOVERRIDES="$WINEDLLOVERRIDES")
  [ -f "$home/wine/system.reg" ] || "${as_user[@]}" wineboot --init >/dev/null 2>&1 </dev/null || true
  # The conversion test reads the fixtures of this tree: only where that user may.
  filter='WindowsPageFileTest.AReadOnly*'
  if ! runuser -u "$user" -- test -r "$hc_root/tests/fixtures/engine/release6/one_menu.htm"; then
    echo "test-windows: $user cannot read $hc_root: only the open of a read-only page runs as that user"
    filter='WindowsPageFileTest.AReadOnlyPageRefusesAWriterAsAnOrdinaryUser'
  fi
  status=0
  "${as_user[@]}" wine "$copy/windows_page_file_windows_test.exe" \
    --gtest_filter="$filter" >"$copy/out" 2>&1 </dev/null || status=$?
  "${as_user[@]}" wineserver -k 2>/dev/null || true
  echo "test-windows: the read-only attribute as an ordinary user ($user):"
  grep -E '^\[ +(OK|FAILED|SKIPPED) +\]' "$copy/out" || cat "$copy/out"
  rm -rf "$copy"
  [ "$status" -eq 0 ] || exit "$status"
fi

# Wine's server would otherwise be started by the first test and, living on,
# hold CTest's output pipe open: start it first, end it at the end.
# The same goes for the helper processes the first program starts (services,
# device manager): let wineboot start them with no pipe of CTest's.
wineserver -p || true  # (one may be running already)
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot >/dev/null 2>&1 </dev/null || true
# The prefix is the tests' own: runs that an earlier, interrupted test left
# waiting would be recovered by the first run of this one and change its report.
rm -rf "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/html-convertor"
ctest --test-dir "$build" --output-on-failure --parallel "$hc_jobs" --timeout 600

# The wizard's own tests with the paths and pages its users have (Chinese
# folder and file names, GBK, Big5 and UTF-8 pages, code page 936), when the
# Qt for Windows that scripts/build-windows-wizard.sh builds is cached: CI
# does not build it, to stay within its time.
host_qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null | sed -E 's/^([0-9.]+).*/\1/' || true)
qt_prefix=$hc_cache/qt6-$host_qt_version
if [ -n "$host_qt_version" ] && [ -f "$qt_prefix/.complete" ]; then
  wizard_build=$build/wizard
  cmake -S . -B "$wizard_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" -DQT_CHAINLOAD_TOOLCHAIN_FILE="$hc_toolchain" \
    -DHC_STATIC_RUNTIME=OFF -DHC_WINDOWS_PREFIX="$HC_WINDOWS_PREFIX" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_CROSSCOMPILING_EMULATOR=wine -DHC_BUILD_BENCH=OFF -DHC_WARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build "$wizard_build" --parallel "$hc_jobs" --target wizard_chinese_site_test
  # Qt's DLLs and the compiler's runtime where they are; Qt's plugins too.
  gcc_runtime=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix | head -n 1)
  WINEPATH="$(winepath -w "$qt_prefix/bin");$(winepath -w "$gcc_runtime");$(winepath -w /usr/x86_64-w64-mingw32/lib)"
  QT_PLUGIN_PATH=$(winepath -w "$qt_prefix/plugins")
  echo "test-windows: the wizard's tests under Wine, code page 936"
  # A Chinese Windows: LANG gives Wine its ANSI code page, 936.
  # Its run journals go to the project's Wine prefix.
  WINEPATH=$WINEPATH QT_PLUGIN_PATH=$QT_PLUGIN_PATH LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 \
    timeout 600 wine "$wizard_build/tests/wizard_chinese_site_test.exe" </dev/null
else
  echo "test-windows: the wizard's tests under Wine skip: no cached Qt for Windows in $qt_prefix" \
    "(scripts/build-windows-wizard.sh builds it)"
fi
