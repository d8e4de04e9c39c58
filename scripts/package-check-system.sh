# shellcheck shell=bash
# shellcheck disable=SC2154 # root, program, scratch, build and chinese_fonts are package-check.sh's
# Sourced by package-check.sh: its checks of the installed systemd units and of the window's fonts.
# They use its fail, names_in and on_system, and its variables root (the system, or the folder the
# packages were unpacked into), program, scratch, build and chinese_fonts.

# systemd-analyze verify on the user units in $1 and the system's template in $2, the template as
# an instance of it, as the administrator enables it.
verify_units() {
    systemd-analyze verify --man=no "$1/quorvel-update.service" "$1/quorvel-update.timer" \
        "$1/quorvel-watch.service" ||
        fail "systemd-analyze verify: the user units in $1 are not valid"
    mkdir -p "$scratch/instances"
    local unit
    for unit in service timer; do
        cp "$2/quorvel-update@.$unit" "$scratch/instances/quorvel-update@alice.$unit"
    done
    systemd-analyze verify --man=no "$scratch/instances/quorvel-update@alice.service" \
        "$scratch/instances/quorvel-update@alice.timer" ||
        fail "systemd-analyze verify: the system units in $2 are not valid"
}

# The units as installed: the services name the installed program by its full path, the system's
# runs as the user its instance names, all verify, and the system's is sandboxed.
check_installed_units() {
    local units=$root/usr/lib/systemd/user
    local system_units=$root/usr/lib/systemd/system
    grep -qx 'ExecStart=/usr/bin/quorvel --update' "$units/quorvel-update.service" ||
        fail "the installed service does not start /usr/bin/quorvel --update"
    grep -qx 'ExecStart=/usr/bin/quorvel --watch' "$units/quorvel-watch.service" ||
        fail "the installed watch does not start /usr/bin/quorvel --watch"
    grep -qx 'ExecStart=/usr/bin/quorvel --update' "$system_units/quorvel-update@.service" ||
        fail "the installed system service does not start /usr/bin/quorvel --update"
    grep -qx 'User=%i' "$system_units/quorvel-update@.service" ||
        fail "the installed system service does not run as the user its instance names"
    if [[ -z "$root" ]]; then
        verify_units "$units" "$system_units"
    else
        # systemd checks that the program exists: an unpacked copy is checked with its own path.
        mkdir "$scratch/units" "$scratch/system-units"
        sed "s|^ExecStart=/usr/bin/quorvel |ExecStart=$program |" "$units/quorvel-update.service" \
            >"$scratch/units/quorvel-update.service"
        cp "$units/quorvel-update.timer" "$scratch/units/"
        sed "s|^ExecStart=/usr/bin/quorvel |ExecStart=$program |" "$units/quorvel-watch.service" \
            >"$scratch/units/quorvel-watch.service"
        sed "s|^ExecStart=/usr/bin/quorvel |ExecStart=$program |" \
            "$system_units/quorvel-update@.service" >"$scratch/system-units/quorvel-update@.service"
        cp "$system_units/quorvel-update@.timer" "$scratch/system-units/"
        verify_units "$scratch/units" "$scratch/system-units"
    fi
    echo "the installed units verify"
    # systemd rates the exposure of the system's run (0 to 10, lower is better) at 2.0 at most,
    # "OK" in its words.
    local security exposure
    security=$(systemd-analyze security --offline=true --no-pager \
        "$system_units/quorvel-update@.service" 2>&1) || {
        echo "$security"
        fail "systemd-analyze security could not rate quorvel-update@.service"
    }
    exposure=$(sed -n 's/^.*Overall exposure level for [^ ]*: \([0-9.]*\) .*$/\1/p' <<<"$security")
    [[ -n "$exposure" ]] || {
        echo "$security"
        fail "systemd-analyze security gave no overall exposure for quorvel-update@.service"
    }
    awk -v exposure="$exposure" 'BEGIN { exit !(exposure <= 2.0) }' || {
        echo "$security"
        fail "systemd-analyze security rates quorvel-update@.service at $exposure, above 2.0"
    }
    echo "systemd-analyze security rates the system's quorvel-update@.service at $exposure"
}

# The window drawn with the Chinese font that the package pulled in and no other font: each of its
# texts has glyphs (tests/ui/linux/window_glyphs.cpp; window_text_tests shows that a Latin font
# alone fails this).
check_window_fonts() {
    local font_package="" candidate glyphs
    local -a font_folders
    for candidate in $(names_in "$chinese_fonts"); do
        if on_system "$candidate"; then
            font_package=$candidate
            break
        fi
    done
    [[ -n "$font_package" ]] || fail "none of the Chinese fonts that quorvel depends on is installed"
    mapfile -t font_folders < <(dpkg-query -L "$font_package" | grep -E '\.(ttf|ttc|otf)$' |
        xargs -r -n1 dirname | sort -u)
    ((${#font_folders[@]})) || fail "$font_package holds no font file"
    {
        printf '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n'
        printf '  <dir>%s</dir>\n' "${font_folders[@]}"
        printf '  <cachedir>%s</cachedir>\n</fontconfig>\n' "$scratch/fontconfig-cache"
    } >"$scratch/fonts.conf"
    [[ -x "$build/tests/window_glyphs" ]] || fail "$build/tests/window_glyphs is not built"
    glyphs=$(FONTCONFIG_FILE=$scratch/fonts.conf timeout 60 "$build/tests/window_glyphs") || {
        echo "$glyphs"
        fail "with only $font_package, the window's texts lack glyphs"
    }
    echo "with only $font_package the window draws every text: $glyphs"
}
