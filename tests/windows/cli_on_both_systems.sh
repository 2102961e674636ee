#!/usr/bin/env bash
# The batch command for Windows (under Wine) and the one for Linux, run with
# the same options on identical copies of a small site: the pages, backups
# and runtime-file copies they leave must be the same bytes, and so must
# their exit codes and reports (paths written with "/" and the program's
# folder named PROGRAM).
#   cli_on_both_systems.sh LINUX_CLI WINDOWS_CLI FIXTURES_DIR
set -euo pipefail
linux_cli=$1 windows_cli=$2 fixtures=$3/cli
work=$(mktemp -d)
# The Linux runs keep their journals with the test, not in the user's state folder.
export XDG_STATE_HOME="$work/state"
trap 'rm -rf "$work"' EXIT
export LANGUAGE=zh_CN:zh  # one language for both (Windows would follow its display language)
# Both reports as UTF-8: a Windows pipe would otherwise get the ANSI code page.
export HTML_CONVERTOR_UTF8=1

runtime_files=(vqmenu.js vqdom.js vqfilter.js vqhilight.js vqie.js vqscroll.js vqinit.js vqslip.js vqwinels.js)
for side in linux windows; do
  mkdir -p "$work/$side/resource/js"
  for name in "${runtime_files[@]}"; do printf '// %s, release 7\r\n' "$name" >"$work/$side/resource/js/$name"; done
  touch -d @1400000000.7654321 "$work/$side/resource/js/"*
done
cp "$linux_cli" "$work/linux/html-convertor-cli"
cp "$windows_cli" "$work/windows/html-convertor-cli.exe"

# A site with pages of every outcome, a read-only page, a GBK-named page and
# a page whose runtime lives in a sub-folder.
make_site() {
  local site=$1/site
  mkdir -p "$site/menu" "$site/sub/menu" "$site/js" "$site/old"
  cp "$fixtures/release5_menu.htm" "$site/index.htm"
  cp "$fixtures/release5_menu.htm" "$site/sub/页面.htm"
  cp "$fixtures/release4_same_folder.htm" "$site/old/same.HTML"
  cp "$fixtures/release6_menu.htm" "$site/six.htm"
  cp "$fixtures/release5_menu.htm" "$site/readonly.htm"
  cp "$fixtures/plain_page.htm" "$site/plain.htm"
  cp "$fixtures/older_than_40.htm" "$site/older.htm"
  cp "$fixtures/invalid_code.htm" "$site/invalid.htm"
  cp "$fixtures/release5_menu.htm" "$site/notes.txt"
  cp "$fixtures/release5_menu.htm" "$site/index.htm.bak"  # an earlier backup: the new one is index.htm[1].bak
  find "$site" -type f -exec touch -d @1500000000.1234567 {} +
  chmod a-w "$site/readonly.htm"
}

# Names, bytes, write permission and last-write time (to the 100 ns Windows
# keeps) of every file of the site.
describe_site() {
  (cd "$1/site" && find . -type f | LC_ALL=C sort | while read -r file; do
    local writable=w
    [ -w "$file" ] || writable=-
    # Root may write anything: the permission bits tell read-only there.
    [ -n "$(find "$file" -perm /222)" ] || writable=-
    local time
    time=$(stat -c %.7Y "$file")
    # A time the test did not set is the time of the run itself.
    [ "${time%%.*}" -lt 1600000000 ] || time="(time of the run)"
    printf '%s %s %s %s\n' "$file" "$(sha256sum <"$file" | cut -c1-16)" "$writable" "$time"
  done)
}

windows_folder=$(printf 'Z:%s' "$work/windows" | sed 's#/#\\#g')
normalize_report() {  # side file
  # Each run has an id of its own (its start time and process): one word for it.
  local run_id='s#[0-9]\{8\}-[0-9]\{6\}-[0-9]\{3\}-[0-9]\{1,\}#RUN#g'
  if [ "$1" = windows ]; then
    # JSON writes each backslash twice; the program's folder by its drive name.
    sed -e 's#\\\\#\\#g' -e "s#$(printf '%s' "$windows_folder" | sed 's#\\#\\\\#g')#PROGRAM#g" -e 's#\\#/#g' -e "$run_id" "$2"
  else
    sed -e "s#$work/linux#PROGRAM#g" -e "$run_id" "$2"
  fi
}

# Each case: options, then the paths given (folders are listed in the order
# the system enumerates them, so their text reports are compared sorted).
cases=(
  "--code-page 936|site"
  "--code-page 936 --no-backup --convert-read-only|site"
  "--code-page 936 --no-keep-time|site/index.htm site/sub/页面.htm site/six.htm"
  "--code-page 936 --dry-run --json|site/index.htm site/readonly.htm site/plain.htm site/older.htm site/invalid.htm site/gone.htm"
  "--code-page 936 --json --convert-read-only --jobs 1|site/readonly.htm site/old/same.HTML site/index.htm site/sub/页面.htm"
  "--code-page 936 --all-files --no-recursive --no-copy-support|site"
  "--code-page 936 --filter HTML --jobs 3|site/old site/sub"
)
failures=0
for entry in "${cases[@]}"; do
  options=${entry%%|*}
  paths=${entry#*|}
  for side in linux windows; do
    rm -rf "$work/$side/run" && mkdir "$work/$side/run"
    make_site "$work/$side/run"
    set +e
    if [ "$side" = linux ]; then
      (cd "$work/$side/run" && "$work/linux/html-convertor-cli" $options $paths >out 2>err)
    else
      (cd "$work/$side/run" && wine "$work/windows/html-convertor-cli.exe" $options $paths >out 2>err)
    fi
    echo $? >"$work/$side/run/code"
    set -e
    describe_site "$work/$side/run" >"$work/$side/run/site.txt"
    normalize_report "$side" "$work/$side/run/out" >"$work/$side/run/report"
    case $paths in
      *.htm*) ;;
      *) LC_ALL=C sort -o "$work/$side/run/report" "$work/$side/run/report" ;;
    esac
  done
  for what in code site.txt report; do
    if ! diff -u "$work/linux/run/$what" "$work/windows/run/$what" >"$work/diff"; then
      echo "FAILED: $options $paths: $what differs (Linux -, Windows +)"
      cat "$work/diff"
      failures=$((failures + 1))
    fi
  done
  if [ "$(cat "$work/linux/run/code")" = 2 ]; then
    echo "FAILED: $options $paths: usage error"; cat "$work/linux/run/err"; failures=$((failures + 1))
  fi
  echo "case: $options $paths: exit $(cat "$work/linux/run/code"), $(wc -l <"$work/linux/run/site.txt") files compared"
done
[ "$failures" -eq 0 ]
