#!/usr/bin/env bash
# Builds the fuzzers in build-fuzz/ and runs every harness of the table below
# from its seeds: the checked-in corpus fuzz/corpus/HARNESS/ and what a script
# here builds out of the tests (fuzz/case_seeds.py: the standard input of every
# end-to-end case; fuzz/surface_seeds.py KIND), copied into a folder of the
# run, so the committed corpus stays as it is. Two ways to run:
#
#   fuzz/run.sh [SECONDS] [ARGS...]   open-ended (make fuzz): each harness for
#                                     its share of SECONDS (default 60; at
#                                     least ten seconds each) from a random
#                                     start, so every run tries new inputs
#   fuzz/run.sh --repeatable [ARGS...]
#                                     what CI runs: each harness its fixed
#                                     number of inputs from a fixed seed, so
#                                     that one commit gives one verdict on
#                                     every machine (about two minutes here)
#
#   fuzz/run.sh 600 -fork=8           ten minutes in eight processes
#
# Any finding (a sanitizer report, a broken property, a leak, a timeout,
# running out of memory) makes the script exit non-zero; the input that
# caused it is kept in the folder the script prints. Once the fault is
# mended, copy that input into fuzz/corpus/HARNESS/ under a name that says
# what it found: every finding stays a seed, which the repeatable run tries on
# every commit. Extra arguments go to libFuzzer. Last, the course algebra's
# SQL is run against SQLite on random queries (tests/sql/).
set -euo pipefail
cd "$(dirname "$0")/.."

# harness: its program is build-fuzz/fuzz/dbms_fuzz_HARNESS (the language's is
# dbms_fuzz); seeds: cases (case_seeds.py), a KIND of surface_seeds.py, or -;
# max_len and timeout (seconds) of one input, - for libFuzzer's default;
# share: the part of SECONDS it fuzzes for; runs: the inputs of the
# repeatable run, about as many as the open-ended run tries here.
harnesses=(
    # harness    seeds       max_len  timeout  share  runs
    "lines       cases       -        10       1/1    25000"
    "line_reader -           1024     10       1/6    60000"
    "csv_import  csv         4096     20       1/4    5000"
    "explain     explain     4096     20       1/4    7000"
    "completion  completion  4096     20       1/4    80000"
    "state_files state       81920    20       1/4    10000"
    "grading     grading     16384    20       1/4    6000"
)
# The seed of the repeatable run's random choices.
repeatable_seed=1

repeatable=0
seconds=60
if [ "${1:-}" = --repeatable ]; then
    repeatable=1
    shift
elif [ $# -gt 0 ]; then
    seconds=$1
    shift
fi

CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDBMS_FUZZ=ON \
    -DDBMS_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" --target dbms_fuzz \
    dbms_fuzz_line_reader dbms_surface_fuzzers

# SAVE syncs every script to its device; a memory-backed folder keeps that
# from dominating the run.
scratch=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    scratch=/dev/shm
fi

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

for entry in "${harnesses[@]}"; do
    read -r name seeds max_len timeout share runs <<<"$entry"
    program=build-fuzz/fuzz/dbms_fuzz_$name
    [ "$name" = lines ] && program=build-fuzz/fuzz/dbms_fuzz
    # A harness left out of the build (its companion's libraries are
    # missing) is passed over.
    if [ ! -x "$program" ]; then
        echo "$(basename "$program"): not built, passed over"
        continue
    fi
    work=$(mktemp -d "${TMPDIR:-/tmp}/dbms-fuzz-$name-XXXXXX")
    mkdir "$work/seeds" "$work/corpus" "$work/findings"
    if [ -d "fuzz/corpus/$name" ]; then
        cp -r "fuzz/corpus/$name/." "$work/seeds/"
    fi
    case $seeds in
        -) ;;
        cases) python3 fuzz/case_seeds.py "$work/seeds" ;;
        *) python3 fuzz/surface_seeds.py "$seeds" "$work/seeds" ;;
    esac
    # The seeds are named in one order, whatever order the folder lists them
    # in on this file system; what the run finds goes to $work/corpus.
    options=(-timeout="$timeout" -print_final_stats=1 -artifact_prefix="$work/findings/")
    if [ -n "$(ls -A "$work/seeds")" ]; then
        find "$work/seeds" -type f | LC_ALL=C sort | paste -sd, >"$work/seeds.list"
        options+=(-seed_inputs="@$work/seeds.list")
    fi
    [ "$max_len" != - ] && options+=(-max_len="$max_len")
    [ "$name" = lines ] && options+=(-dict=fuzz/dbms.dict)
    if [ "$repeatable" = 1 ]; then
        # Nothing that differs between machines or runs steers the
        # mutations: no reload of the corpus folder (only this run changes
        # it), and none of the values of the program's comparisons, which
        # hold addresses that differ from one run to the next.
        options+=(-seed="$repeatable_seed" -runs="$runs" -reload=0 -use_cmp=0)
        what="$runs inputs from seed $repeatable_seed"
    else
        IFS=/ read -r part whole <<<"$share"
        time_share=$((seconds * part / whole > 10 ? seconds * part / whole : 10))
        options+=(-max_total_time="$time_share")
        what="${time_share}s"
    fi
    echo "fuzzing $name: $what; findings go to $work/findings"
    # The harness's scratch folder goes with the run, also after an abort.
    tmp=$(mktemp -d "$scratch/dbms-fuzz-scratch-XXXXXX")
    status=0
    TMPDIR=$tmp "$program" "${options[@]}" "$@" "$work/corpus" >"$work/fuzz.log" 2>&1 ||
        status=$?
    rm -rf "$tmp"
    report "fuzzing $name"
done

# The course algebra's SQL against SQLite on random queries (tests/sql/): in
# make test with a fixed seed; here open-ended with a seed of its own and a
# database for every tenth of a second asked, repeatable with the run's seed.
cmake --build build-fuzz -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" --target dbms >/dev/null
seed=${DBMS_SQL_SEED:-$RANDOM}
if [ "$repeatable" = 1 ]; then
    seed=$repeatable_seed
fi
echo "the SQL of the course algebra against SQLite, seed $seed"
python3 tests/sql/sql_differential_test.py build-fuzz/dbms --seed "$seed" \
    --databases $(( seconds * 10 > 200 ? seconds * 10 : 200 )) --depth 5
