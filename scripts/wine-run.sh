#!/usr/bin/env bash
# Runs one Windows program under Wine in the project's own prefix, as the tests need it: 64-bit,
# quiet, and in code page 936 (the Chinese ANSI code page). scripts/wine-session.sh prepares the
# prefix and the display first.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
started=$(date +%s%N)
env LC_ALL="$wine_locale" wine "$@"
status=$?
# A program that failed before it printed anything leaves its test without a word; this line says
# how it ended and how soon, so that such a failure can be told from the program's own.
if ((status != 0)); then
    elapsed=$((($(date +%s%N) - started) / 1000000))
    echo "wine-run: ${1##*/} ended with status $status after $elapsed ms" >&2
fi
exit "$status"
