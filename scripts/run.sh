#!/usr/bin/env bash
# Installs what building and running the Linux program needs (the test suite's packages are left to
# test.sh), builds the release build and starts Quorvel; its accounts are kept in
# build/default/peizhi.ini, beside the executable.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh run
# Without the test libraries installed the tests and benchmarks cannot be configured; the default
# preset turns them on again for test.sh.
cmake --preset default -DQUORVEL_TESTS=OFF -DQUORVEL_BENCHMARKS=OFF
cmake --build --preset default -j2 --target quorvel
exec build/default/quorvel "$@"
