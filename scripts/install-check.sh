#!/usr/bin/env bash
# Checks what `cmake --install BUILD --prefix <home>/.local` puts into a user's home: the program,
# its window's module, manual page, desktop entry and icons, and the systemd user units in
# share/systemd/user, where that user's manager looks for them, with a service that starts
# <home>/.local/bin/quorvel --update and passes systemd-analyze verify.
#   install-check.sh [BUILD_FOLDER]     (default build/default)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build/default}

fail() {
    echo "install-check: FAILED: $*" >&2
    exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
home=$scratch/home
prefix=$home/.local

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 || {
    cat "$scratch/install.log"
    fail "cmake --install $build --prefix $prefix"
}

# These files, nothing else: no Debian package's own files (licence, changelog, lintian override,
# README.Debian), and no system units, which a user's own prefix has no use for.
expected=(
    bin/quorvel
    lib/quorvel/quorvel-window.so
    share/applications/quorvel.desktop
    share/icons/hicolor/16x16/apps/quorvel.png
    share/icons/hicolor/32x32/apps/quorvel.png
    share/icons/hicolor/48x48/apps/quorvel.png
    share/icons/hicolor/256x256/apps/quorvel.png
    share/icons/hicolor/scalable/apps/quorvel.svg
    share/man/man1/quorvel.1.gz
    share/systemd/user/quorvel-update.service
    share/systemd/user/quorvel-update.timer
    share/systemd/user/quorvel-watch.service
)
actual=$(cd "$prefix" && find . -type f -printf '%P\n' | sort)
if [[ "$actual" != "$(printf '%s\n' "${expected[@]}" | sort)" ]]; then
    echo "$actual"
    fail "cmake --install put other files into $prefix than: ${expected[*]}"
fi
# The generated service is in the install manifest too, so that it is removed with the rest.
grep -qx "$prefix/share/systemd/user/quorvel-update.service" "$build/install_manifest.txt" ||
    fail "the service is not in $build/install_manifest.txt"

# The user manager of a user with this home searches the folder the units went into.
unit_paths=$(env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" systemd-analyze --user unit-paths)
grep -qx "$prefix/share/systemd/user" <<<"$unit_paths" || {
    echo "$unit_paths"
    fail "a user manager does not search $prefix/share/systemd/user"
}

units=$prefix/share/systemd/user
grep -qx "ExecStart=$prefix/bin/quorvel --update" "$units/quorvel-update.service" ||
    fail "the service does not start $prefix/bin/quorvel --update: $(grep ExecStart "$units"/*)"
grep -qx "ExecStart=$prefix/bin/quorvel --watch" "$units/quorvel-watch.service" ||
    fail "the watch does not start $prefix/bin/quorvel --watch: $(grep ExecStart "$units"/*)"
systemd-analyze verify --man=no "$units/quorvel-update.service" "$units/quorvel-update.timer" \
    "$units/quorvel-watch.service" ||
    fail "systemd-analyze verify: the units in $units are not valid"
version=$(timeout 30 "$prefix/bin/quorvel" --version) || fail "$prefix/bin/quorvel --version failed"
echo "install-check: cmake --install --prefix <home>/.local put $version and its units where a" \
    "user manager finds them, starting $prefix/bin/quorvel --update"
