# Sourced by the Windows scripts: where the cross-built libraries are cached
# and how a Debian source package is fetched and unpacked.
hc_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
hc_cache=${HC_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/html-convertor}/windows
hc_toolchain=$hc_root/cmake/mingw-w64-x86_64.cmake
hc_jobs=${HC_JOBS:-2}
mkdir -p "$hc_cache/src"

# Unpacks Debian's source package $1 below $hc_cache/src and prints the
# folder. Tries the versions apt knows, newest first: a suite's mirror may
# not serve every version it lists.
hc_debian_source() {
  local package=$1 version folder
  for version in $(apt-cache showsrc "$package" | awk '/^Version:/ { print $2 }' | sort -rV | uniq); do
    folder=$(ls -d "$hc_cache/src/$package-$version".unpacked 2>/dev/null || true)
    if [ -n "$folder" ] && [ -f "$folder/.complete" ]; then
      echo "$folder"
      return 0
    fi
    folder=$hc_cache/src/$package-$version.unpacked
    rm -rf "$folder" && mkdir -p "$folder"
    if (cd "$folder" && apt-get source -q "$package=$version" >"$folder.log" 2>&1); then
      # The unpacked tree is the one folder apt-get source made.
      local tree
      tree=$(find "$folder" -mindepth 1 -maxdepth 1 -type d | head -n 1)
      ln -sfn "$tree" "$folder/tree"
      touch "$folder/.complete"
      echo "$folder"
      return 0
    fi
    rm -rf "$folder"
  done
  echo "hc_debian_source: could not fetch the source of $package (is there a deb-src entry?)" >&2
  return 1
}
