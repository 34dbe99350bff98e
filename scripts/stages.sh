# Stage bookkeeping for scripts/test.sh, sourced. Every stage runs whatever happened before it;
# `stages_finish` prints the failed stages and one closing line, and fails when anything did.
# A test run adds its ctest counts; any other stage that fails (a build, a fuzz finding, the
# format check), or a test run that gives no counts, adds one failure.

stages_passed=0
stages_failed=0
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

# run_tests NAME COMMAND...: runs a ctest command and adds its counts.
run_tests()
{
    local name=$1
    shift
    echo "== $name"
    local log
    log=$(mktemp)
    "$@" 2>&1 | tee "$log"
    local status=${PIPESTATUS[0]}
    # ctest closes with "N% tests passed, F tests failed out of T".
    local counts
    counts=$(awk '/tests failed out of/ { f = $4; t = $NF } END { if (t != "") print t - f, f }' "$log")
    rm -f "$log"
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
    elif [[ $status -ne 0 ]]; then
        stage_failed "$name (exit code $status)"
    fi
    [[ $status -eq 0 && $failed -eq 0 ]]
}

stages_finish()
{
    local name
    for name in "${stages_failed_names[@]}"; do
        echo "failed: $name"
    done
    echo "$stages_passed passed, $stages_failed failed"
    [[ $stages_failed -eq 0 ]]
}
