# Sourced by the benchmark scripts: sets cli to the batch command named as
# the first argument, or to the one of a build beside the sources.
#   find_cli NAME-OF-SCRIPT [PATH]
find_cli() {
  local name=$1
  cli=${2:-}
  if [ -z "$cli" ]; then
    for candidate in "$here/../build/cli/html-convertor-cli" "$here/../build-c/cli/html-convertor-cli"; do
      if [ -x "$candidate" ]; then cli=$candidate; break; fi
    done
  fi
  if [ -z "$cli" ] || [ ! -x "$cli" ]; then
    echo "$name: give the path of html-convertor-cli (build it first)" >&2
    exit 2
  fi
}
