#!/usr/bin/env bash
# Installs what the build needs beyond a fresh machine's own packages: the
# libedit headers for line editing at a terminal. Without them (no root, no
# network) the build still succeeds and uses the plain line reader.
set -u
if [ -f /usr/include/histedit.h ]; then
    exit 0
fi
if ! command -v apt-get >/dev/null 2>&1; then
    echo "note: libedit-dev not installed (no apt-get); building without line editing" >&2
    exit 0
fi
sudo=""
if [ "$(id -u)" != 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        sudo="sudo"
    else
        echo "note: libedit-dev not installed (not root); building without line editing" >&2
        exit 0
    fi
fi
echo "installing libedit-dev for line editing at a terminal" >&2
if ! { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq libedit-dev; } >/dev/null; then
    echo "note: libedit-dev could not be installed; building without line editing" >&2
fi
exit 0
