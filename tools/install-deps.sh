#!/usr/bin/env bash
# Installs what the build needs beyond a fresh machine's own packages: the
# libedit headers for line editing at a terminal, libcsv for the CSV companion
# dbms-csv, and CLI11 for the options of both companions (dbms-csv and
# dbms-explain). Without them (no root, no network) the build still succeeds:
# the program uses the plain line reader, and a companion whose libraries are
# missing is left out.
#
# `install-deps.sh web` installs instead what the web page (web/) needs:
# Debian's emscripten, with node-acorn for its optimiser, and chromium for
# the page's tests and benchmark; and it adds a deb-src entry for Debian's
# own archive, so that the build can fetch the source package of libcsv,
# which it compiles to WebAssembly. Without them the page and its tests are
# left out.
set -u
# a file that shows the package is there, package, what it is for
if [ "${1:-}" = web ]; then
    wanted=(
        "/usr/bin/emcc emscripten the web page's compiler"
        "/usr/share/nodejs/acorn/package.json node-acorn the web page's compiler"
        "/usr/bin/chromium chromium the web page's tests"
    )
else
    wanted=(
        "/usr/include/histedit.h libedit-dev line editing at a terminal"
        "/usr/include/csv.h libcsv-dev the CSV companion dbms-csv"
        "/usr/include/CLI/CLI.hpp libcli11-dev the companions dbms-csv and dbms-explain"
    )
fi
# The deb-src twin of the system's own Debian entries (for apt-get source).
deb_src=/etc/apt/sources.list.d/dbms-deb-src.sources
want_sources() {
    [ "${1:-}" = web ] && [ ! -f "$deb_src" ] && [ -f /etc/apt/sources.list.d/debian.sources ] &&
        ! grep -qs '^Types:.*deb-src' /etc/apt/sources.list.d/debian.sources
}
missing=()
for entry in "${wanted[@]}"; do
    read -r header package _ <<<"$entry"
    if [ ! -f "$header" ]; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -eq 0 ] && ! want_sources "${1:-}"; then
    exit 0
fi
note() {
    echo "note: ${missing[*]} not installed ($1); building without what needs them (line editing, a companion, the web page)" >&2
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
if want_sources "${1:-}"; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        $sudo tee "$deb_src" >/dev/null
fi
if [ ${#missing[@]} -eq 0 ]; then
    $sudo apt-get update -qq >/dev/null || note "apt-get update failed"
    exit 0
fi
echo "installing ${missing[*]}" >&2
if ! { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"; } >/dev/null; then
    note "the installation failed"
fi
exit 0
