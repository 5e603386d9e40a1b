# Entry points: `make demo` runs the tool on a bundled example, `make test` runs
# every test. Both install what a fresh machine lacks and build first. Every
# target builds in a folder of its own, so switching between them rebuilds nothing.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
THREAD_BUILD ?= build-thread
RELEASE_BUILD ?= build-release
FUZZ_BUILD ?= build-fuzz
DEMO_BUILD ?= build-demo
DEMO_OUTPUT ?= demo-output
INSTALL_BUILD ?= build-install
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all deps build test demo check-sanitize check-thread bench fuzz install clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Builds only the two programs the demo runs, and leaves the run's files in $(DEMO_OUTPUT).
demo: deps
	cmake -S . -B $(DEMO_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DZQX_BUILD_TESTS=OFF -DZQX_BUILD_BENCH=OFF
	cmake --build $(DEMO_BUILD) -j $(JOBS) --target zqx2csv zqx
	scripts/demo $(DEMO_BUILD) $(DEMO_OUTPUT)

check-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DZQX_SANITIZE=ON -DZQX_BUILD_BENCH=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# The library's tests under ThreadSanitizer, among them several threads on one
# file through every reader interface, and the writers' locks.
check-thread: deps
	cmake -S . -B $(THREAD_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQX_THREAD_SANITIZE=ON -DZQX_BUILD_BENCH=OFF
	cmake --build $(THREAD_BUILD) -j $(JOBS) --target test_zqxread
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --test-dir $(THREAD_BUILD) --output-on-failure -j $(JOBS) -L '^zqxread$$'

bench:
	@scripts/install-deps --bench
	cmake -S . -B $(RELEASE_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DZQX_BUILD_TESTS=OFF
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	bench/run $(RELEASE_BUILD)

FUZZ_SECONDS ?= 60
fuzz:
	@scripts/install-deps --fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQX_FUZZ=ON -DZQX_BUILD_TESTS=OFF -DZQX_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Release binaries from a build folder of their own, installed under $(PREFIX).
install: deps
	cmake -S . -B $(INSTALL_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DZQX_BUILD_TESTS=OFF -DZQX_BUILD_BENCH=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(INSTALL_BUILD) -j $(JOBS)
	cmake --install $(INSTALL_BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(THREAD_BUILD) $(RELEASE_BUILD) $(FUZZ_BUILD) $(DEMO_BUILD) $(INSTALL_BUILD) $(DEMO_OUTPUT)
