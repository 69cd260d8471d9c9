# The two commands of the README:
#   make run   builds the program and starts it
#   make test  builds the program and its tests and runs every test
# Both configure CMake in build/ on first use and install the extra
# packages the build wants (see tools/install-deps.sh).

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all run test configure build sanitize bench fuzz format clean

all: build

$(BUILD)/CMakeCache.txt:
	@tools/install-deps.sh
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/dbms

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	@tools/install-deps.sh
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DDBMS_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# A minute of fuzzing from fuzz/corpus, then the line reader (needs clang++); see fuzz/run.sh.
fuzz:
	fuzz/run.sh 60

# The comparison with the sqlite3 shell: writes docs/bench.md and docs/bench.png.
bench:
	python3 bench/compare.py

# dbms-check: counterexamples on the university and on 10,000 tuples, and a
# class of 100 submissions graded; writes its section of docs/bench.md.
.PHONY: bench-check
bench-check: build
	python3 bench/check_bench.py --build $(BUILD)

# dbms-csv on a million-row CSV file: import, OPEN of what it wrote, export.
.PHONY: bench-csv
bench-csv: build
	python3 bench/csv_bench.py --build $(BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) build-sanitize build-bench build-fuzz
