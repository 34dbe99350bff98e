#!/usr/bin/env bash
# Installs what the program needs, builds it and runs it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILLVANE_TESTS=OFF
cmake --build "$top/build" --target TillvaneUsbManager
exec "$top/build/TillvaneUsbManager" "$@"
