#!/usr/bin/env bash
# Makes dbms-check available where a course autograder builds its image
# (Debian or Ubuntu, run as root), from what stands beside this script:
#   - nothing, when dbms-check is installed already;
#   - dbms_*.deb, the package `make package` builds, installed with apt-get;
#   - else dbms-source/, a copy of the project's source tree, built and
#     installed with the packages it needs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if command -v dbms-check >/dev/null 2>&1; then
    echo "setup.sh: $(dbms-check --version) is installed"
    exit 0
fi
for package in "$here"/dbms_*.deb; do
    if [ -f "$package" ]; then
        apt-get update
        apt-get install -y "$package"
        exit 0
    fi
done
if [ -f "$here/dbms-source/CMakeLists.txt" ]; then
    apt-get update
    apt-get install -y cmake g++ make python3 libcli11-dev libtomlplusplus-dev \
        nlohmann-json3-dev
    cmake -S "$here/dbms-source" -B "$here/dbms-build" -DCMAKE_BUILD_TYPE=Release \
        -DDBMS_TESTS=OFF
    cmake --build "$here/dbms-build" -j "$(nproc)" --target dbms-check
    install -m 755 "$here/dbms-build/dbms-check" /usr/local/bin/dbms-check
    exit 0
fi
echo "setup.sh: put dbms_*.deb (make package) or dbms-source/ beside this script" >&2
exit 1
