#!/usr/bin/env bash
# Line coverage of the evaluator, the handlers, the engine and the tokenizer
# over a fuzz corpus (default fuzz/corpus/lines and the standard input of every
# end-to-end case, as fuzz/run.sh seeds it): builds the fuzzer with clang's
# source-based coverage in build-fuzz-cov/, runs every input of the corpus
# once, and prints llvm-cov's report.
#
#   fuzz/coverage.sh [CORPUS_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
profiles=$(mktemp -d)
if [ $# -gt 0 ]; then
    corpus=("$(cd "$1" && pwd)")
else
    mkdir "$profiles/cases"
    python3 fuzz/case_seeds.py "$profiles/cases"
    corpus=("$(pwd)/fuzz/corpus/lines" "$profiles/cases")
fi
CXX=clang++ cmake -S . -B build-fuzz-cov -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDBMS_FUZZ=ON \
    -DDBMS_TESTS=OFF "-DCMAKE_CXX_FLAGS=-fprofile-instr-generate -fcoverage-mapping" >/dev/null
cmake --build build-fuzz-cov -j "$(nproc 2>/dev/null || echo 2)" --target dbms_fuzz >/dev/null
scratch=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch=/dev/shm
LLVM_PROFILE_FILE="$profiles/run.profraw" TMPDIR=$scratch \
    build-fuzz-cov/fuzz/dbms_fuzz -runs=0 -timeout=30 "${corpus[@]}" >"$profiles/fuzz.log" 2>&1
llvm-profdata merge -sparse "$profiles/run.profraw" -o "$profiles/run.profdata"
llvm-cov report build-fuzz-cov/fuzz/dbms_fuzz -instr-profile="$profiles/run.profdata" \
    language/*.cpp engine/*.cpp shell/tokenizer.cpp shell/dispatcher.cpp
rm -rf "$profiles"
