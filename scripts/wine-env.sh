# The Wine environment of the Windows build's tests, defined once: sourced by wine-session.sh,
# which prepares the prefix and the display, and by wine-run.sh, which runs one program.
# A variable the caller has set is kept, so that one run can use another prefix or turn Wine's
# traces on: WINEDEBUG=+wininet bash scripts/wine-session.sh ctest --preset windows -R Name
wine_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$wine_root/build/wine-prefix}"
export WINEARCH=win64
# Quiet by default: Wine's fixme lines would bury the tests' own reports.
export WINEDEBUG="${WINEDEBUG:--all}"
# Wine: without these overrides a new prefix asks to install Mono and Gecko, which nothing needs.
export WINEDLLOVERRIDES="mscoree=;mshtml="
# The Chinese locale, compiled by wine-session.sh into the build folder.
export LOCPATH="${LOCPATH:-$wine_root/build/locale}"
# Wine: code page 936 for the ANSI functions, and the encoding of file names, come from LC_ALL (LANG
# alone is not enough). Only Wine runs in it; the host need not have the locale generated.
wine_locale=zh_CN.UTF-8
