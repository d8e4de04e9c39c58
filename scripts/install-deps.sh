#!/usr/bin/env bash
# Installs the Debian 12 packages that Quorvel needs, and only those that are missing: a machine
# that has them all is left untouched.
#   install-deps.sh run     what building and running the Linux program needs
#   install-deps.sh test    that, and what the whole suite needs: the test libraries, the process
#                           tests' X tools, the packages' tools, the fuzz compiler, and the
#                           Windows build with Wine
# Without a group it installs the test group. With --check it only lists the missing packages.
set -euo pipefail

usage() {
    echo "usage: install-deps.sh [run|test] [--check]" >&2
    exit 2
}

group=test
check_only=0
for argument in "$@"; do
    case "$argument" in
    run | test) group=$argument ;;
    --check) check_only=1 ;;
    *) usage ;;
    esac
done

# Building and running the Linux program, with fonts to draw its window and Chinese captions (the
# Chinese one of those that the package quorvel depends on), and Qt's own translations, which the
# window loads for its standard buttons.
run_packages=(
    build-essential cmake ninja-build g++ pkg-config
    qt6-base-dev libcurl4-openssl-dev libsystemd-dev
    fonts-dejavu-core fonts-wqy-microhei qt6-translations-l10n
)
test_packages=(
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    # The headless start benchmark reads the program's peak memory from /usr/bin/time.
    time
    clang-format
    # The process tests: a virtual X server, a window manager, real key presses, the clipboard
    # for the paste tests, and network namespaces for the tests that need an interface.
    xvfb xauth xdotool x11-utils openbox xclip iproute2
    # A private session bus for the desktop notifications' test.
    dbus-daemon
    # The Debian packages: dpkg-shlibdeps names their dependencies, lintian checks them, man-db
    # checks the manual page, the desktop entry is validated and systemd-analyze verifies the units
    # and rates the system unit's sandbox.
    dpkg-dev lintian man-db desktop-file-utils systemd
    # The scalable icon drawn as a desktop draws it, to compare it with the drawn PNG files.
    librsvg2-bin
    # The fuzz targets: clang with libFuzzer and its sanitizer runtimes.
    clang clang-14 libclang-rt-14-dev
    # The Windows build: the cross compiler, and Wine to run its tests, with the caption font and
    # the locale data from which the tests compile the Chinese locale that Wine needs.
    g++-mingw-w64-x86-64 mingw-w64 wine wine64 fonts-wine locales
)

packages=("${run_packages[@]}")
if [[ $group == test ]]; then
    packages+=("${test_packages[@]}")
fi

missing=()
for package in "${packages[@]}"; do
    # "ii " is the status of a package that is fully installed.
    if [[ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null)" != "ii "* ]]; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} == 0)); then
    echo "install-deps: every package of the $group group is installed"
    exit 0
fi
echo "install-deps: missing from the $group group: ${missing[*]}"
if ((check_only)); then
    exit 0
fi

sudo=()
if ((EUID != 0)); then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q -o Dpkg::Use-Pty=0 "${missing[@]}"
echo "install-deps: installed ${#missing[@]} package(s)"
