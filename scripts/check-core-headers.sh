#!/usr/bin/env bash
# Keeps the portable core portable: every file under src/ outside a linux/ or windows/ folder may
# include only the C++ standard library and the core's own headers. A toolkit's, HTTP library's or
# operating system's header (<QString>, <curl/curl.h>, <windows.h>, <unistd.h>, <sys/stat.h>...)
# or a platform folder's header there is printed with its file and line, and the check fails.
#   check-core-headers.sh [SOURCE_ROOT]     (the repository's src/ by default)
set -euo pipefail
root=${1:-"$(dirname "${BASH_SOURCE[0]}")/../src"}

# The C++20 standard library's headers, the C ones by their <cname> names included.
standard_headers=" algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv
cfloat charconv chrono cinttypes climits clocale cmath codecvt compare complex concepts
condition_variable coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime
cuchar cwchar cwctype deque exception execution filesystem format forward_list fstream functional
future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map
memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept stop_token
streambuf string string_view syncstream system_error thread tuple type_traits typeindex typeinfo
unordered_map unordered_set utility valarray variant vector version "
standard_headers=${standard_headers//$'\n'/ }

# Prints the reason when the include line's header is not allowed in the core, nothing otherwise.
refusal() {
    local file=$1 line=$2
    local target
    if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]*)\> ]]; then
        target=${BASH_REMATCH[1]}
        [[ $standard_headers == *" $target "* ]] || echo "not a C++ standard header"
    elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]]; then
        target=${BASH_REMATCH[1]}
        if [[ /$target/ == */linux/* || /$target/ == */windows/* ]]; then
            echo "a platform folder's header"
        elif [[ ! -f $root/$target && ! -f $(dirname "$file")/$target ]]; then
            echo "not one of the core's own headers"
        fi
    else
        echo "an include the check cannot read"
    fi
}

offences=0
while IFS= read -r file; do
    while IFS=: read -r number line; do
        reason=$(refusal "$file" "$line")
        if [[ -n $reason ]]; then
            echo "$file:$number: $line    <- $reason"
            offences=$((offences + 1))
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find "$root" -type f \( -name '*.h' -o -name '*.cpp' \) -not -path '*/linux/*' \
    -not -path '*/windows/*' | sort)

if ((offences > 0)); then
    echo "check-core-headers: $offences include(s) above tie the portable core to a platform;" \
        "move that code into a linux/ or windows/ folder behind a declared function" >&2
    exit 1
fi
echo "check-core-headers: the portable core includes only the standard library and itself"
