#!/usr/bin/env bash
# Installs the Debian packages of the Windows side: the mingw-w64 cross
# compiler, Wine to run the Windows tests, and what fetching Debian source
# packages needs (a deb-src entry beside each Debian deb entry, dpkg-dev).
# Idempotent: nothing is fetched or written when everything is there.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix
  wine wine64
  dpkg-dev
  cmake ninja-build pkg-config googletest libcli11-dev nlohmann-json3-dev libxxhash-dev
  xvfb xauth zip
  nsis xdotool xclip  # the installer; driving the installed wizard under Wine, reading its clipboard
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(sudo)
  else
    need_root=1
  fi
fi

# apt-get source needs deb-src entries; make them from the machine's own
# Debian deb entries, so that the same mirror serves the sources.
have_deb_src() {
  grep -rqsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}
added_src=0
if ! have_deb_src; then
  [ -n "${need_root:-}" ] && { echo "install-windows-deps: no deb-src entry and no way to become root" >&2; exit 1; }
  src_list=/etc/apt/sources.list.d/html-convertor-src.sources
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    # Each stanza whose Types holds "deb" gets a twin with "deb-src"; only
    # stanzas signed with Debian's own key are taken.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /debian-archive-keyring/ && /Types:[^\n]*deb/ {
           sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list | grep -i debian |
      sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' >"$tmp.list" || true
    [ -s "$tmp.list" ] && "${sudo_cmd[@]}" install -m 644 "$tmp.list" /etc/apt/sources.list.d/html-convertor-src.list
    rm -f "$tmp.list"
  fi
  [ -s "$tmp" ] && "${sudo_cmd[@]}" install -m 644 "$tmp" "$src_list"
  rm -f "$tmp"
  have_deb_src || { echo "install-windows-deps: found no Debian entry to make a deb-src entry from" >&2; exit 1; }
  added_src=1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && [ "$added_src" -eq 0 ] && exit 0
if [ -n "${need_root:-}" ]; then
  echo "install-windows-deps: missing ${missing[*]} and this shell is not root (and has no sudo)" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-windows-deps: installing ${missing[*]}" >&2
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
