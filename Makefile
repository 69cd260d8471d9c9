# The two commands of the README:
#   make run   builds the program dbms and starts it
#   make test  builds the programs and their tests and runs every test
# Both configure CMake in build/ on first use and install the packages they
# want (see tools/install-deps.sh). Also:
#   make install   the programs, manual pages, examples and guides under
#                  PREFIX (default /usr/local), below DESTDIR when it is set
#   make package   a Debian package of the same files (build/dbms_*.deb)
#   make clang     the tests again, built with clang and libc++, warnings as errors

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DEPS = tools/install-deps.sh
# CMake's own makefiles then print their progress lines, without a line for
# every directory they enter and leave.
MAKEFLAGS += --no-print-directory
# One target at a time (each builds in parallel itself): a target that
# installs packages may configure the build folder again, which must not
# happen under another one's build.
.NOTPARALLEL:

.PHONY: all run test build programs install package clang sanitize bench fuzz format clean web \
	deps-programs deps-build

all: build

# The packages a target wants, installed before the build folder is
# configured (tools/install-deps.sh configures it again when a package came
# after it was).
deps-programs:
	@$(DEPS) programs $(BUILD)
deps-build:
	@$(DEPS) programs package tests $(BUILD)

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

# Everything: the programs, the manual pages and the tests.
build: deps-build $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Just what it runs.
run: deps-programs $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS) --target dbms
	@$(BUILD)/dbms

test: build web
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The programs and their manual pages, what install and package take.
programs: deps-programs $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS) --target programs

# PREFIX and DESTDIR reach the recipe's shell in its environment, never in
# its text, so no character of theirs (a quote, a backquote) is read by the
# shell as anything but part of the path.
install: export PREFIX := $(PREFIX)
install: export DESTDIR := $(DESTDIR)
install: programs
	cmake --install "$(BUILD)" --prefix "$$PREFIX"

package: programs
	@$(DEPS) programs package $(BUILD)
	cd $(BUILD) && cpack -G DEB

# The unit, end-to-end and other tests built by a second toolchain (clang and
# its standard library libc++, GoogleTest built from its sources with them),
# with warnings as errors, so that code only one compiler or library takes
# is caught.
clang:
	@$(DEPS) programs tests clang
	CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release -DDBMS_WERROR=ON \
		-DCMAKE_CXX_FLAGS=-stdlib=libc++ -DDBMS_GTEST_SOURCE=/usr/src/googletest
	cmake --build build-clang -j $(JOBS)
	ctest --test-dir build-clang --output-on-failure -j $(JOBS)

# The tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	@$(DEPS) programs tests
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DDBMS_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# A minute of fuzzing the language from a random start, then the line reader,
# then a quarter minute for each of CSV import, the explainer, completion and
# the history and recovery files (needs clang++); CI runs the repeatable
# form instead, a fixed number of inputs from a fixed seed; see fuzz/run.sh.
fuzz:
	JOBS=$(JOBS) fuzz/run.sh 60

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

# The web page: $(BUILD)/web/, a static folder to put on any web space (see
# web/build.sh); left out with a note where its compiler cannot be installed.
.PHONY: web web-serve bench-web screenshots
web:
	@$(DEPS) web $(BUILD)
	@web/build.sh $(BUILD) $(JOBS)

# Serves the page on 127.0.0.1 only.
web-serve: web
	node web/serve.mjs $(BUILD)/web 8080

# The page in headless Chromium beside the native program: writes docs/bench.md's web part.
bench-web: build web
	python3 -c "import sys; sys.path.insert(0, 'bench'); import compare; compare.ensure_tools()"
	node bench/web_bench.mjs --build $(BUILD)

# Screenshots of the page in the light and the dark scheme: docs/web-light.png, docs/web-dark.png.
screenshots: web
	node web/test/screenshots.mjs $(BUILD)/web docs

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) build-sanitize build-clang build-bench build-fuzz
