#!/usr/bin/env bash
# Runs one Windows program under Wine in the project's own prefix, as the tests need it: 64-bit,
# quiet, and in code page 936 (the Chinese ANSI code page). scripts/wine-session.sh prepares the
# prefix and the display first.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
exec env LC_ALL="$wine_locale" wine "$@"
