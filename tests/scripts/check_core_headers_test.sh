#!/usr/bin/env bash
# The core's header check against copies of src/: it passes on the tree as it is, and fails, naming
# the file and line, on each kind of include that would tie the core to a platform.
set -euo pipefail
repository=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
check="$repository/scripts/check-core-headers.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
expect() {
    local what=$1 expected_status=$2 tree=$3 expected_text=$4
    local output status=0
    output=$(bash "$check" "$tree" 2>&1) || status=$?
    if [[ $status -ne $expected_status || $output != *"$expected_text"* ]]; then
        echo "FAIL: $what: status $status, output:"
        echo "$output"
        failures=$((failures + 1))
    else
        echo "ok: $what"
    fi
}

expect "the tree as it is" 0 "$repository/src" "includes only the standard library"

# Each planted line goes into a fresh copy of the tree, in a portable file or a platform folder's.
plant() {
    local what=$1 file=$2 line=$3 expected_status=$4 expected_text=$5
    rm -rf "$scratch/src"
    cp -r "$repository/src" "$scratch/src"
    printf '%s\n' "$line" >>"$scratch/src/$file"
    expect "$what" "$expected_status" "$scratch/src" "$expected_text"
}
plant "Qt in the account file" accounts/account_file.cpp '#include <QString>' 1 \
    "accounts/account_file.cpp:"
plant "libcurl in the update run" ddns/update_run.cpp '#include <curl/curl.h>' 1 "<curl/curl.h>"
plant "windows.h in a core header" platform/text.h '  #  include <windows.h>' 1 "<windows.h>"
plant "wininet.h in the program" app/program.cpp '#include <wininet.h>' 1 "<wininet.h>"
plant "unistd.h in the commands" ui/editing_commands.cpp '#include <unistd.h>' 1 "<unistd.h>"
plant "sys/stat.h in the URL splitter" platform/url.cpp '#include <sys/stat.h>' 1 "<sys/stat.h>"
plant "pthread.h in a core header" platform/threads.h '#include <pthread.h>' 1 "<pthread.h>"
plant "a platform folder's header" ddns/public_address.cpp '#include "platform/linux/gbk.h"' 1 \
    "platform folder"
plant "a header from outside the core" app/program.cpp '#include "curl/curl.h"' 1 \
    "not one of the core's own headers"
plant "Qt inside a linux folder" platform/linux/gbk.cpp '#include <QString>' 0 \
    "includes only the standard library"
plant "windows.h inside a windows folder" ui/windows/main_window.cpp '#include <windows.h>' 0 \
    "includes only the standard library"
plant "another standard header" ddns/update_run.cpp '#include <chrono>' 0 \
    "includes only the standard library"

if ((failures > 0)); then
    echo "$failures case(s) failed"
    exit 1
fi
