#!/usr/bin/env bash
# Builds the wizard and the batch command for Windows and packs them, with
# the Qt DLLs and plugins they need, into html-convertor-windows-x64.zip.
# Qt for Windows is cross-built once from Debian's qt6-base source package,
# with Debian's own Qt 6 as host tools, and cached (the first run takes
# about half an hour or more; later runs only build the program).
#   scripts/build-windows-wizard.sh [--screenshot] [output folder]   (default: build-win-wizard)
# --screenshot unpacks the zip, starts the wizard under Wine on a virtual
# display and saves a picture of its first page as welcome.png beside the zip.
set -euo pipefail
source "$(dirname "$0")/windows-env.sh"
screenshot=0
if [ "${1:-}" = --screenshot ]; then
  screenshot=1
  shift
fi
out=$(realpath -m "${1:-$hc_root/build-win-wizard}")

"$hc_root/scripts/install-deps.sh"
"$hc_root/scripts/install-windows-deps.sh"
"$hc_root/scripts/build-windows-deps.sh"

host_qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev | sed -E 's/^([0-9.]+).*/\1/')
qt_prefix=$hc_cache/qt6-$host_qt_version
if [ ! -f "$qt_prefix/.complete" ]; then
  echo "build-windows-wizard: cross-building Qt $host_qt_version for Windows (long)" >&2
  qt_source=$(hc_debian_source qt6-base)/tree
  # Qt 6.4's Windows plugin asks for dynamic OpenGL without checking that
  # OpenGL is built at all, and for the DirectWrite font database that Qt Gui
  # builds only with Direct2D; the wizard needs neither.
  sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
    "$qt_source/src/plugins/platforms/windows/qwindowswindow.cpp"
  sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
    "$qt_source/src/plugins/platforms/windows/qwindowsintegration.cpp"
  qt_build=$hc_cache/build-qt6
  rm -rf "$qt_build" "$qt_prefix"
  # Only what the wizard uses; the Windows tablet support is off because
  # Debian's source drops the headers it is built from.
  cmake -S "$qt_source" -B "$qt_build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$hc_toolchain" -DHC_STATIC_RUNTIME=OFF -DHC_WINDOWS_PREFIX="$hc_cache/prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_tabletevent=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_xml=OFF -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF \
    -DFEATURE_freetype=OFF -DFEATURE_harfbuzz=OFF -DFEATURE_jpeg=OFF -DFEATURE_sql=OFF \
    -DFEATURE_dbus=ON -DFEATURE_testlib=ON -DFEATURE_widgets=ON -DFEATURE_png=ON \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_doubleconversion=OFF >"$qt_build.log" 2>&1 ||
    { tail -40 "$qt_build.log" >&2; exit 1; }
  nice -n 10 cmake --build "$qt_build" -j "$hc_jobs" >>"$qt_build.log" 2>&1 || { tail -40 "$qt_build.log" >&2; exit 1; }
  cmake --install "$qt_build" >>"$qt_build.log" 2>&1
  rm -rf "$qt_build"
  touch "$qt_prefix/.complete"
fi

echo "build-windows-wizard: building the wizard in $out" >&2
build=$out/build
# Qt's own toolchain file puts its prefix among the search roots and loads ours.
cmake -S "$hc_root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" -DQT_CHAINLOAD_TOOLCHAIN_FILE="$hc_toolchain" \
  -DHC_STATIC_RUNTIME=OFF -DHC_WINDOWS_PREFIX="$hc_cache/prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DHC_BUILD_TESTS=OFF -DHC_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$hc_jobs" --target html-convertor html-convertor-cli

# The folder a user unpacks: both programs, the DLLs they load (found by
# following their imports), Qt's plugins, the translations, qt.conf, the
# runtime-files folder and a README.
stage=$out/html-convertor
rm -rf "$stage" && mkdir -p "$stage/plugins/platforms" "$stage/plugins/styles" "$stage/translations" "$stage/resource/js"
cp "$build/wizard/html-convertor.exe" "$build/cli/html-convertor-cli.exe" "$stage/"
cp "$qt_prefix/plugins/platforms/qwindows.dll" "$stage/plugins/platforms/"
cp "$qt_prefix"/plugins/styles/*.dll "$stage/plugins/styles/" 2>/dev/null || true
dll_folders=("$qt_prefix/bin" /usr/lib/gcc/x86_64-w64-mingw32/*-posix /usr/x86_64-w64-mingw32/lib)
pending=("$stage"/*.exe "$stage"/plugins/*/*.dll)
while [ ${#pending[@]} -gt 0 ]; do
  file=${pending[0]}
  pending=("${pending[@]:1}")
  for dll in $(x86_64-w64-mingw32-objdump -p "$file" | awk '/DLL Name:/ { print $3 }'); do
    [ -e "$stage/$dll" ] && continue
    for folder in "${dll_folders[@]}"; do
      if [ -f "$folder/$dll" ]; then
        cp "$folder/$dll" "$stage/"
        pending+=("$stage/$dll")
        break
      fi
    done  # not found: a DLL of Windows itself
  done
done
# Symbols are of no use to a user and make up most of the runtime DLLs.
x86_64-w64-mingw32-strip --strip-unneeded "$stage"/*.exe "$stage"/*.dll "$stage"/plugins/*/*.dll
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage/translations/"
printf '[Paths]\nPrefix = .\nPlugins = plugins\nTranslations = translations\n' >"$stage/qt.conf"
# Texts for Windows users, in UTF-8 with a byte-order mark and CRLF line
# ends, so that Notepad shows them right whatever the system's code page.
windows_text() {  # source target
  { printf '\xEF\xBB\xBF'; sed 's/$/\r/' "$1"; } >"$2"
}
windows_text "$hc_root/packaging/windows/resource-js-README.txt" "$stage/resource/js/README.txt"
windows_text "$hc_root/packaging/windows/README-zip.txt" "$stage/README.txt"
zip=$out/html-convertor-windows-x64.zip
rm -f "$zip"
(cd "$out" && zip -qr "$zip" html-convertor)
echo "build-windows-wizard: made $zip ($(du -h "$zip" | cut -f1))" >&2

if [ "$screenshot" -eq 1 ]; then
  # The zip as a user gets it, in a Wine prefix of its own, on a virtual display.
  check=$out/check
  rm -rf "$check" && mkdir -p "$check"
  (cd "$check" && unzip -q "$zip")
  export WINEPREFIX=$hc_cache/wine-wizard WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    wineboot --init >/dev/null 2>&1 || true
    (cd "$1/html-convertor" && wine explorer /desktop=hc,1000x740 html-convertor.exe >/dev/null 2>&1 &)
    sleep "${HC_WIZARD_WAIT:-25}"
    import -window root "$2"
    wineserver -k' check "$check" "$out/welcome.png"
  echo "build-windows-wizard: the wizard under Wine: $out/welcome.png" >&2
fi
