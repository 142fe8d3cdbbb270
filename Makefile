# The two commands of the README:
#   make run    installs what is missing, builds, and runs qxrun on the bundled sample data
#   make test   installs what is missing, builds, and runs every test in a normal build, in a
#               Clang build and in a build with AddressSanitizer + UndefinedBehaviorSanitizer

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
RUN_ARGS ?=
FUZZ_SECONDS ?= 600
PREFIX ?= /usr/local

.PHONY: run test bench deps build build-asan build-clang build-fuzz fuzz format format-check tidy clean install package
.PHONY: web-check web-format bench-report report-screenshot

deps:
	scripts/install-deps

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

build-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

# The same sources once more with Clang, so that neither compiler's warnings go unseen.
build-clang: deps
	cmake --preset clang >/dev/null
	cmake --build --preset clang -j $(JOBS)

# The libFuzzer programs of fuzz/ (Clang, ASan + UBSan). `make fuzz` runs each target for
# FUZZ_SECONDS seconds, all at once; the test command runs each for 20 seconds.
build-fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

fuzz: build-fuzz
	scripts/fuzz $(FUZZ_SECONDS)

# Only the program and the host modules it loads; the test suite is built by `make test`.
run: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target qxrun
	./build/release/qxrun --data data $(RUN_ARGS)

# Every suite runs even when one before it fails; the command fails at the end, naming them.
test: build build-asan build-clang build-fuzz format-check web-check
	@failed=""; \
	scripts/fuzz 20 || failed="$$failed fuzz"; \
	$(MAKE) --no-print-directory tidy || failed="$$failed tidy"; \
	ctest --preset release -j $(JOBS) || failed="$$failed release"; \
	ctest --preset clang -j $(JOBS) || failed="$$failed clang"; \
	ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --preset asan -j $(JOBS) || failed="$$failed asan"; \
	if [ -n "$$failed" ]; then echo "make test: failed:$$failed"; exit 1; fi

# Installs the program, its manual page, the bash completion and the sample regions.
install: build
	cmake --install build/release --prefix $(PREFIX)

# The Debian package, in build/release.
package: build
	cd build/release && cpack -G DEB

# Benchmarks, not part of `make test`: each line below prints its own table (see
# docs/performance.md). BASELINE=FILE times another qxrun build beside this one.
BENCH_ARGS ?=
# The literature's benchmark: by default every fifth instance for 10 s each; the table of
# docs/planning.md is VRPLIB_EVERY=1 VRPLIB_SECONDS=60.
VRPLIB ?= ../shared/data/vrplib
VRPLIB_SECONDS ?= 10
VRPLIB_EVERY ?= 5
VRPLIB_JOBS ?= 4
bench: build
	python3 bench/run.py --build build/release $(if $(BASELINE),--baseline $(BASELINE)) $(BENCH_ARGS)
	./build/release/viewerbench ./build/release/genregion
	./build/release/planbench ./build/release/genregion data
	python3 bench/vrplib_table.py --planbench build/release/planbench --data $(VRPLIB) \
	  --seconds $(VRPLIB_SECONDS) --every $(VRPLIB_EVERY) --jobs $(VRPLIB_JOBS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

# The static checks of .clang-tidy over src/, with the Clang build's compile commands;
# any finding fails.
tidy: build-clang
	run-clang-tidy -p build/clang -j $(JOBS) -quiet '$(CURDIR)/src/' >build/tidy.log 2>&1 || \
	  { sed 's/\x1b\[[0-9;]*m//g' build/tidy.log | grep -E 'warning:|error:' | sort -u; echo "make tidy: see build/tidy.log"; exit 1; }

clean:
	rm -rf build

# The web page's tools and browser-test driver, pinned by web/package-lock.json.
web/node_modules/.package-lock.json: web/package-lock.json web/package.json | deps
	cd web && npm ci --no-audit --no-fund

web-check: web/node_modules/.package-lock.json
	cd web && npx prettier --check . && npx eslint .

web-format: web/node_modules/.package-lock.json
	cd web && npx prettier --write .

bench: bench-report

# Open and step times of the report pages of generated regions in headless Chromium.
bench-report: build web/node_modules/.package-lock.json
	node web/bench/report-bench.mjs build/release/qxrun build/release/genregion

# The README's picture of the report page, taken by the browser tests.
report-screenshot: build web/node_modules/.package-lock.json
	QXRUN_SCREENSHOT=docs/report.png QXRUN=build/release/qxrun GENREGION=build/release/genregion \
	  node web/tests/report.test.mjs
