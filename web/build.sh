#!/usr/bin/env bash
# Builds the web page: BUILD/web/, a static folder (make web).
#
#   web/build.sh BUILD JOBS
#
# The engine is compiled to WebAssembly with Debian's emscripten in
# BUILD/wasm (the project's own CMakeLists.txt under emcmake), then
# web/build.mjs bundles the page around it with the npm packages of
# web/package-lock.json (npm ci). Without emscripten or node the page is left
# out with a note, as a companion whose libraries are missing is.
set -euo pipefail
build=${1:-build}
jobs=${2:-2}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

note() {
    echo "note: the web page is not built ($1)" >&2
    exit 0
}
command -v emcmake >/dev/null 2>&1 || note "emscripten is not installed; tools/install-deps.sh web installs it"
command -v node >/dev/null 2>&1 || note "node is not installed; tools/install-deps.sh web installs it"
command -v npm >/dev/null 2>&1 || note "npm is not installed; tools/install-deps.sh web installs it"
# emscripten's optimiser needs Debian's acorn, also when the node on PATH is
# not Debian's own.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# The compiler keeps the libraries it builds in its cache: the system's when
# it may be written, else a copy of it in the build folder.
system_cache=$(em-config CACHE 2>/dev/null || true)
if [ -n "$system_cache" ] && [ ! -w "$system_cache" ]; then
    export EM_CACHE="$root/$build/emscripten-cache"
    if [ ! -d "$EM_CACHE" ]; then
        mkdir -p "$EM_CACHE" && cp -r "$system_cache/." "$EM_CACHE/"
    fi
fi

if [ ! -f "$build/wasm/CMakeCache.txt" ]; then
    emcmake cmake -S . -B "$build/wasm" -DCMAKE_BUILD_TYPE=Release -DDBMS_TESTS=OFF >/dev/null
fi
cmake --build "$build/wasm" -j "$jobs"

# npm ci only when the lockfile differs from the one the packages were
# installed from (a copy kept beside them: a merge or a checkout may leave
# the lockfile older than the packages while it names others).
installed=web/node_modules/.installed-package-lock.json
if ! cmp -s web/package-lock.json "$installed"; then
    (cd web && npm ci --no-audit --no-fund --loglevel=error)
    cp web/package-lock.json "$installed"
fi
rm -rf "$build/web"
node web/build.mjs "$build/wasm" "$build/web"
echo "web page: $build/web/ ($(du -sh "$build/web" | cut -f1))"
