#!/usr/bin/env bash
# Builds the fuzzer in build-fuzz/ and fuzzes for SECONDS (default 60) from a
# copy of fuzz/corpus and the standard input of every end-to-end case
# (written by fuzz/case_seeds.py), so the committed corpus stays as it is.
# Any finding (a sanitizer report, a broken invariant, a leak, a timeout,
# running out of memory) makes the script exit non-zero; the input that caused
# it is kept in the folder the script prints. Extra arguments go to libFuzzer.
#
#   fuzz/run.sh             60 seconds, one process
#   fuzz/run.sh 600 -fork=8 ten minutes in eight processes
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true

CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDBMS_FUZZ=ON \
    -DDBMS_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)" --target dbms_fuzz

work=$(mktemp -d "${TMPDIR:-/tmp}/dbms-fuzz-run-XXXXXX")
mkdir "$work/corpus" "$work/findings"
cp fuzz/corpus/* "$work/corpus/"
python3 fuzz/case_seeds.py "$work/corpus"
# SAVE syncs every script to its device; a memory-backed folder keeps that
# from dominating the run.
scratch=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    scratch=/dev/shm
fi
echo "fuzzing for ${seconds}s; findings go to $work/findings"
status=0
TMPDIR=$scratch build-fuzz/fuzz/dbms_fuzz -dict=fuzz/dbms.dict -max_total_time="$seconds" \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$work/findings/" "$@" \
    "$work/corpus" >"$work/fuzz.log" 2>&1 || status=$?
grep -E '^(#[0-9]+ *DONE|Done|stat::|INFO: -fork|#[0-9]+: cov)' "$work/fuzz.log" | tail -n 12 || true
if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/findings")" ]; then
    tail -n 60 "$work/fuzz.log"
    echo "fuzzing found a problem (status $status); inputs in $work/findings:"
    ls "$work/findings"
    exit 1
fi
rm -rf "$work"
echo "fuzzing: no findings"
