#!/usr/bin/env bash
# The README's "Getting started" tried on a fresh Debian 12, for a maintainer
# before a release (not part of make test: it needs root and debootstrap,
# downloads about a gigabyte and takes a few minutes).
#
#   sudo tools/try-getting-started.sh [--keep-logs FOLDER]
#
# Makes a minimal Debian 12 (debootstrap --variant=minbase bookworm) in a new
# folder under /var/tmp, with the archive, its updates and its security
# updates as an installed system lists them, installs there only what the
# README asks for (g++ cmake make python3, and git to clone this checkout's
# HEAD), and then, in clones of it:
#   1. as an ordinary user without sudo, echo 'EXIT ;' | make run: the
#      program is built without what it cannot install, and the note ends
#      with the command to run as root;
#   2. as root, echo 'EXIT ;' | make run and then make test, each timed, with
#      the packages each of them installed.
# It passes when both commands succeed as root and the web page's tests ran
# (CTest reports them passed, not skipped). At the end every process still
# running in the fresh system is ended, everything mounted there unmounted,
# and the folder removed.
#
# Environment: DEBIAN_MIRROR (default http://deb.debian.org/debian; the
# security archive is its sibling debian-security); EXTRA_CA, a file of
# certificates the fresh system is to trust as well (a network that reaches
# the archive and the npm registry through a proxy of its own).
set -u

mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
keep=""
if [ "${1:-}" = --keep-logs ] && [ -n "${2:-}" ]; then
    keep=$(mkdir -p "$2" && cd "$2" && pwd)
fi
project=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" != 0 ] || ! command -v debootstrap >/dev/null; then
    echo "try-getting-started: run as root, with debootstrap installed (apt-get install debootstrap)" >&2
    exit 2
fi

work=$(mktemp -d /var/tmp/dbms-fresh-XXXXXX)
system=$work/system
logs=$work/logs
mkdir -p "$system" "$logs"
verdict=2

log() { echo "[$(date +%T)] $*"; }

# The processes whose root is the fresh system, by their ids.
inside() {
    local entry
    for entry in /proc/[0-9]*; do
        [ "$(readlink "$entry/root" 2>/dev/null)" = "$system" ] && echo "${entry#/proc/}"
    done
}
finish() {
    trap - EXIT INT TERM
    local pid target
    for pid in $(inside); do kill -KILL "$pid" 2>/dev/null; done
    findmnt -rn -o TARGET | grep -F "$system/" | sort -r | while read -r target; do
        umount "$target" || umount -l "$target"
    done
    [ -n "$keep" ] && cp -r "$logs/." "$keep/"
    if findmnt -rn -o TARGET | grep -qF "$system/"; then
        log "something is still mounted under $system: it is left in place"
    else
        rm -rf --one-file-system "$work"
    fi
    exit "$verdict"
}
trap finish EXIT
trap 'verdict=2; exit' INT TERM

# Runs a command in the fresh system as USER, from a clean environment.
as() {
    local user=$1 home=/root path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
    shift
    if [ "$user" != root ]; then
        home=/home/$user path=/usr/local/bin:/usr/bin:/bin
    fi
    chroot --userspec="$user:$user" "$system" /usr/bin/env -i HOME="$home" PATH="$path" \
        USER="$user" LOGNAME="$user" LANG=C.UTF-8 TERM=dumb \
        ${ca:+NODE_EXTRA_CA_CERTS=$ca} /bin/bash -c "cd && $*"
}
packages() { chroot "$system" dpkg-query -W -f='${Package}\n' | sort >"$logs/$1"; }
added() { comm -13 "$logs/$1" "$logs/$2" | tee "$logs/added-by-$3" | wc -l; }
seconds_since() { echo $(($(date +%s) - $1)); }

log "debootstrap --variant=minbase bookworm into $system"
if ! debootstrap --variant=minbase bookworm "$system" "$mirror" >"$logs/debootstrap.log" 2>&1; then
    tail -n 5 "$logs/debootstrap.log"
    exit
fi
packages minbase
cat >"$system/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb ${mirror%/debian}/debian-security bookworm-security main
EOF
cp /etc/resolv.conf "$system/etc/resolv.conf"
# No service that a package brings is started.
printf '#!/bin/sh\nexit 101\n' >"$system/usr/sbin/policy-rc.d"
chmod 755 "$system/usr/sbin/policy-rc.d"
ca=""
if [ -n "${EXTRA_CA:-}" ]; then
    mkdir -p "$system/usr/local/share/ca-certificates"
    cp "$EXTRA_CA" "$system/usr/local/share/ca-certificates/extra.crt"
    cp "$EXTRA_CA" "$system/etc/extra-ca.pem"
    ca=/etc/extra-ca.pem
fi
for folder in proc sys dev dev/pts dev/shm; do
    mount --bind "/$folder" "$system/$folder" || exit
done

log "apt-get install --no-install-recommends g++ cmake make python3 git"
if ! as root "apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
    --no-install-recommends g++ cmake make python3 git" >"$logs/prerequisites.log" 2>&1; then
    tail -n 5 "$logs/prerequisites.log"
    exit
fi
packages prerequisites
git -C "$project" bundle create "$system/srv/dbms.bundle" HEAD >/dev/null 2>&1 &&
    chmod 644 "$system/srv/dbms.bundle" || exit
chroot "$system" useradd -m student

log "as a user without sudo: git clone && echo 'EXIT ;' | make run"
start=$(date +%s)
as student "git clone -q /srv/dbms.bundle dbms && cd dbms && echo 'EXIT ;' | make run" \
    >"$logs/user-make-run.log" 2>&1
user_status=$?
log "exit $user_status in $(seconds_since "$start") s; its notes:"
grep '^note:' "$logs/user-make-run.log" | sed 's/^/    /'

log "as root: git clone && echo 'EXIT ;' | make run"
start=$(date +%s)
as root "git clone -q /srv/dbms.bundle dbms && cd dbms && echo 'EXIT ;' | make run" \
    >"$logs/root-make-run.log" 2>&1
run_status=$?
run_seconds=$(seconds_since "$start")
packages after-run
log "exit $run_status in $run_seconds s, $(added prerequisites after-run make-run) packages installed"

log "as root: make test"
start=$(date +%s)
as root "cd dbms && make test" >"$logs/root-make-test.log" 2>&1
test_status=$?
test_seconds=$(seconds_since "$start")
packages after-test
log "exit $test_status in $test_seconds s, $(added after-run after-test make-test) packages installed"
grep -E '^note:|tests passed|Skipped|\*\*\*Failed|Not Run' "$logs/root-make-test.log" | sort -u |
    sed 's/^/    /'
as root "node --version; npm --version" 2>&1 | sed 's/^/    node, npm: /'

web_ran=no
grep -qE 'Test +#[0-9]+: web\.page \.+ +Passed' "$logs/root-make-test.log" && web_ran=yes
verdict=1
[ "$run_status" = 0 ] && [ "$test_status" = 0 ] && [ "$web_ran" = yes ] && verdict=0
log "fresh Debian 12: make run exit $run_status (${run_seconds} s), make test exit $test_status" \
    "(${test_seconds} s), the page's tests ran: $web_ran; a user without sudo: exit $user_status"
