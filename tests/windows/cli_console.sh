#!/usr/bin/env bash
# The batch command for Windows (under Wine) writing to a console, which
# Wine gives a program started on a terminal: its Chinese arrives as
# characters whatever the console's code page, and the console keeps the
# code page it had (the program never switches it).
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
[ "$failures" -eq 0 ]
