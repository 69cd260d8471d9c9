#!/usr/bin/env bash
# Installs what a build wants beyond a fresh machine's own packages, by set:
#
#   tools/install-deps.sh SET... [BUILD_FOLDER]
#   tools/install-deps.sh --list      every set's packages: SET PACKAGE FILE
#   tools/install-deps.sh --missing SET...
#                                     the packages of the SETs not installed,
#                                     one a line (exit 1 when there is one)
#
#   programs  libedit (line editing at a terminal), libcsv (dbms-csv),
#             CLI11 (the companions' options), toml++ and nlohmann's JSON
#             (dbms-check's keys and results); what make run needs
#   package   dpkg-dev, whose dpkg-shlibdeps finds the package's
#             dependencies, and file, with which CPack tells its programs
#   tests     GoogleTest (the unit tests) and mandoc (the manual pages' lint)
#   clang     clang, libc++ and the GoogleTest sources, for the second
#             toolchain (make clang) and the fuzzers
#   lintian   lintian, which checks the Debian package (CI)
#   web       Debian's emscripten, with node-acorn for its optimiser; node and
#             npm, which install the page's packages from
#             web/package-lock.json and run its tests; chromium, which the
#             tests and the benchmark drive; and a deb-src entry for Debian's
#             own archive, so that the page's build can fetch the source
#             package of libcsv (apt-get source, which unpacks it with
#             dpkg-dev's dpkg-source), which it compiles to WebAssembly
#   engines   Firefox ESR, WebKitGTK's WebKitWebDriver and Xvfb, for the page's
#             main path in the other two browser engines (CI)
#
# With no SET: programs. Packages install without the ones they only
# recommend (chromium's would bring services that a build does not want).
# Without root or sudo, without apt-get or when the installation fails, it
# notes what is missing, ending with the command that installs it as root,
# and exits 0: the programs still build, without line editing or a companion
# whose libraries are missing, and a test whose tool is missing reports
# itself skipped with the reason. When BUILD_FOLDER holds a configured build
# and a package was installed since it was configured (by this run or
# another), CMake is run there again, so that every test the machine can now
# run is registered and built.
#
# INSTALL_DEPS_ROOT, when set, is the folder in which the packages' files are
# looked for in place of / (the tests' bare machine).
set -u
# set, a file (or pattern) that shows the package is there, the package
wanted=(
    "programs /usr/include/histedit.h libedit-dev"
    "programs /usr/include/csv.h libcsv-dev"
    "programs /usr/include/CLI/CLI.hpp libcli11-dev"
    "programs /usr/include/toml++/toml.h libtomlplusplus-dev"
    "programs /usr/include/nlohmann/json.hpp nlohmann-json3-dev"
    "package /usr/bin/dpkg-shlibdeps dpkg-dev"
    "package /usr/bin/file file"
    "tests /usr/include/gtest/gtest.h libgtest-dev"
    "tests /usr/bin/mandoc mandoc"
    "clang /usr/bin/clang++ clang"
    "clang /usr/lib/*/libc++.so libc++-dev"
    "clang /usr/lib/*/libc++abi.so libc++abi-dev"
    "clang /usr/src/googletest/CMakeLists.txt googletest"
    "lintian /usr/bin/lintian lintian"
    "web /usr/bin/emcc emscripten"
    "web /usr/share/nodejs/acorn/package.json node-acorn"
    "web /usr/bin/node nodejs"
    "web /usr/bin/npm npm"
    "web /usr/bin/chromium chromium"
    "web /usr/bin/dpkg-source dpkg-dev"
    "engines /usr/bin/firefox-esr firefox-esr"
    "engines /usr/bin/WebKitWebDriver webkit2gtk-driver"
    "engines /usr/bin/Xvfb xvfb"
)
all_sets="programs package tests clang lintian web engines"
root=${INSTALL_DEPS_ROOT:-}

# The first file of the machine that matches `pattern`, if any.
present() {
    compgen -G "$root$1" | head -n 1
}

sets=()
build=""
mode=install
for argument in "$@"; do
    case $argument in
        --list) mode=list ;;
        --missing) mode=missing ;;
        programs | package | tests | clang | lintian | web | engines) sets+=("$argument") ;;
        -*)
            echo "usage: $0 [--list | --missing] [SET...] [BUILD_FOLDER] (SET: $all_sets)" >&2
            exit 2
            ;;
        *) build=$argument ;;
    esac
done
[ ${#sets[@]} -eq 0 ] && sets=(programs)

if [ "$mode" = list ]; then
    for entry in "${wanted[@]}"; do
        read -r set pattern package <<<"$entry"
        echo "$set $package $pattern"
    done
    exit 0
fi

missing=()
for entry in "${wanted[@]}"; do
    read -r set pattern package <<<"$entry"
    if [[ " ${sets[*]} " == *" $set "* ]] && [ -z "$(present "$pattern")" ]; then
        missing+=("$package")
    fi
done
if [ "$mode" = missing ]; then
    [ ${#missing[@]} -eq 0 ] || printf '%s\n' "${missing[@]}"
    [ ${#missing[@]} -eq 0 ]
    exit
fi

# CMake again in the build folder after an installation (`reconfigure
# installed`), or when a package's file came after its last configuration:
# installed by root since (a file's change time is when dpkg put it there;
# its modification time is the package's).
reconfigure() {
    local cache=$build/CMakeCache.txt entry set pattern package file
    [ -n "$build" ] && [ -f "$cache" ] || return 0
    if [ "${1:-}" = installed ]; then
        echo "configuring $build again" >&2
        cmake "$build" >/dev/null
        return
    fi
    for entry in "${wanted[@]}"; do
        read -r set pattern package <<<"$entry"
        file=$(present "$pattern")
        if [ -n "$file" ] && [ "$(stat -L -c %Z "$file")" -gt "$(stat -c %Y "$cache")" ]; then
            echo "configuring $build again: $package is new" >&2
            cmake "$build" >/dev/null
            return
        fi
    done
}

# The deb-src twin of the system's own Debian entries (for apt-get source):
# of debian.sources (deb822, as a container's image has it) or else of the
# deb lines of sources.list (as the installer writes it).
apt_folder=$root/etc/apt
sources=$apt_folder/sources.list.d/debian.sources
deb_src=$apt_folder/sources.list.d/dbms-deb-src.sources
[ -f "$sources" ] || deb_src=$apt_folder/sources.list.d/dbms-deb-src.list
want_sources() {
    [[ " ${sets[*]} " == *" web "* ]] && [ ! -f "$deb_src" ] &&
        { [ -f "$sources" ] || grep -qs '^deb ' "$apt_folder/sources.list"; } &&
        ! grep -qs -e '^Types:.*deb-src' -e '^deb-src ' "$apt_folder/sources.list" \
            "$apt_folder"/sources.list.d/*
}
deb_src_entries() {
    if [ -f "$sources" ]; then
        sed 's/^Types: deb$/Types: deb-src/' "$sources"
    else
        sed -n 's/^deb /deb-src /p' "$apt_folder/sources.list"
    fi
}
if [ ${#missing[@]} -eq 0 ] && ! want_sources; then
    reconfigure
    exit 0
fi

apt_options=(-y -q --no-install-recommends -o DPkg::Lock::Timeout=600)
# The command that installs the rest as root: apt-get alone, unless the
# deb-src entry is wanted too, which this script writes.
as_root() {
    if want_sources; then
        echo "$(cd "$(dirname "$0")" && pwd)/$(basename "$0") ${sets[*]}"
    else
        echo "apt-get install --no-install-recommends ${missing[*]}"
    fi
}
note() {
    local what=${missing[*]}
    want_sources && what="${what:+$what and }a deb-src entry for apt-get source"
    echo "note: $what not installed ($1); building and testing without what needs them;" \
        "to install what is missing, run as root: $(as_root)" >&2
}
if ! command -v apt-get >/dev/null 2>&1; then
    note "no apt-get"
    exit 0
fi
sudo=()
if [ "$(id -u)" != 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        sudo=(sudo)
    else
        note "not root, and no sudo"
        exit 0
    fi
fi
if want_sources; then
    deb_src_entries | "${sudo[@]}" tee "$deb_src" >/dev/null
    if [ ${#missing[@]} -eq 0 ]; then
        "${sudo[@]}" apt-get update -qq >/dev/null ||
            echo "note: apt-get update failed after adding $deb_src" >&2
        exit 0
    fi
fi
echo "installing ${missing[*]}" >&2
if ! { "${sudo[@]}" apt-get update -qq &&
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install "${apt_options[@]}" "${missing[@]}"; } \
    >/dev/null; then
    note "the installation failed"
    exit 0
fi
reconfigure installed
exit 0
