#!/usr/bin/env bash
# Makes html-convertor-setup-x64.exe, the setup of the wizard and the batch
# command for 64-bit Windows, with NSIS (Debian's nsis package): a per-user
# install that needs no administrator, a Start-menu entry, an uninstaller in
# "Apps & features", silent with /S (packaging/windows/installer.nsi).
# Builds the programs first with scripts/build-windows-wizard.sh (the first
# run cross-builds Qt: half an hour or more).
#   scripts/build-windows-installer.sh [output folder]   (default: build-win-wizard)
set -euo pipefail
source "$(dirname "$0")/windows-env.sh"
out=$(realpath -m "${1:-$hc_root/build-win-wizard}")

"$hc_root/scripts/install-windows-deps.sh"
"$hc_root/scripts/build-windows-wizard.sh" "$out"

version=$(sed -n 's/^project(HtmlConvertor VERSION \([0-9.]*\).*/\1/p' "$hc_root/CMakeLists.txt")
# What the setup installs: the zip's folder, with the README of an install.
stage=$out/setup/files
rm -rf "$out/setup" && mkdir -p "$stage"
cp -a "$out/html-convertor/." "$stage/"
{ printf '\xEF\xBB\xBF'; sed 's/$/\r/' "$hc_root/packaging/windows/README-setup.txt"; } >"$stage/README.txt"

# The installer's file list and the uninstaller's: the same files, so that
# uninstalling removes exactly what was installed; folders are removed only
# when empty (deepest first), so a user's files in them stay.
files=$out/setup/files.nsh unfiles=$out/setup/unfiles.nsh
: >"$files"
: >"$unfiles"
while IFS= read -r folder; do
  rel=${folder#"$stage"}
  win=$(printf '%s' "$rel" | sed 's#/#\\#g')
  printf 'SetOutPath "$INSTDIR%s"\n' "$win" >>"$files"
  while IFS= read -r file; do
    name=$(basename "$file")
    printf 'File "%s"\n' "$file" >>"$files"
    printf 'Delete "$INSTDIR%s\\%s"\n' "$win" "$name" >>"$unfiles"
  done < <(find "$folder" -mindepth 1 -maxdepth 1 -type f | LC_ALL=C sort)
done < <(find "$stage" -type d | LC_ALL=C sort)
while IFS= read -r folder; do
  rel=${folder#"$stage"}
  [ -n "$rel" ] && printf 'RMDir "$INSTDIR%s"\n' "$(printf '%s' "$rel" | sed 's#/#\\#g')" >>"$unfiles"
done < <(find "$stage" -mindepth 1 -type d | LC_ALL=C sort -r)

setup=$out/html-convertor-setup-x64.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DFILES="$files" -DUNFILES="$unfiles" \
  -DICON="$hc_root/resources/pictures/icons/app_icon.ico" -DOUTFILE="$setup" \
  "$hc_root/packaging/windows/installer.nsi"
echo "build-windows-installer: made $setup ($(du -h "$setup" | cut -f1))" >&2
