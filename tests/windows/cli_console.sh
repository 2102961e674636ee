#!/usr/bin/env bash
# The batch command for Windows (under Wine) writing to a console, which
# Wine gives a program started on a terminal: its Chinese arrives as
# characters whatever the console's code page, and the console keeps the
# code page it had (the program never switches it). Its text in a pipe or a
# file is in the console's code page (936 here), as `more` and `type` read
# it, or without a console in the ANSI code page; JSON, --utf8 and
# HTML_CONVERTOR_UTF8=1 give UTF-8.
#   cli_console.sh WINDOWS_CLI
set -euo pipefail
windows_cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$windows_cli" "$work/html-convertor-cli.exe"
cd "$work"
# script(1) puts the commands on a terminal of their own; cmd sets code
# page 936 (GBK), in which the UTF-8 bytes of the report would be garbage.
script -qec 'wine cmd /c "chcp 936 & html-convertor-cli.exe --lang zh --no-copy-support missing.htm & chcp"' \
  /dev/null </dev/null >out 2>&1 || true
tr -d '\r' <out | sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g' >console.txt
failures=0
expect() {  # description text
  if grep -qF -- "$2" console.txt; then
    echo "console: $1"
  else
    echo "FAILED: $1: no \"$2\" in what the console showed:"
    cat console.txt
    failures=$((failures + 1))
  fi
}
expect "Chinese shows right under code page 936" "总计已处理的文件: 1"
expect "a status" "失败"
[ "$(grep -c 'Active code page: 936' console.txt)" -eq 2 ] || {
  echo "FAILED: the console's code page changed:"; cat console.txt; failures=$((failures + 1)); }
echo "console: code page 936 before and after"

# A file and a pipe from a console whose code page is 936; a Chinese page
# name for the JSON report.
printf '<html></html>' >"$(printf '\xe9\xa1\xb5\xe9\x9d\xa2.htm')"  # "页面.htm"
help_zh=$(printf '\xcf\xd4\xca\xbe\xb4\xcb\xb0\xef\xd6\xfa')  # "显示此帮助" in GBK
help_utf8="显示此帮助"
script -qec 'wine cmd /c "chcp 936 >nul & html-convertor-cli.exe --lang zh --help > file.txt & html-convertor-cli.exe --lang zh --utf8 --help > utf8.txt & html-convertor-cli.exe --json --dry-run --no-copy-support . > report.json"' \
  /dev/null </dev/null >/dev/null 2>&1 || true
HTML_CONVERTOR_UTF8=1 script -qec 'wine cmd /c "chcp 936 >nul & html-convertor-cli.exe --lang zh --help > env.txt"' \
  /dev/null </dev/null >/dev/null 2>&1 || true
# The console Wine makes for a Chinese locale has code page 936 too.
LANG=zh_CN.UTF-8 script -qec 'wine cmd /c chcp >chcp.txt; wine html-convertor-cli.exe --lang zh --help | cat >piped.txt' \
  /dev/null </dev/null >/dev/null 2>&1 || true
# No console at all: the ANSI code page, which LANG gives Wine.
LANG=zh_CN.UTF-8 wine html-convertor-cli.exe --lang zh --help </dev/null 2>/dev/null >noconsole.txt || true
holds() {  # description file bytes
  if [ -f "$2" ] && grep -qF -- "$3" "$2"; then
    echo "console: $1"
  else
    echo "FAILED: $1: $2 does not hold the expected bytes:"
    head -c 300 "$2" 2>/dev/null | od -c | head -8
    failures=$((failures + 1))
  fi
}
holds "a file from a 936 console gets GBK" file.txt "$help_zh"
if grep -q 936 chcp.txt; then
  holds "a pipe from a 936 console gets GBK" piped.txt "$help_zh"
else
  echo "console: the pipe's case skips: Wine gave this locale's console code page $(tr -d '\r' <chcp.txt)"
fi
holds "--utf8 gives UTF-8" utf8.txt "$help_utf8"
holds "HTML_CONVERTOR_UTF8=1 gives UTF-8" env.txt "$help_utf8"
holds "JSON is UTF-8 whatever the code page" report.json "页面.htm"
holds "without a console: the ANSI code page (936)" noconsole.txt "$help_zh"
[ "$failures" -eq 0 ]
