#!/usr/bin/env bash
# Builds the wizard and the batch command for Windows and packs them, with
# the Qt DLLs and plugins they need, into html-convertor-windows-x64.zip.
# Qt for Windows is cross-built once from Debian's qt6-base source package,
# with Debian's own Qt 6 as host tools, and cached (the first run takes
# about half an hour or more; later runs only build the program).
#   scripts/build-windows-wizard.sh [output folder]   (default: build-win-wizard)
set -euo pipefail
source "$(dirname "$0")/windows-env.sh"
out=$(realpath -m "${1:-$hc_root/build-win-wizard}")

"$hc_root/scripts/install-deps.sh"
"$hc_root/scripts/install-windows-deps.sh"
"$hc_root/scripts/build-windows-deps.sh"

host_qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev | sed -E 's/^([0-9.]+).*/\1/')
qt_prefix=$hc_cache/qt6-$host_qt_version
if [ ! -f "$qt_prefix/.complete" ]; then
  echo "build-windows-wizard: cross-building Qt $host_qt_version for Windows (long)" >&2
  qt_source=$(hc_debian_source qt6-base)/tree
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
