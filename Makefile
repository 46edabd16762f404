# Lumenfold: `make run` starts the program, `make test` runs the whole test suite.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench tsan asan fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

# A new build folder is made with Ninja, whose check of an unchanged tree takes a fraction of a
# second; a folder made earlier keeps the generator it was made with.
GENERATOR = $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,-G Ninja)

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(BUILD_DIR)/program/Lumenfold_artefacts/Release/Lumenfold

# Every test runs under a virtual display so component and snapshot tests work headless.
# Most entries wait on device time limits rather than compute: the programs that wait longest run
# several of their shards side by side inside one entry (lumen_test_side_by_side in
# tests/CMakeLists.txt), so TEST_JOBS entries at once (one per core) keep more processes waiting
# than there are cores, while the programs that compute take no more cores than there are. The
# shards side by side take their places from one pool of the user's (four times the cores; set
# LUMEN_TEST_SLOTS to change it), shared with any other test run going on at the same time.
TEST_JOBS ?= $(shell nproc)
test: build
	@cd $(BUILD_DIR) && xvfb-run -a -s "-screen 0 1920x1080x24" \
		ctest --output-on-failure -j $(TEST_JOBS) --timeout 600

bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target lumen_benchmarks
	@xvfb-run -a $(BUILD_DIR)/bench/lumen_benchmarks

# Every integration test (the CTest entries labelled integration: protocol, panels, presets, shell,
# link, the simulated devices and each model's fault-matrix entry) under ThreadSanitizer, in a build
# folder of its own. scripts/tsan.supp holds the few third-party reports left out, each with its reason.
tsan: deps
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMEN_TSAN=ON >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	@cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/scripts/tsan.supp" \
		xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j $(JOBS) --timeout 1200 -L integration

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, in a build folder of its own.
asan: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMEN_ASAN=ON >/dev/null
	@ASAN_OPTIONS=detect_leaks=0 cmake --build build-asan -j $(JOBS)
	@cd build-asan && ASAN_OPTIONS="detect_leaks=1:halt_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
		xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j $(JOBS) --timeout 1200

# The libFuzzer harnesses (clang, AddressSanitizer, UndefinedBehaviorSanitizer), each run for
# FUZZ_SECONDS (default 60) from its seed corpus in fuzz/corpus, FUZZ_PARALLEL (default 1) at a time;
# every harness runs, findings go to build-fuzz/fuzz/findings, and the run fails at the end when
# any harness found something.
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 1
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMEN_FUZZ=ON >/dev/null
	@ASAN_OPTIONS=detect_leaks=0 cmake --build build-fuzz -j $(JOBS) --target lumen_fuzzers
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_PARALLEL=$(FUZZ_PARALLEL) xvfb-run -a bash scripts/run-fuzzers.sh build-fuzz

clean:
	rm -rf $(BUILD_DIR) build-tsan build-asan build-fuzz
