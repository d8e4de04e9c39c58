#!/usr/bin/env bash
# Installs what is missing, checks the formatting and that the portable core includes no toolkit or
# platform header, then builds and runs the whole suite: the release build, its Debian packages and
# its install into a home folder, AddressSanitizer with UBSan, ThreadSanitizer on the tests labelled
# "threads", a plain release build as a packager makes it, the fuzz targets for a bounded time
# each, and the Windows build, cross-compiled with mingw-w64 and tested under Wine.
# The builds are made in a lane of their own while this one tests those that are ready. It stops
# at the first failure and says where. QUORVEL_FUZZ_SECONDS sets each fuzz target's time.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

started=$SECONDS
passed_total=0
logs=$(mktemp -d)
# The fuzz targets' corpora and files, on tmpfs where there is one: the account file's target
# syncs a file to the disk with every input.
fuzz_scratch=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$logs" "$fuzz_scratch"' EXIT

fail() {
    echo
    end_stage
    echo "test.sh: FAILED: $*" >&2
    exit 1
}

# Each stage says when it starts and, at its end, how long it took; stage_times keeps the list for
# the closing summary, so that a slow stage shows without reading the whole log.
stage_name=""
stage_started=$SECONDS
stage_times=()
end_stage() {
    [[ -n "$stage_name" ]] || return 0
    local took=$((SECONDS - stage_started))
    echo "---- $stage_name: $took s"
    stage_times+=("$(printf '%5d s  %s' "$took" "$stage_name")")
    stage_name=""
}
stage() {
    end_stage
    echo
    echo "==== $* ($((SECONDS - started)) s)"
    stage_name=$*
    stage_started=$SECONDS
}

# Runs one ctest preset (through the command in $runner, if any), keeps its closing lines, and adds
# its count of passed tests to the total. A preset that finds no test fails by itself
# (noTestsAction in CMakePresets.json).
runner=()
run_ctest() {
    local preset=$1
    shift
    local log="$logs/ctest-$preset.log"
    # A bound per test keeps one that hangs from eating the whole time of a CI run.
    if ! "${runner[@]}" ctest --preset "$preset" --timeout 300 "$@" 2>&1 | tee "$log"; then
        fail "ctest --preset $preset: tests failed (see the list above)"
    fi
    local summary
    summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
    [[ -n "$summary" ]] || fail "ctest --preset $preset printed no summary"
    local failed=${summary#*passed, }
    failed=${failed%% *}
    local total=${summary##* out of }
    passed_total=$((passed_total + total - failed))
    summaries+=("$preset: $summary")
}
summaries=()

# Runs one fuzz target for a bounded time from a copy of its seed corpus, so that nothing is written
# into the repository. A crash, a sanitizer's report, a broken property, an input that takes over
# 10 s or a run over 2 GB fails the stage; the input that did it is kept in build/fuzz/findings/.
# It runs beside another target, so it reports by its exit code and leaves its summary in a file.
fuzz_seconds=${QUORVEL_FUZZ_SECONDS:-45}
run_fuzz_target() {
    local target=$1
    local scratch="$fuzz_scratch/$target"
    local log="$logs/fuzz-$target.log"
    mkdir -p "$scratch/corpus" build/fuzz/findings
    cp fuzz/corpus/"$target"/* "$scratch/corpus/"
    if ! TMPDIR="$scratch" "build/fuzz/fuzz/$target" -max_total_time="$fuzz_seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$PWD/build/fuzz/findings/$target-" \
        "$scratch/corpus" >"$log" 2>&1; then
        tail -60 "$log"
        return 1
    fi
    local executions
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    if [[ -z "$executions" || "$executions" -eq 0 ]]; then
        echo "fuzz target $target ran no input"
        return 1
    fi
    echo "$target: $executions inputs in $fuzz_seconds s" >"$fuzz_scratch/$target.summary"
    echo "$target: $executions inputs in $fuzz_seconds s, no fault"
}

stage "dependencies"
bash scripts/install-deps.sh test || fail "installing the dependencies"

stage "formatting"
mapfile -t sources < <(find src tests bench tools fuzz -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
clang-format --dry-run -Werror "${sources[@]}" ||
    fail "clang-format: the files above differ from .clang-format (fix with clang-format -i)"
echo "${#sources[@]} files formatted as .clang-format asks"

stage "portable core's includes"
bash scripts/check-core-headers.sh ||
    fail "the portable core includes a toolkit's or platform's header (listed above)"

# The builds, one after the other on both cores, in a lane of their own (scripts/build-presets.sh),
# while this lane tests each build as soon as it is ready: most tests wait on processes, displays
# and sockets more than they compute, so the two lanes share the cores well. The order puts the
# longest test stages (the Windows build's, run one at a time) early.
builds=$logs/builds
mkdir -p "$builds"
setsid bash scripts/build-presets.sh "$builds" default windows asan tsan fuzz release &
builder=$!
# The lane may have ended already: a kill that finds no process must not turn a passed run into
# a failed one (set -e holds in the trap too).
trap 'kill -- -"$builder" 2>/dev/null || true; rm -rf "$logs" "$fuzz_scratch"' EXIT

# Waits until the build lane has made NAME; stops the run when it could not.
wait_for_build() {
    local name=$1
    stage "$name: build (in the build lane)"
    while [[ ! -e "$builds/$name.built" ]]; do
        if [[ -e "$builds/$name.failed" ]]; then
            cat "$builds/$name.failed"
            fail "the $name build (its whole log: $builds/$name.log)"
        fi
        if ! kill -0 "$builder" 2>/dev/null && [[ ! -e "$builds/$name.built" ]] &&
            [[ ! -e "$builds/$name.failed" ]]; then
            fail "the build lane ended before the $name build was made"
        fi
        sleep 2
    done
    echo "built in $(cat "$builds/$name.built") s"
    summaries+=("build: $name in $(cat "$builds/$name.built") s")
}

wait_for_build default
stage "default: tests"
run_ctest default -j2
# The Debian packages of the release build, installed and run as a user's system runs them.
stage "package: make, check, install, run and remove the Debian packages"
bash scripts/package-check.sh build/default || fail "the Debian packages (see above)"
summaries+=("package: both Debian packages pass lintian, install and pass their checks")
stage "install: cmake --install into a home folder's .local"
bash scripts/install-check.sh build/default || fail "cmake --install --prefix (see above)"
summaries+=("install: cmake --install --prefix ~/.local installs units the user finds")

# The Windows build, cross-compiled, and its tests under Wine on a display of their own.
wait_for_build windows
stage "windows: tests under Wine"
runner=(bash scripts/wine-session.sh)
# One at a time: the tests share one display, its cursor and its foreground window.
run_ctest windows
runner=()

for preset in asan tsan; do
    wait_for_build "$preset"
    stage "$preset: tests"
    run_ctest "$preset" -j2
done

# The parsers under coverage-guided fuzzing, each for a bounded time, two at a time.
wait_for_build fuzz
stage "fuzz: each target for $fuzz_seconds s"
fuzz_targets=(url_fuzz account_file_fuzz verdict_fuzz state_file_fuzz)
for ((i = 0; i < ${#fuzz_targets[@]}; i += 2)); do
    pair=("${fuzz_targets[@]:i:2}")
    pids=()
    for target in "${pair[@]}"; do
        run_fuzz_target "$target" &
        pids+=($!)
    done
    for j in "${!pids[@]}"; do
        wait "${pids[j]}" || fail "fuzz target ${pair[j]} found a fault; its input is in build/fuzz/findings/"
        summaries+=("fuzz: $(cat "$fuzz_scratch/${pair[j]}.summary")")
    done
done

# A packager's build, the last of the lane.
wait_for_build release
wait "$builder" || fail "the build lane"

end_stage
echo
echo "==== done ($((SECONDS - started)) s)"
echo "time of each stage:"
printf '%s\n' "${stage_times[@]}"
printf '%s\n' "${summaries[@]}"
echo "test.sh: all stages passed in $((SECONDS - started)) s"
echo "total: $passed_total passed, 0 failed"
