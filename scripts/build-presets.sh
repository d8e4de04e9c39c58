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

# What an install of the Linux build puts in place (cmake/install.cmake).
installed_targets=(quorvel_installed quorvel_window quorvel_icons quorvel_compressed_docs)

# Fails when a compile command of the build in $1 makes warnings errors, or none is listed.
plain_build_keeps_warnings() {
    local commands=$1/compile_commands.json
    if [[ ! -s "$commands" ]]; then
        echo "no compile commands listed in $commands"
        return 1
    fi
    if grep -q -e '-Werror' "$commands"; then
        echo "the plain build makes warnings errors:"
        grep -m 3 -e '-Werror' "$commands"
        return 1
    fi
    echo "the plain build compiles without -Werror"
}

# The configure and build commands of one build.
build() {
    local name=$1
    case $name in
        release)
            # A packager's build: the plain Release configuration, where warnings are not errors,
            # so that it builds whatever a new compiler warns about. Every file is compiled with
            # the same compiler and warnings as errors in the default build; what this one adds is
            # its own configuration, checked here, and what a package installs, built here.
            cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release &&
                plain_build_keeps_warnings build/release &&
                cmake --build build/release -j2 --target "${installed_targets[@]}"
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
