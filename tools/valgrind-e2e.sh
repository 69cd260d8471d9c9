#!/usr/bin/env bash
# Runs the end-to-end cases and the fault tests with the program under
# valgrind's memcheck. Any memory error or definite leak fails the case
# (valgrind then exits with status 99, which no case expects). Builds in
# build-valgrind/ (optimised, with debug information). Extra arguments go
# to ctest, e.g. -R e2e.open to run some cases only.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v valgrind >/dev/null 2>&1; then
    echo "installing valgrind" >&2
    sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq valgrind >/dev/null
fi
tools/install-deps.sh
cmake -S . -B build-valgrind -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-valgrind -j "$(nproc 2>/dev/null || echo 2)"
export DBMS_E2E_WRAPPER="valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite --show-leak-kinds=definite"
ctest --test-dir build-valgrind -L 'e2e|fault' --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" "$@"
