# Entry points: `make demo` runs the tool on a bundled example, `make test` runs
# every test. Both install what a fresh machine lacks and build first.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
THREAD_BUILD ?= build-thread
RELEASE_BUILD ?= build-release
FUZZ_BUILD ?= build-fuzz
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

demo: build
	scripts/demo $(BUILD)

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
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQX_FUZZ=ON -DZQX_BUILD_TESTS=OFF -DZQX_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(THREAD_BUILD) $(RELEASE_BUILD) $(FUZZ_BUILD)
