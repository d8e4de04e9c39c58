#!/usr/bin/env bash
# Makes the Debian package of a built tree and checks it as a user's system meets it: only the
# program, its desktop entry, its icons and its systemd units are in it; its dependencies are
# Debian's own; once installed, the desktop entry is valid, the units verify, and the installed
# copy answers --version and updates an account against the loopback test provider.
#   package-check.sh [BUILD_FOLDER]     (default build/default, built with its tests)
# The package goes into a throw-away folder with dpkg -x. Only in CI (CI=true) and as root is it
# installed into the system with dpkg -i, and removed again with dpkg -r.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build/default}

fail() {
    echo "package-check: FAILED: $*" >&2
    exit 1
}

scratch=$(mktemp -d)
installed_into_system=0
cleanup() {
    if ((installed_into_system)); then
        dpkg -r quorvel >/dev/null || echo "package-check: dpkg -r quorvel failed" >&2
    fi
    chmod -R u+w "$scratch" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# cpack writes its own work folder inside the build folder.
(cd "$build" && cpack -G DEB -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1) || {
    cat "$scratch/cpack.log"
    fail "cpack -G DEB in $build"
}
package=$(find "$scratch/cpack" -maxdepth 1 -name 'quorvel_*.deb' | head -1)
[[ -n "$package" ]] || fail "cpack made no quorvel_*.deb"
echo "package: $(basename "$package")"

# What is in it: these files and the folders above them, nothing else.
expected_files=(
    ./usr/bin/quorvel
    ./usr/lib/quorvel/quorvel-window.so
    ./usr/lib/systemd/user/quorvel-update.service
    ./usr/lib/systemd/user/quorvel-update.timer
    ./usr/share/applications/quorvel.desktop
    ./usr/share/icons/hicolor/16x16/apps/quorvel.png
    ./usr/share/icons/hicolor/32x32/apps/quorvel.png
    ./usr/share/icons/hicolor/48x48/apps/quorvel.png
)
actual_files=$(dpkg-deb --fsys-tarfile "$package" | tar -t | grep -v '/$' | sort)
if [[ "$actual_files" != "$(printf '%s\n' "${expected_files[@]}" | sort)" ]]; then
    echo "$actual_files"
    fail "the package holds other files than the program, its window, desktop entry, icons and units"
fi

depends=$(dpkg-deb -f "$package" Depends)
echo "depends: $depends"
for library in libqt6widgets6 libcurl4; do
    grep -Eq "(^|, )$library( |,|$)" <<<"$depends" || fail "the package does not depend on $library"
done
for field in Maintainer Description Section; do
    [[ -n "$(dpkg-deb -f "$package" "$field")" ]] || fail "the package has no $field"
done

# Installing it.
root=$scratch/root
if [[ "${CI:-}" == true && $EUID -eq 0 ]] && ! dpkg -s quorvel >/dev/null 2>&1; then
    dpkg -i "$package" >"$scratch/dpkg.log" 2>&1 || {
        cat "$scratch/dpkg.log"
        installed_into_system=1
        fail "dpkg -i $package"
    }
    installed_into_system=1
    root=""
    echo "installed with dpkg -i"
else
    dpkg -x "$package" "$root"
    # As a system folder is, the installed program's folder is not the program's to write.
    chmod 0555 "$root/usr/bin"
    echo "unpacked with dpkg -x into a temporary folder"
fi
program=$root/usr/bin/quorvel

desktop-file-validate "$root/usr/share/applications/quorvel.desktop" ||
    fail "desktop-file-validate: the desktop entry is not valid"
for size in 16 32 48; do
    icon=$root/usr/share/icons/hicolor/${size}x$size/apps/quorvel.png
    # A PNG file: its signature, then the header chunk with the width and height, big-endian.
    header=$(od -An -tx1 -N24 "$icon" | tr -d ' \n')
    printf -v dimensions '%08x%08x' "$size" "$size"
    [[ $header == 89504e470d0a1a0a????????49484452$dimensions ]] ||
        fail "$icon is not a $size x $size PNG image"
done
if command -v systemd-analyze >/dev/null; then
    # The service names the program without a path, which systemd looks up in /usr/bin and the
    # like; an unpacked copy is checked with its own path in that place.
    units=$scratch/units
    mkdir "$units"
    sed "s|^ExecStart=quorvel |ExecStart=$program |" \
        "$root/usr/lib/systemd/user/quorvel-update.service" >"$units/quorvel-update.service"
    cp "$root/usr/lib/systemd/user/quorvel-update.timer" "$units/"
    systemd-analyze verify --man=no "$units/quorvel-update.service" "$units/quorvel-update.timer" ||
        fail "systemd-analyze verify: the units are not valid"
else
    echo "systemd-analyze is not installed: the units are not verified"
fi

# The installed copy, run as a scheduler runs it: no display, the user's settings in a folder of
# the check's own.
export XDG_CONFIG_HOME=$scratch/config
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
# The bound only turns a hang into a failure.
if ! version=$(cd "$scratch" && timeout 30 "$program" --version 2>/dev/null) || [[ -z "$version" ]]; then
    fail "the installed quorvel --version printed nothing"
fi
echo "quorvel --version: $version"

# The installed window: with no display its module loads, and Qt's failure to reach a display is
# the window's own fatal error, not a module that cannot be found or loaded.
status=0
(cd "$scratch" && timeout 30 "$program" >/dev/null 2>"$scratch/window.err") || status=$?
if [[ $status -ne 255 ]] || ! grep -q '载入启动窗口失败' "$scratch/window.err" ||
    grep -q 'quorvel-window.so' "$scratch/window.err"; then
    cat "$scratch/window.err"
    fail "the installed window did not load its module (exit code $status)"
fi
echo "the installed window loads its module"

mkdir -p "$XDG_CONFIG_HOME/quorvel"
printf 'ci|secret|ci.example.org|\r\n' >"$XDG_CONFIG_HOME/quorvel/peizhi.ini"
[[ -x "$build/tests/loopback_provider" ]] || fail "$build/tests/loopback_provider is not built"
coproc provider { "$build/tests/loopback_provider"; }
# Bash forgets a coprocess's variables once it ends, so they are kept.
provider_out=${provider[0]}
provider_in=${provider[1]}
# shellcheck disable=SC2154 # coproc sets provider_PID
provider_pid=$provider_PID
read -r -t 30 -u "$provider_out" address || fail "the loopback provider did not start"
status=0
output=$(cd "$scratch" && http_proxy="http://$address" no_proxy='' \
    timeout 60 "$program" --update 2>"$scratch/update.err") || status=$?
exec {provider_in}>&-
requests=$(cat <&"$provider_out")
wait "$provider_pid" || true
echo "quorvel --update printed: $output (exit code $status)"
((status == 0)) || {
    cat "$scratch/update.err"
    fail "quorvel --update ended with exit code $status"
}
grep -q 'ci.example.org' <<<"$output" || fail "quorvel --update printed no line for its account"
grep -q 'hostname=ci.example.org' <<<"$requests" ||
    fail "the provider received no update request for the account: $requests"
if grep -q secret <<<"$output$(cat "$scratch/update.err")"; then
    fail "quorvel --update printed the password"
fi
[[ ! -e "$(dirname "$program")/peizhi.ini" ]] ||
    fail "the installed copy wrote beside itself"
echo "package-check: the installed copy updated its account against the loopback provider"
