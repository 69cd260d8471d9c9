#!/usr/bin/env bash
# Builds the fuzzers in build-fuzz/ and fuzzes the language for SECONDS
# (default 60) from a copy of fuzz/corpus and the standard input of every
# end-to-end case (written by fuzz/case_seeds.py), so the committed corpus
# stays as it is; then the plain line reader for a sixth of that; then each
# harness of the newer surfaces (CSV import, the explainer, Tab completion,
# the history and recovery files, the grader's reading of keys and
# submissions) for a quarter of it, from seeds that
# fuzz/surface_seeds.py builds out of the existing tests. Any finding
# (a sanitizer report, a broken invariant, a leak, a timeout, running out of
# memory) makes the script exit non-zero; the input that caused it is kept in
# the folder the script prints. Extra arguments go to libFuzzer.
#
#   fuzz/run.sh             60 seconds, one process
#   fuzz/run.sh 600 -fork=8 ten minutes in eight processes
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true

CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDBMS_FUZZ=ON \
    -DDBMS_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" --target dbms_fuzz \
    dbms_fuzz_line_reader dbms_surface_fuzzers

# The summary of the run in $work; on a finding, the log's end and exit 1.
report() {
    grep -E '^(#[0-9]+ *DONE|Done|stat::|INFO: -fork|#[0-9]+: cov)' "$work/fuzz.log" |
        tail -n 12 || true
    if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/findings")" ]; then
        tail -n 60 "$work/fuzz.log"
        echo "$1 found a problem (status $status); inputs in $work/findings:"
        ls "$work/findings"
        exit 1
    fi
    rm -rf "$work"
    echo "$1: no findings"
}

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
report "fuzzing"

# The plain line reader, for a sixth of the time (at least ten seconds), from
# an empty corpus: its inputs are scripts of system call answers.
reader_seconds=$(( seconds / 6 > 10 ? seconds / 6 : 10 ))
work=$(mktemp -d "${TMPDIR:-/tmp}/dbms-fuzz-reader-XXXXXX")
mkdir "$work/corpus" "$work/findings"
echo "fuzzing the line reader for ${reader_seconds}s; findings go to $work/findings"
status=0
build-fuzz/fuzz/dbms_fuzz_line_reader -max_total_time="$reader_seconds" -max_len=1024 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$work/findings/" "$@" \
    "$work/corpus" >"$work/fuzz.log" 2>&1 || status=$?
report "fuzzing the line reader"

# The newer surfaces, each for a quarter of the time (at least ten seconds).
# A harness left out of the build (its companion's libraries are missing) is
# passed over.
surface_seconds=$(( seconds / 4 > 10 ? seconds / 4 : 10 ))
for harness in csv_import:csv:4096 explain:explain:4096 completion:completion:4096 \
    state_files:state:81920 grading:grading:16384; do
    IFS=: read -r name seeds max_len <<<"$harness"
    program=build-fuzz/fuzz/dbms_fuzz_$name
    if [ ! -x "$program" ]; then
        echo "dbms_fuzz_$name: not built, passed over"
        continue
    fi
    work=$(mktemp -d "${TMPDIR:-/tmp}/dbms-fuzz-$name-XXXXXX")
    mkdir "$work/corpus" "$work/findings"
    python3 fuzz/surface_seeds.py "$seeds" "$work/corpus"
    echo "fuzzing $name for ${surface_seconds}s; findings go to $work/findings"
    # The harness's scratch folder goes with the run, also after an abort.
    tmp=$(mktemp -d "$scratch/dbms-fuzz-scratch-XXXXXX")
    status=0
    TMPDIR=$tmp "$program" -max_total_time="$surface_seconds" -max_len="$max_len" -timeout=20 \
        -print_final_stats=1 -artifact_prefix="$work/findings/" "$@" \
        "$work/corpus" >"$work/fuzz.log" 2>&1 || status=$?
    rm -rf "$tmp"
    report "fuzzing $name"
done
