#!/usr/bin/env bash
# Runs a test on an X server of its own: Xvfb with no window manager and no compositing manager.
# The server picks a free display and tells it on a descriptor, so that runs side by side never
# meet on one display. The server ends with the test.
set -uo pipefail
folder=$(mktemp -d)
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$folder"' EXIT
mkfifo "$folder/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$folder/display" 2>"$folder/server.log" &
server=$!
read -r number <"$folder/display"
if [[ -z "$number" ]]; then
    echo "Xvfb did not start:" >&2
    cat "$folder/server.log" >&2
    exit 1
fi
DISPLAY=":$number" "$@"
