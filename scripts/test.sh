#!/usr/bin/env bash
# Installs what the tests need, checks the format of the sources, builds with warnings as errors,
# and runs every stage: a plain build, a build under AddressSanitizer and UndefinedBehaviorSanitizer,
# the fuzz targets for a bounded time. A stage that fails does not stop the others; the closing line
# counts everything, and the exit code is non-zero when anything failed. Test and fuzz runs get a
# temporary folder of their own that must be empty afterwards (scripts/stages.sh).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${TILLVANE_JOBS:-$(nproc)}
fuzz_seconds=${TILLVANE_FUZZ_SECONDS:-60}
source "$top/scripts/stages.sh"

run_stage "install the test packages" "$top/scripts/install-deps.sh" --tests

# Every tracked source as clang-format lays it out (the project's .clang-format).
format_check()
{
    git -C "$top" ls-files -z -- '*.cpp' '*.h' | (cd "$top" && xargs -0 clang-format --dry-run --Werror)
}
run_stage "format check" format_check

# configure_and_build FOLDER CMAKE-OPTIONS...
configure_and_build()
{
    local folder=$1
    shift
    cmake -S "$top" -B "$folder" -G Ninja -DTILLVANE_WERROR=ON "$@" && cmake --build "$folder" -j "$jobs"
}

if run_stage "plain build" configure_and_build "$top/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo; then
    run_tests "plain tests" ctest --test-dir "$top/build-test" -j "$jobs" --output-on-failure
fi

if run_stage "sanitizer build" configure_and_build "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DTILLVANE_SANITIZE=ON; then
    ASAN_OPTIONS=detect_leaks=1 run_tests "sanitizer tests" \
        ctest --test-dir "$top/build-asan" -j "$jobs" --output-on-failure
fi

fuzz_target()
{
    local name=$1 corpus status
    cmake --build "$top/build-fuzz" -j "$jobs" --target "$name" || return 1
    corpus=$(mktemp -d)
    [[ -d "$top/tests/fuzz/corpus/$name" ]] && cp -r "$top/tests/fuzz/corpus/$name"/. "$corpus"/
    "$top/build-fuzz/tests/$name" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 "$corpus"
    status=$?
    rm -rf "$corpus"
    return $status
}

if compgen -G "$top/tests/fuzz/*.cpp" >/dev/null &&
    CC=clang CXX=clang++ run_stage "fuzz build" cmake -S "$top" -B "$top/build-fuzz" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILLVANE_FUZZ=ON -DTILLVANE_TESTS=ON -DTILLVANE_SANITIZE=ON \
        -DTILLVANE_WERROR=ON; then
    for src in "$top"/tests/fuzz/*.cpp; do
        name=$(basename "$src" .cpp)
        run_isolated_stage "fuzzing $name, $fuzz_seconds s" fuzz_target "$name"
    done
fi

stages_finish
