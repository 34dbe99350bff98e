# Stage bookkeeping for scripts/test.sh, sourced. Every stage runs whatever happened before it;
# `stages_finish` prints the failed stages and one closing line, and fails when anything did.
# A test run adds its ctest counts; any other stage that fails (a build, a fuzz finding, the
# format check), or a test run that gives no counts, adds one failure.
#
# Test runs and fuzz runs get a temporary folder of their own (TMPDIR): whatever is left in it
# when they end was left by a test, and fails the stage. Their tests note each skip in a log of
# the run (TILLVANE_SKIP_LOG, tests/support/testSkips.h): a skip that the platform makes
# unavoidable ("[platform]") is counted; one for something missing ("[missing]") fails its test
# under ctest's rules (tests/testRules.cmake), and fails the run should those rules not have.

stages_passed=0
stages_failed=0
stages_skipped=0
stages_failed_names=()

stage_failed()
{
    stages_failed=$((stages_failed + 1))
    stages_failed_names+=("$1")
}

# run_stage NAME COMMAND...: true when the command succeeded.
run_stage()
{
    local name=$1
    shift
    echo "== $name"
    if "$@"; then
        return 0
    fi
    stage_failed "$name"
    return 1
}

# temporary_folder_clean NAME FOLDER: true when the stage left its temporary folder empty; else
# lists what is there and fails the stage. The folder goes in either case (rm removes names by
# their bytes, whatever their encoding; a mount left there is not entered).
temporary_folder_clean()
{
    local name=$1 folder=$2 left count
    left=$(find "$folder" -mindepth 1 -printf '%P\n')
    rm -rf --one-file-system "$folder"
    [[ -z "$left" ]] && return 0
    count=$(wc -l <<<"$left")
    head -n 20 <<<"$left" | sed 's/^/left in the temporary folder: /'
    [[ $count -gt 20 ]] && echo "left in the temporary folder: ... $((count - 20)) more"
    stage_failed "$name (left files in its temporary folder)"
    return 1
}

# run_isolated_stage NAME COMMAND...: run_stage with a temporary folder of its own.
run_isolated_stage()
{
    local name=$1 folder status=0
    shift
    echo "== $name"
    folder=$(mktemp -d)
    TMPDIR=$folder "$@" || status=$?
    [[ $status -ne 0 ]] && stage_failed "$name"
    temporary_folder_clean "$name" "$folder" && [[ $status -eq 0 ]]
}

# run_tests NAME COMMAND...: runs a ctest command with a temporary folder and a skip log of its
# own, and adds its counts.
run_tests()
{
    local name=$1
    shift
    echo "== $name"
    local log skips folder
    log=$(mktemp)
    skips=$(mktemp)
    folder=$(mktemp -d)
    TMPDIR=$folder TILLVANE_SKIP_LOG=$skips "$@" 2>&1 | tee "$log"
    local status=${PIPESTATUS[0]}
    # ctest closes with "N% tests passed, F tests failed out of T".
    local counts
    counts=$(awk '/tests failed out of/ { f = $4; t = $NF } END { if (t != "") print t - f, f }' "$log")
    rm -f "$log"
    local inherent missing
    sed 's/^/skipped: /' "$skips"
    inherent=$(grep -c -F '[platform] ' "$skips")
    missing=$(grep -c -F '[missing] ' "$skips")
    rm -f "$skips"
    stages_skipped=$((stages_skipped + inherent))
    local clean=0
    temporary_folder_clean "$name" "$folder" || clean=1
    if [[ -z "$counts" ]]; then
        stage_failed "$name (no test counts)"
        return 1
    fi
    local passed failed
    read -r passed failed <<<"$counts"
    stages_passed=$((stages_passed + passed))
    stages_failed=$((stages_failed + failed))
    if [[ $failed -gt 0 ]]; then
        stages_failed_names+=("$name ($failed failed)")
    elif [[ $missing -gt 0 ]]; then
        stage_failed "$name (skipped for something missing)"
    elif [[ $status -ne 0 ]]; then
        stage_failed "$name (exit code $status)"
    fi
    [[ $status -eq 0 && $failed -eq 0 && $missing -eq 0 && $clean -eq 0 ]]
}

stages_finish()
{
    local name
    for name in "${stages_failed_names[@]}"; do
        echo "failed: $name"
    done
    echo "$stages_passed passed, $stages_failed failed, $stages_skipped skipped"
    [[ $stages_failed -eq 0 ]]
}
