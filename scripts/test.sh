#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test: a plain build, a build under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets for a bounded time.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
fuzz_seconds=${TILLVANE_FUZZ_SECONDS:-60}

"$top/scripts/install-deps.sh" --tests

echo "== plain build"
cmake -S "$top" -B "$top/build-test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$top/build-test" -j "$jobs"
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
ctest --test-dir "$top/build-test" -j "$jobs" --output-on-failure | tee -a "$summary"

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build"
cmake -S "$top" -B "$top/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTILLVANE_SANITIZE=ON
cmake --build "$top/build-asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$top/build-asan" -j "$jobs" --output-on-failure | tee -a "$summary"

if compgen -G "$top/tests/fuzz/*.cpp" >/dev/null; then
    echo "== fuzzing, ${fuzz_seconds} s a target"
    CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTILLVANE_FUZZ=ON -DTILLVANE_TESTS=ON -DTILLVANE_SANITIZE=ON
    for src in "$top"/tests/fuzz/*.cpp; do
        name=$(basename "$src" .cpp)
        cmake --build "$top/build-fuzz" -j "$jobs" --target "$name"
        corpus=$(mktemp -d)
        seeds="$top/tests/fuzz/corpus/$name"
        [[ -d "$seeds" ]] && cp -r "$seeds"/. "$corpus"/
        "$top/build-fuzz/tests/$name" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 "$corpus"
        rm -rf "$corpus"
    done
fi
# One closing line over both test runs (the fuzz stage fails the script on any finding).
awk '/tests failed out of/ { failed += $4; total += $NF } END { printf "%d passed, %d failed\n", total - failed, failed }' "$summary"
