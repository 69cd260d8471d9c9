#!/usr/bin/env bash
# Installs what a build wants beyond a fresh machine's own packages, by set:
#
#   tools/install-deps.sh SET... [BUILD_FOLDER]
#
#   programs  libedit (line editing at a terminal), libcsv (dbms-csv),
#             CLI11 (the companions' options), toml++ and nlohmann's JSON
#             (dbms-check's keys and results); what make run needs
#   package   dpkg-dev, whose dpkg-shlibdeps finds the package's dependencies
#   tests     GoogleTest (the unit tests) and mandoc (the manual pages' lint)
#   clang     clang, libc++ and the GoogleTest sources, for the second
#             toolchain (make clang)
#   lintian   lintian, which checks the Debian package (CI)
#   web       Debian's emscripten, with node-acorn for its optimiser, and
#             chromium, for the web page (web/), its tests and its benchmark;
#             and a deb-src entry for Debian's own archive, so that the
#             page's build can fetch the source package of libcsv, which it
#             compiles to WebAssembly
#   engines   Firefox ESR, WebKitGTK's WebKitWebDriver and Xvfb, for the page's
#             main path in the other two browser engines (CI)
#
# With no SET: programs. Without root or sudo, without apt-get or when the
# installation fails, it notes what is missing and exits 0: the programs
# still build, without line editing or a companion whose libraries are
# missing, and a test whose tool is missing says so. When something was
# installed and BUILD_FOLDER holds a configured build, CMake is run there
# again, so that it finds what it had missed.
set -u
# set, a file (or pattern) that shows the package is there, the package
wanted=(
    "programs /usr/include/histedit.h libedit-dev"
    "programs /usr/include/csv.h libcsv-dev"
    "programs /usr/include/CLI/CLI.hpp libcli11-dev"
    "programs /usr/include/toml++/toml.h libtomlplusplus-dev"
    "programs /usr/include/nlohmann/json.hpp nlohmann-json3-dev"
    "package /usr/bin/dpkg-shlibdeps dpkg-dev"
    "tests /usr/include/gtest/gtest.h libgtest-dev"
    "tests /usr/bin/mandoc mandoc"
    "clang /usr/bin/clang++ clang"
    "clang /usr/lib/*/libc++.so libc++-dev"
    "clang /usr/lib/*/libc++abi.so libc++abi-dev"
    "clang /usr/src/googletest/CMakeLists.txt googletest"
    "lintian /usr/bin/lintian lintian"
    "web /usr/bin/emcc emscripten"
    "web /usr/share/nodejs/acorn/package.json node-acorn"
    "web /usr/bin/chromium chromium"
    "engines /usr/bin/firefox-esr firefox-esr"
    "engines /usr/bin/WebKitWebDriver webkit2gtk-driver"
    "engines /usr/bin/Xvfb xvfb"
)
sets=()
build=""
for argument in "$@"; do
    case $argument in
        programs | package | tests | clang | lintian | web | engines) sets+=("$argument") ;;
        *) build=$argument ;;
    esac
done
[ ${#sets[@]} -eq 0 ] && sets=(programs)

missing=()
for entry in "${wanted[@]}"; do
    read -r set pattern package <<<"$entry"
    if [[ " ${sets[*]} " == *" $set "* ]] && ! compgen -G "$pattern" >/dev/null; then
        missing+=("$package")
    fi
done
# The deb-src twin of the system's own Debian entries (for apt-get source).
deb_src=/etc/apt/sources.list.d/dbms-deb-src.sources
want_sources() {
    [[ " ${sets[*]} " == *" web "* ]] && [ ! -f "$deb_src" ] &&
        [ -f /etc/apt/sources.list.d/debian.sources ] &&
        ! grep -qs '^Types:.*deb-src' /etc/apt/sources.list.d/debian.sources
}
if [ ${#missing[@]} -eq 0 ] && ! want_sources; then
    exit 0
fi
note() {
    echo "note: ${missing[*]} not installed ($1); building and testing without what needs them" >&2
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
if want_sources; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        $sudo tee "$deb_src" >/dev/null
    if [ ${#missing[@]} -eq 0 ]; then
        $sudo apt-get update -qq >/dev/null || note "apt-get update failed"
        exit 0
    fi
fi
echo "installing ${missing[*]}" >&2
if ! { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"; } >/dev/null; then
    note "the installation failed"
    exit 0
fi
if [ -n "$build" ] && [ -f "$build/CMakeCache.txt" ]; then
    cmake "$build" >/dev/null
fi
exit 0
