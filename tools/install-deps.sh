#!/usr/bin/env bash
# Installs what the build needs beyond a fresh machine's own packages: the
# libedit headers for line editing at a terminal, libcsv for the CSV companion
# dbms-csv, CLI11 for the options of the companions (dbms-csv, dbms-explain
# and dbms-check), and toml++ and nlohmann's JSON for the keys and results of
# the grader dbms-check. Without them (no root, no network) the build still succeeds:
# the program uses the plain line reader, and a companion whose libraries are
# missing is left out.
set -u
# header that shows the package is there, package, what it is for
wanted=(
    "/usr/include/histedit.h libedit-dev line editing at a terminal"
    "/usr/include/csv.h libcsv-dev the CSV companion dbms-csv"
    "/usr/include/CLI/CLI.hpp libcli11-dev the companions dbms-csv, dbms-explain and dbms-check"
    "/usr/include/toml++/toml.h libtomlplusplus-dev the keys of the grader dbms-check"
    "/usr/include/nlohmann/json.hpp nlohmann-json3-dev the results of the grader dbms-check"
)
missing=()
for entry in "${wanted[@]}"; do
    read -r header package _ <<<"$entry"
    if [ ! -f "$header" ]; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
note() {
    echo "note: ${missing[*]} not installed ($1); building without what needs them (line editing, a companion)" >&2
}
if ! command -v apt-get >/dev/null 2>&1; then
    note "no apt-get"
    exit 0
fi
sudo=""
if [ "$(id -u)" != 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        sudo="sudo"
    else
        note "not root"
        exit 0
    fi
fi
echo "installing ${missing[*]} (line editing at a terminal, the companions dbms-csv, dbms-explain and dbms-check)" >&2
if ! { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"; } >/dev/null; then
    note "the installation failed"
fi
exit 0
