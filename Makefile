# SPDX-License-Identifier: MIT
# Entry points: `make demo` runs the tool on a bundled example, `make test` runs
# every test. Both install what a fresh machine lacks and build first. Every
# target builds in a folder of its own, so switching between them rebuilds nothing.
# Each folder is configured by the preset of CMakePresets.json that names it, with
# the same settings as `cmake --preset NAME` by hand; this file adds only what
# belongs to the machine (the compiler cache, the Python with numpy, and the
# generator where Ninja is missing).
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
THREAD_BUILD ?= build-thread
RELEASE_BUILD ?= build-release
FUZZ_BUILD ?= build-fuzz
DEMO_BUILD ?= build-demo
DEMO_OUTPUT ?= demo-output
INSTALL_BUILD ?= build-install
MINIMAL_BUILD ?= build-minimal
AARCH64_BUILD ?= build-aarch64
WINDOWS_BUILD ?= build-windows
PACKAGE_DIR ?= dist
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
# What the build uses is looked up when a recipe runs, after `deps` has
# installed what a fresh machine lacks, not when this file is read. The presets
# ask for Ninja; without it, make's own generator.
CMAKE_GEN = $(shell command -v ninja >/dev/null 2>&1 || echo "-G 'Unix Makefiles'")
# The compiler cache, when there is one.
CCACHE = $(shell command -v ccache 2>/dev/null)
LAUNCHER = $(if $(CCACHE),-DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE))
# Paths under the checkout are hashed relative to it, so a fresh clone elsewhere
# (CI's) finds what an earlier clone compiled.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# The first python3 on the PATH that has numpy runs the Python module's tests;
# PYTHON=... chooses another.
PYTHON ?= $(shell for p in $$(which -a python3 2>/dev/null); do $$p -c 'import numpy' 2>/dev/null && { echo $$p; break; }; done)
PYTHON_ARG = $(if $(PYTHON),-DPython3_EXECUTABLE=$(PYTHON))
# The machine's part of every configure step, and of the native developer
# builds (whose presets make warnings errors and leave the benches out).
MACHINE = $(CMAKE_GEN) $(LAUNCHER)
DEV = $(MACHINE) $(PYTHON_ARG)

.PHONY: all deps build test demo check-sanitize check-minimal check-thread check-aarch64 check-windows package compare-targets bench fuzz install clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake --preset dev -B $(BUILD) $(DEV)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Builds only the two programs the demo runs, and leaves the run's files in $(DEMO_OUTPUT).
demo: deps
	cmake --preset demo -B $(DEMO_BUILD) $(MACHINE)
	cmake --build $(DEMO_BUILD) -j $(JOBS) --target zqx2csv zqx
	scripts/demo $(DEMO_BUILD) $(DEMO_OUTPUT)

check-sanitize: deps
	cmake --preset sanitize -B $(SANITIZE_BUILD) $(DEV)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS) -LE '^packaging$$'

# The build a packager makes first, every optional part off, and its tests
# (the batched reads off too, so the suite also runs on positioned reads alone).
check-minimal: deps
	cmake --preset minimal -B $(MINIMAL_BUILD) $(DEV)
	cmake --build $(MINIMAL_BUILD) -j $(JOBS)
	ctest --test-dir $(MINIMAL_BUILD) --output-on-failure -j $(JOBS) -LE '^packaging$$'

# The library's tests under ThreadSanitizer, among them several threads on one
# file through every reader interface, and the writers' locks, with the zqx
# commands that write through them; then zqx2csv's
# threaded phases (read-ahead, formatting workers, parallel sort): the
# in-process comparison of 1, 2 and 4 threads, and the program built with 2
# and 4 threads on the byte comparisons and the runs that fail part-way (a
# report from the sanitizer in a run's standard error fails its test).
# The batched reads are left out here: ThreadSanitizer cannot see that the
# kernel unmaps one thread's finished read queue before another thread's queue
# is mapped at the same address, and reports the reuse as a race.
check-thread: deps
	cmake --preset thread -B $(THREAD_BUILD) $(DEV)
	cmake --build $(THREAD_BUILD) -j $(JOBS) --target test_zqxread test_zqx test_e2e
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --test-dir $(THREAD_BUILD) --output-on-failure -j $(JOBS) -L '^(zqxread|zqx)$$'
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --test-dir $(THREAD_BUILD) --output-on-failure -j $(JOBS) -L '^(e2e|threads)$$' \
	    -R '^(ExtractionOnThreads|RunThreads)\.|^threads[24]\.(OneValuePathDifferential|ExtractionEndToEnd|FullDisk|Faults|SummaryFile|ZoneFiles|Interruptions)\.'

# The cross-built suites: Linux aarch64 under qemu-user, Windows x86-64 under
# Wine (its own WINEPREFIX in the build folder, set up once). Tests that cannot
# run on a target skip themselves by name; the count is printed at the end.
WINE_ENV = WINEPREFIX=$(abspath $(WINDOWS_BUILD))/wineprefix WINEDEBUG=-all
check-aarch64:
	@scripts/install-deps --aarch64
	cmake --preset aarch64 -B $(AARCH64_BUILD) $(MACHINE)
	cmake --build $(AARCH64_BUILD) -j $(JOBS)
	scripts/run-suite $(AARCH64_BUILD) -j $(JOBS)

# The Wine prefix is made before the build, whose test discovery runs the
# test programs under Wine already; no Mono or Gecko is asked for. One Wine
# server stays up through the build and the suite (stopped at the end), which
# spares each test program Wine's start. A first program with its standard
# streams on /dev/null starts the session's services: they inherit the first
# program's streams, and were they a test's pipe, CTest (or the discovery)
# would wait for its end of file until the server stopped.
check-windows:
	@scripts/install-deps --windows
	cmake --preset windows -B $(WINDOWS_BUILD) $(MACHINE)
	export $(WINE_ENV) WINEDLLOVERRIDES="mscoree,mshtml="; \
	[ -d $(WINDOWS_BUILD)/wineprefix ] || wineboot --init >/dev/null 2>&1; \
	wineserver -k >/dev/null 2>&1; wineserver -w; \
	wineserver -p >/dev/null 2>&1; trap 'wineserver -k >/dev/null 2>&1' EXIT; \
	wine cmd /c exit </dev/null >/dev/null 2>&1; \
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) && scripts/run-suite $(WINDOWS_BUILD) -j $(JOBS)

# Release archives of the three targets in $(PACKAGE_DIR)/, each from a Release
# build folder of its own; the Windows one is then unpacked into a fresh folder
# and its zqx2csv.exe run under Wine on the demo, compared with the Linux bytes;
# the Linux ones are run on a bare Debian 12 root (C library only) through chroot.
package:
	@scripts/install-deps --aarch64 --windows --package
	cmake --preset package-linux-x86_64 $(MACHINE) $(PYTHON_ARG)
	cmake --build build-package-linux-x86_64 -j $(JOBS)
	cmake --preset package-linux-aarch64 $(MACHINE)
	cmake --build build-package-linux-aarch64 -j $(JOBS)
	cmake --preset package-windows-x86_64 $(MACHINE)
	cmake --build build-package-windows-x86_64 -j $(JOBS)
	for target in linux-x86_64 linux-aarch64 windows-x86_64; do \
	  scripts/package build-package-$$target $$target $(PACKAGE_DIR) build-package-linux-x86_64/Utilities/zqx/zqx || exit 1; \
	done
	scripts/check-windows-package $(PACKAGE_DIR) build-package-linux-x86_64
	scripts/check-bare-linux $(PACKAGE_DIR)

# The three builds' zqx2csv on every acceptance case, the demo and the bench's
# "typical" scenario where the peer comparison has left it (/tmp/zqxbench): a
# table of cmp results.
COMPARE_CASES ?= $(wildcard /tmp/zqxbench/typical)
compare-targets: package
	scripts/compare-targets build-package-linux-x86_64 build-package-linux-aarch64 build-package-windows-x86_64 \
	  $(addprefix --case ,$(COMPARE_CASES))

bench:
	@scripts/install-deps --bench
	cmake --preset bench -B $(RELEASE_BUILD) $(MACHINE)
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	bench/run $(RELEASE_BUILD)

FUZZ_SECONDS ?= 60
fuzz:
	@scripts/install-deps --fuzz
	cmake --preset fuzz -B $(FUZZ_BUILD) $(MACHINE)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Release binaries from a build folder of their own, installed under $(PREFIX)
# (PREFIX=$$HOME/.local needs no root). Installs no packages: `make deps` does.
install:
	cmake --preset release -B $(INSTALL_BUILD) $(MACHINE) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(INSTALL_BUILD) -j $(JOBS)
	cmake --install $(INSTALL_BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(MINIMAL_BUILD) $(AARCH64_BUILD) $(WINDOWS_BUILD) build-package-* $(PACKAGE_DIR) $(SANITIZE_BUILD) $(THREAD_BUILD) $(RELEASE_BUILD) $(FUZZ_BUILD) $(DEMO_BUILD) $(INSTALL_BUILD) $(DEMO_OUTPUT)
