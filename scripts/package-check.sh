#!/usr/bin/env bash
# Makes the two Debian packages of a built tree and checks them as a user's system meets them:
# quorvel-nox (the program, its manual page, README.Debian, the systemd user units and the system's
# per-user template; no Qt, no X) and quorvel (the window's module, desktop entry and icons, on
# quorvel-nox at the same version, a Chinese font and Qt's translations). It checks their files,
# dependencies and control members, runs lintian and the manual page's check, rates the sandbox of
# the system's unit, installs the headless package alone and runs its update against the loopback
# test provider, adds the window's package, draws the window with the Chinese font that it pulled
# in alone, and starts the window.
#   package-check.sh [BUILD_FOLDER]     (default build/default, built with its tests)
# The packages go into a throw-away folder with dpkg -x. Only in CI (CI=true) and as root are they
# installed into the system with dpkg -i, and purged again with dpkg --purge.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build/default}

fail() {
    echo "package-check: FAILED: $*" >&2
    exit 1
}
# shellcheck source=scripts/package-check-system.sh
source scripts/package-check-system.sh

scratch=$(mktemp -d)
installed_into_system=()
cleanup() {
    if ((${#installed_into_system[@]})); then
        dpkg --purge "${installed_into_system[@]}" >/dev/null ||
            echo "package-check: dpkg --purge ${installed_into_system[*]} failed" >&2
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
mapfile -t packages < <(find "$scratch/cpack" -maxdepth 1 -name '*.deb' -printf '%f\n' | LC_ALL=C sort)
version=$(dpkg-deb -f "$scratch/cpack/${packages[0]}" Version)
arch=$(dpkg --print-architecture)
nox=$scratch/cpack/quorvel-nox_${version}_$arch.deb
window=$scratch/cpack/quorvel_${version}_$arch.deb
[[ "${packages[*]}" == "$(basename "$nox") $(basename "$window")" ]] ||
    fail "cpack made ${packages[*]:-nothing}, not quorvel and quorvel-nox of one version"
echo "packages: ${packages[*]}"

# What is in each: these files and the folders above them, nothing else.
check_files() {
    local package=$1
    shift
    local actual
    actual=$(dpkg-deb --fsys-tarfile "$package" | tar -t | grep -v '/$' | sort)
    if [[ "$actual" != "$(printf '%s\n' "$@" | sort)" ]]; then
        echo "$actual"
        fail "$(basename "$package") holds other files than these: $*"
    fi
}
check_files "$nox" \
    ./usr/bin/quorvel \
    ./usr/lib/systemd/system/quorvel-update@.service \
    ./usr/lib/systemd/system/quorvel-update@.timer \
    ./usr/lib/systemd/user/quorvel-update.service \
    ./usr/lib/systemd/user/quorvel-update.timer \
    ./usr/lib/systemd/user/quorvel-watch.service \
    ./usr/share/doc/quorvel-nox/README.Debian \
    ./usr/share/doc/quorvel-nox/changelog.Debian.gz \
    ./usr/share/doc/quorvel-nox/copyright \
    ./usr/share/lintian/overrides/quorvel-nox \
    ./usr/share/man/man1/quorvel.1.gz
check_files "$window" \
    ./usr/lib/quorvel/quorvel-window.so \
    ./usr/share/applications/quorvel.desktop \
    ./usr/share/doc/quorvel/changelog.Debian.gz \
    ./usr/share/doc/quorvel/copyright \
    ./usr/share/icons/hicolor/16x16/apps/quorvel.png \
    ./usr/share/icons/hicolor/32x32/apps/quorvel.png \
    ./usr/share/icons/hicolor/48x48/apps/quorvel.png \
    ./usr/share/icons/hicolor/256x256/apps/quorvel.png \
    ./usr/share/icons/hicolor/scalable/apps/quorvel.svg \
    ./usr/share/lintian/overrides/quorvel

# Neither runs a script when installed or removed (no ldconfig for the private module), nor
# declares shared libraries of its own.
for package in "$nox" "$window"; do
    members=$(dpkg-deb --ctrl-tarfile "$package" | tar -t | sed 's|^\./||' | grep -v '^$' | sort |
        tr '\n' ' ')
    [[ "$members" == "control md5sums " ]] ||
        fail "$(basename "$package") has control members other than control and md5sums: $members"
    for field in Maintainer Description Section; do
        [[ -n "$(dpkg-deb -f "$package" "$field")" ]] || fail "$(basename "$package") has no $field"
    done
done

# The Depends of each, as dpkg-shlibdeps found them. The headless package's names no Qt or X
# library; the window's names the headless package at exactly its own version, and Qt.
depends_of() {
    dpkg-deb -f "$1" Depends
}
names_in() {
    tr ',|' '\n' <<<"$1" | sed 's/(.*//; s/[[:space:]]//g' | grep -v '^$'
}
nox_depends=$(depends_of "$nox")
window_depends=$(depends_of "$window")
echo "quorvel-nox depends: $nox_depends"
echo "quorvel depends: $window_depends"
for library in libc6 libcurl4 libstdc++6 libsystemd0; do
    names_in "$nox_depends" | grep -qx "$library" || fail "quorvel-nox does not depend on $library"
done
if names_in "$nox_depends" | grep -E '^(libqt|libx|qt)'; then
    fail "quorvel-nox depends on Qt or X (above)"
fi
[[ "$window_depends" == "quorvel-nox (= $version), "* ]] ||
    fail "quorvel does not depend on quorvel-nox (= $version) first"
names_in "$window_depends" | grep -qx libqt6widgets6 || fail "quorvel does not depend on libqt6widgets6"
# Beyond its libraries, the window needs a Chinese font, one of Debian's that cover GB2312 (the
# first the one that Debian's desktops install), and Qt's own translations.
chinese_fonts='fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei | fonts-arphic-uming | fonts-arphic-ukai'
tr ',' '\n' <<<"$window_depends" | sed 's/^ *//; s/ *$//' | grep -qxF "$chinese_fonts" ||
    fail "quorvel does not depend on a Chinese font: $chinese_fonts"
names_in "$window_depends" | grep -qx qt6-translations-l10n ||
    fail "quorvel does not depend on qt6-translations-l10n"
if command -v apt-cache >/dev/null && apt-cache show libcurl4 >/dev/null 2>&1; then
    for package in $(names_in "$chinese_fonts") qt6-translations-l10n; do
        apt-cache show "$package" >/dev/null 2>&1 || fail "the archive has no package $package"
    done
fi
# What installing the headless package pulls in, all the way down: no Qt and no X either.
if command -v apt-cache >/dev/null && apt-cache show libcurl4 >/dev/null 2>&1; then
    mapfile -t nox_names < <(names_in "$nox_depends")
    closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
        --no-breaks --no-replaces --no-enhances "${nox_names[@]}" | grep -v '^ ' || true)
    if grep -E '^<?(libqt|libx|qt)' <<<"$closure"; then
        fail "quorvel-nox's dependencies pull in Qt or X (above)"
    fi
    echo "quorvel-nox pulls in $(wc -l <<<"$closure") packages, none of Qt or X"
else
    echo "apt-cache knows no packages: what quorvel-nox pulls in beyond its Depends is not checked"
fi

# lintian, as Debian's archive runs it, with its info tags; the tags that
# dist/debian/*.lintian-overrides silence are explained there. These info tags are kept, each for
# its reason; any other tag fails the check:
#   binary-has-unneeded-section .comment: CPack strips with a plain strip, which keeps the
#     compiler's name and version (some 40 bytes); only an objcopy of our own after CPack's install
#     would remove it (cmake/install.cmake).
#   hardening-no-fortify-functions on the window's module: every one of its files is compiled with
#     -D_FORTIFY_SOURCE=2 and -O2 (cmake/hardening.cmake), but none of its calls of a fortifiable
#     function needs a check: the compiler proves the few of known size safe (read of one byte into
#     one byte), and the rest copy into buffers whose size it cannot know (memcpy and memmove inside
#     QString and std::string, realpath into its own allocation). lintian reports a binary that
#     imports such functions and no __*_chk one, which is what a correctly fortified build of this
#     code gives.
kept_info_tags=(binary-has-unneeded-section hardening-no-fortify-functions)
if ! lintian --fail-on error,warning --display-info "$nox" "$window" >"$scratch/lintian.log" 2>&1; then
    cat "$scratch/lintian.log"
    fail "lintian found errors or warnings in the packages"
fi
sed 's/^/lintian: /' "$scratch/lintian.log"
# A line of lintian's is "I: package: tag [context]".
while read -r severity tag; do
    [[ " ${kept_info_tags[*]} " == *" $tag "* ]] ||
        fail "lintian gives $severity $tag, which this check does not keep"
done < <(awk '/^[A-Z]: / { print $1, $3 }' "$scratch/lintian.log")
echo "lintian: no error and no warning, and only the info tags kept: ${kept_info_tags[*]}"

# The headless package alone: installed with dpkg -i in CI, which must not need the window's
# package or Qt, or unpacked into a folder of its own.
root=$scratch/root
# A package is on the system unless dpkg knows nothing of it or only its configuration files.
on_system() {
    local status
    status=$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null) || true
    [[ -n "$status" && "$status" != not-installed && "$status" != config-files ]]
}
if [[ "${CI:-}" == true && $EUID -eq 0 ]] && ! on_system quorvel-nox && ! on_system quorvel; then
    install_package() {
        installed_into_system=("$2" "${installed_into_system[@]}")
        dpkg -i "$1" >"$scratch/dpkg.log" 2>&1 || {
            cat "$scratch/dpkg.log"
            fail "dpkg -i $1"
        }
    }
    root=""
    install_package "$nox" quorvel-nox
    echo "installed quorvel-nox alone with dpkg -i"
else
    install_package() {
        dpkg -x "$1" "$root"
    }
    install_package "$nox" quorvel-nox
    # As a system folder is, the installed program's folder is not the program's to write.
    chmod 0555 "$root/usr/bin"
    echo "unpacked quorvel-nox alone with dpkg -x into a temporary folder"
fi
program=$root/usr/bin/quorvel

# The manual page: formatted without a warning, and its NAME line is what whatis and apropos show.
# It is read from the package itself: a system may be set up to leave manual pages out.
page=$scratch/quorvel.1.gz
dpkg-deb --fsys-tarfile "$nox" | tar -xO ./usr/share/man/man1/quorvel.1.gz >"$page"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[[ -z "$warnings" ]] || fail "man --warnings: $warnings"
lexgrog "$page" | grep -q ': "quorvel - ' || fail "lexgrog finds no NAME line in $page"
# Each option that quorvel --help prints has its entry in the page.
help=$(timeout 30 "$program" --help)
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null)
while read -r option; do
    grep -qE -- "^ {7}(-[a-zA-Z], )?$option( .*)?\$" <<<"$rendered" ||
        fail "the manual page has no entry for $option"
done < <(grep -oE -- '--[a-z]+' <<<"$help" | sort -u)
# So has each of the provider's return codes that --help lists (the lines of its codes are those
# indented by two spaces between its headings of the codes and of the exit codes).
codes=$(sed -n '/^服务商的回答/,/^退出码/p' <<<"$help" | grep -E '^  [^ ]' |
    sed -E 's/^  //; s/ {2,}.*//' | tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep -E '^[!a-z0-9]+$') ||
    fail "quorvel --help lists no return codes of the provider"
for code in $codes; do
    grep -qwF -- "$code" <<<"$rendered" || fail "the manual page does not name the provider's $code"
done
echo "the manual page formats without a warning and has every option and return code of --help"

# The notes on a machine without a window: the account commands, the file format, and the recipes
# for the systemd timers and cron, as the administrator and the user type them.
readme=$root/usr/share/doc/quorvel-nox/README.Debian
for line in 'quorvel --add DOMAIN USER [IP]' 'quorvel --list' 'user|password|domain|ip' \
    'systemctl enable --now quorvel-update@alice.timer' \
    'systemctl --user enable --now quorvel-update.timer' '*/5 * * * * /usr/bin/quorvel --update' \
    'systemctl --user enable --now quorvel-watch.service'; do
    grep -qF -- "$line" "$readme" || fail "README.Debian does not say: $line"
done
echo "README.Debian has the account commands, the file format, and the systemd and cron recipes"

check_installed_units

# The installed copy, run as a scheduler runs it: no display, the user's settings in a folder of
# the check's own.
export XDG_CONFIG_HOME=$scratch/config
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
# The bound only turns a hang into a failure.
if ! version_line=$(cd "$scratch" && timeout 30 "$program" --version 2>/dev/null) ||
    [[ -z "$version_line" ]]; then
    fail "the installed quorvel --version printed nothing"
fi
echo "quorvel --version: $version_line"
# --version and --help only print: no settings folder is made, and a text that cannot be written
# is a failure.
help_status=0
(cd "$scratch" && timeout 30 "$program" --help >/dev/null) || help_status=$?
((help_status == 0)) || fail "the installed quorvel --help ended with exit code $help_status"
[[ ! -e $XDG_CONFIG_HOME ]] || fail "quorvel --version or --help made $XDG_CONFIG_HOME"
for option in --version --help; do
    full_status=0
    (cd "$scratch" && timeout 30 "$program" "$option" >/dev/full) || full_status=$?
    ((full_status == 1)) || fail "quorvel $option >/dev/full ended with $full_status, not 1"
done
echo "quorvel --version and --help touch no file and fail when their text is lost"

# Where the settings folder cannot be made the installed copy says so, sends nothing, exits 1,
# and never falls back into its own folder, although root could write there.
printf '' >"$scratch/blocked"
blocked_status=0
(cd "$scratch" && XDG_CONFIG_HOME=$scratch/blocked timeout 30 "$program" --update \
    >/dev/null 2>"$scratch/blocked.err") || blocked_status=$?
if ((blocked_status != 1)) || ! grep -q '无法保存帐号' "$scratch/blocked.err"; then
    cat "$scratch/blocked.err"
    fail "quorvel --update without a settings folder ended with $blocked_status"
fi
for name in peizhi.ini quorvel-state.txt quorvel-state.lock; do
    [[ ! -e "$(dirname "$program")/$name" ]] || fail "the installed copy wrote $name beside itself"
done
echo "without a settings folder the installed copy says so and writes nothing"

# Starts the installed program without arguments; its exit code goes into $status.
start_window() {
    status=0
    (cd "$scratch" && timeout 30 "$program" >/dev/null 2>"$scratch/window.err") || status=$?
}
# Without the window's package there is no window to load: the program says which file it misses
# and which package brings it, and ends with 1.
start_window
if [[ $status -ne 1 ]] || ! grep -q 'quorvel-window.so' "$scratch/window.err" ||
    ! grep -q 'quorvel' "$scratch/window.err"; then
    cat "$scratch/window.err"
    fail "quorvel-nox alone started something else than a missing window (exit code $status)"
fi
echo "quorvel-nox alone has no window"

# The account is added as an administrator of a machine without a desktop adds it: by the
# installed program, its password through a pipe.
(cd "$scratch" && printf 'secret\n' | timeout 30 "$program" --add ci.example.org ci) ||
    fail "quorvel --add through a pipe failed"
listed=$(cd "$scratch" && timeout 30 "$program" --list) || fail "quorvel --list failed"
echo "quorvel --list printed: $listed"
grep -q 'ci.example.org' <<<"$listed" || fail "quorvel --list does not show the added account"
! grep -q secret <<<"$listed" || fail "quorvel --list printed the password"
[[ "$(stat -c %a "$XDG_CONFIG_HOME/quorvel/peizhi.ini")" == 600 ]] ||
    fail "quorvel --add left peizhi.ini readable by others"
[[ -x "$build/tests/loopback_provider" ]] || fail "$build/tests/loopback_provider is not built"
coproc provider { "$build/tests/loopback_provider"; }
# Bash closes a coprocess's descriptors as soon as it has ended, which may be before its last
# lines are read: the check reads and writes through copies of its own, and closes bash's writing
# end at once, so that closing the copy is the provider's end of input.
exec {provider_out}<&"${provider[0]}" {provider_in}>&"${provider[1]}"
bash_provider_in=${provider[1]}
exec {bash_provider_in}>&-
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
status_lines=$(cd "$scratch" && timeout 30 "$program" --status) ||
    fail "quorvel --status after a confirmed update ended with $? ($status_lines)"
echo "quorvel --status printed: $status_lines"
grep -q 'ci.example.org' <<<"$status_lines" || fail "quorvel --status shows no line for the account"
(cd "$scratch" && timeout 30 "$program" --remove ci.example.org) || fail "quorvel --remove failed"
listed=$(cd "$scratch" && timeout 30 "$program" --list) || fail "quorvel --list failed"
! grep -q 'ci.example.org' <<<"$listed" || fail "quorvel --remove left the account in the list"
echo "package-check: quorvel-nox alone added, listed, updated, showed and removed its account"

# The window's package on top.
install_package "$window" quorvel
desktop-file-validate "$root/usr/share/applications/quorvel.desktop" ||
    fail "desktop-file-validate: the desktop entry is not valid"
for size in 16 32 48 256; do
    icon=$root/usr/share/icons/hicolor/${size}x$size/apps/quorvel.png
    # A PNG file: its signature, then the header chunk with the width and height, big-endian.
    header=$(od -An -tx1 -N24 "$icon" | tr -d ' \n')
    printf -v dimensions '%08x%08x' "$size" "$size"
    [[ $header == 89504e470d0a1a0a????????49484452$dimensions ]] ||
        fail "$icon is not a $size x $size PNG image"
done
# The scalable icon: an SVG document of a square that the desktop scales.
svg=$root/usr/share/icons/hicolor/scalable/apps/quorvel.svg
grep -q '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 1 1">' \
    "$svg" || fail "$svg is not the program's square SVG icon"
if command -v rsvg-convert >/dev/null; then
    rsvg-convert -w 256 -h 256 "$svg" -o "$scratch/scalable.png" ||
        fail "rsvg-convert cannot draw $svg"
fi

check_window_fonts
# With no display the module loads, and Qt's failure to reach a display is the window's own fatal
# error, not a module that cannot be found or loaded.
start_window
if [[ $status -ne 255 ]] || ! grep -q '载入启动窗口失败' "$scratch/window.err" ||
    grep -q 'quorvel-window.so' "$scratch/window.err"; then
    cat "$scratch/window.err"
    fail "the installed window did not load its module (exit code $status)"
fi
echo "the installed window loads its module"
# Qt's own options reach the window: offscreen it starts (offline, it shows its box), and the
# termination that follows ends it as a close does, with 0, not as a usage error.
qt_status=0
(cd "$scratch" && timeout --preserve-status -s TERM 5 "$program" -platform offscreen \
    >/dev/null 2>"$scratch/qt.err") || qt_status=$?
if ((qt_status != 0)) || grep -q '用法' "$scratch/qt.err"; then
    cat "$scratch/qt.err"
    fail "quorvel -platform offscreen ended with $qt_status instead of opening the window"
fi
echo "Qt's options reach the installed window"

