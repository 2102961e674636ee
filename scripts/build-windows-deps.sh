#!/usr/bin/env bash
# Builds the libraries the Windows build links, once, into a cache:
# PCRE2 from Debian's source package and GoogleTest from Debian's
# /usr/src/googletest, both static, for x86_64 Windows; the header-only
# CLI11 and nlohmann-json of Debian copied beside them, and Debian's xxHash
# headers, used inline. Prints nothing more when they are there already.
set -euo pipefail
source "$(dirname "$0")/windows-env.sh"

prefix=$hc_cache/prefix
export HC_WINDOWS_PREFIX=$prefix
mkdir -p "$prefix"

build_cmake_project() {  # name source-folder stamp-value cmake-args...
  local name=$1 source=$2 stamp=$3
  shift 3
  if [ "$(cat "$prefix/.$name.stamp" 2>/dev/null)" = "$stamp" ]; then return 0; fi
  echo "build-windows-deps: building $name for Windows" >&2
  local build=$hc_cache/build-$name
  rm -rf "$build"
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$hc_toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$build.log" 2>&1 ||
    { tail -30 "$build.log" >&2; exit 1; }
  cmake --build "$build" -j "$hc_jobs" >>"$build.log" 2>&1 || { tail -30 "$build.log" >&2; exit 1; }
  cmake --install "$build" >>"$build.log" 2>&1
  rm -rf "$build"
  echo "$stamp" >"$prefix/.$name.stamp"
}

if [ "$(cat "$prefix/.pcre2.stamp" 2>/dev/null)" != "pcre2-debian" ]; then
  pcre2_source=$(hc_debian_source pcre2)/tree
  build_cmake_project pcre2 "$pcre2_source" "pcre2-debian" \
    -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF \
    -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SUPPORT_JIT=ON \
    -DPCRE2_STATIC_PIC=ON -DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=ON -DCMAKE_DISABLE_FIND_PACKAGE_BZip2=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_Readline=ON -DCMAKE_DISABLE_FIND_PACKAGE_Editline=ON
  # A static-only install: users of the .pc file must not expect a DLL.
  sed -i -E '/^Cflags:/ { /PCRE2_STATIC/! s/$/ -DPCRE2_STATIC/ }' "$prefix/lib/pkgconfig/libpcre2-8.pc"
fi

gtest_version=$(dpkg-query -W -f='${Version}' googletest)
build_cmake_project googletest /usr/src/googletest "googletest-$gtest_version" \
  -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON

# Header-only libraries: their headers and CMake files, copied so that the
# cross build finds them without seeing the rest of /usr.
for package in libcli11-dev nlohmann-json3-dev; do
  version=$(dpkg-query -W -f='${Version}' "$package")
  [ "$(cat "$prefix/.$package.stamp" 2>/dev/null)" = "$version" ] && continue
  dpkg -L "$package" | grep -E '^/usr/(include|share/cmake)/.+' | while read -r file; do
    [ -f "$file" ] || continue
    mkdir -p "$prefix/$(dirname "${file#/usr/}")"
    cp "$file" "$prefix/${file#/usr/}"
  done
  echo "$version" >"$prefix/.$package.stamp"
done

# xxHash compiles inline from its own header: no library to build, only the
# headers and a pkg-config file that says so.
version=$(dpkg-query -W -f='${Version}' libxxhash-dev)
if [ "$(cat "$prefix/.libxxhash-dev.stamp" 2>/dev/null)" != "$version" ]; then
  mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
  dpkg -L libxxhash-dev | grep -E '^/usr/include/[^/]+\.h$' | while read -r file; do
    cp "$file" "$prefix/include/"
  done
  cat >"$prefix/lib/pkgconfig/libxxhash.pc" <<PC
prefix=$prefix
includedir=\${prefix}/include

Name: libxxhash
Description: xxHash, compiled inline from its header
Version: ${version%%-*}
Cflags: -I\${includedir} -DXXH_INLINE_ALL
PC
  echo "$version" >"$prefix/.libxxhash-dev.stamp"
fi

# Duktape, the JavaScript parser the engine checks converted scripts with:
# Debian's source package ships the one-file build (src/duktape.c), compiled
# here into a static library with a pkg-config file of its own.
if [ "$(cat "$prefix/.duktape.stamp" 2>/dev/null)" != "duktape-debian" ]; then
  echo "build-windows-deps: building duktape for Windows" >&2
  duktape_source=$(hc_debian_source duktape)/tree/src
  duktape_build=$hc_cache/build-duktape
  rm -rf "$duktape_build" && mkdir -p "$duktape_build" "$prefix/include" "$prefix/lib/pkgconfig"
  x86_64-w64-mingw32-gcc-posix -O2 -std=c99 -c "$duktape_source/duktape.c" -o "$duktape_build/duktape.o" \
    >"$duktape_build.log" 2>&1 || { tail -30 "$duktape_build.log" >&2; exit 1; }
  x86_64-w64-mingw32-ar rcs "$prefix/lib/libduktape.a" "$duktape_build/duktape.o"
  cp "$duktape_source/duktape.h" "$duktape_source/duk_config.h" "$prefix/include/"
  duktape_version=$(sed -n 's/^#define DUK_VERSION *\([0-9]*\)L.*/\1/p' "$duktape_source/duktape.h")
  cat >"$prefix/lib/pkgconfig/duktape.pc" <<PC
prefix=$prefix
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: duktape
Description: Embeddable JavaScript engine (static, from Debian's source)
Version: $((duktape_version / 10000)).$((duktape_version / 100 % 100)).$((duktape_version % 100))
Cflags: -I\${includedir}
Libs: -L\${libdir} -lduktape
PC
  rm -rf "$duktape_build"
  echo "duktape-debian" >"$prefix/.duktape.stamp"
fi
