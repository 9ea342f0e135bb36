#!/usr/bin/env bash
# The layering check on probe trees: a console file other than main.cpp that includes a
# service header beyond the interfaces is refused with its rule; main.cpp may include it.
set -euo pipefail
check="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/console/shell"
printf '#include "service/objects/site.h"\n' >"$tree/console/shell/probe.cpp"
if output=$(bash "$check" "$tree"); then
    echo "the probe in console/shell was accepted" >&2
    exit 1
fi
expected='console/shell/probe.cpp:1: console/shell may not include service/objects/site.h'
if ! grep -qF "$expected" <<<"$output"; then
    echo "unexpected refusal: $output" >&2
    exit 1
fi
rm "$tree/console/shell/probe.cpp"
printf '#include "service/server/in_process_server.h"\n' >"$tree/console/main.cpp"
bash "$check" "$tree"
