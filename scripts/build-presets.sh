#!/usr/bin/env bash
# Configures and builds the suite's builds one after the other, each with both cores, so that
# scripts/test.sh can test one build while the next compiles. For each build it leaves a mark in
# MARKS: NAME.built when it is ready, NAME.failed (with the tail of its log) when it is not; it
# stops at the first failure. Each build's whole log is MARKS/NAME.log.
#   build-presets.sh MARKS NAME...      NAME: a preset, or "release" for a packager's plain build
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
marks=$1
shift

# The configure and build commands of one build.
build() {
    local name=$1
    case $name in
        release)
            # A packager's build: the plain Release configuration, where warnings are not errors.
            # It must build whatever a new compiler warns about.
            cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release &&
                cmake --build build/release -j2
            ;;
        tsan)
            # ThreadSanitizer runs the tests labelled "threads": it builds their programs alone.
            cmake --preset tsan && cmake --build --preset tsan -j2 --target threaded_tests
            ;;
        *)
            cmake --preset "$name" && cmake --build --preset "$name" -j2
            ;;
    esac
}

for name in "$@"; do
    started=$SECONDS
    if ! build "$name" >"$marks/$name.log" 2>&1; then
        tail -80 "$marks/$name.log" >"$marks/$name.failed"
        exit 1
    fi
    echo "$((SECONDS - started))" >"$marks/$name.built"
done
