# Orvella's front door. `make demo` and `make test` are all a fresh machine needs.

BUILD      ?= build
ASAN_BUILD ?= build-asan
CLANG_ASAN_BUILD ?= build-asan-clang
TSAN_BUILD ?= build-tsan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
# Seconds each fuzz target runs in `make fuzz`.
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
# Warnings fail the build in CI; locally they stay warnings.
WERROR     ?= $(if $(CI),ON,OFF)

# CI only runs the tests, so its builds carry no debug information (the
# sanitizer build keeps line tables for its reports).
DEBUG_INFO ?= $(if $(CI),OFF,ON)

CMAKE_FLAGS = -G Ninja -DORVELLA_WERROR=$(WERROR)

.PHONY: deps build demo test test-asan test-asan-clang test-tsan bench fuzz clean format

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELLA_DEBUG_INFO=$(DEBUG_INFO)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Only the program (with the MP3 encoder it starts, which it depends on) and
# the demo's audio: a newcomer hears the mix in minutes, and `make test`
# builds the tests and the rest.
demo: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target orvella demo_project
	@scripts/demo $(BUILD)

# A failed test runs once more before it fails the run: a few timing tests of
# the audio thread, and the leak checker's exit under load, can miss once on a
# busy machine. A test that fails twice still fails.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300 --repeat until-pass:2
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory test-asan-clang
	$(MAKE) --no-print-directory test-tsan

# intercept_tls_get_addr=0: the sanitizer runtimes of g++ 12 and clang 14
# take a dynamic TLS block that malloc happens to place 16 bytes into a page
# for one with the header of glibc 2.18 and older, read its start and size
# from the allocator's own words before it, and the leak checker's tracer then
# faults scanning that range at exit ("Tracer caught signal 11"), in whichever
# test that placement falls on, again on the retry. The blocks are still found without
# the interceptor: glibc allocates them with our malloc and reaches them from
# each thread's vector of TLS blocks, itself reached from the thread's own
# static area, which the checker scans.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DORVELLA_SANITIZE=ON \
		-DORVELLA_DEBUG_INFO=$(DEBUG_INFO)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS) --timeout 600 --repeat until-pass:2

# The signal library's tests once more under the same sanitizers, built by
# clang in a build folder of their own. Its undefined-behaviour sanitizer
# stops at pointer arithmetic that wraps by an unsigned offset (the slot
# before a ring's first taken as p[j - 1] at j = 0), which g++ 12's reads as
# a signed offset and lets pass; the vector block forms that walk rings
# live there.
test-asan-clang: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(CLANG_ASAN_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug \
		-DORVELLA_SANITIZE=ON -DORVELLA_DEBUG_INFO=$(DEBUG_INFO)
	cmake --build $(CLANG_ASAN_BUILD) -j $(JOBS) --target orvella_dsp_tests
	cd $(CLANG_ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest -L dsp --output-on-failure -j $(JOBS) --timeout 600 --repeat until-pass:2

# ThreadSanitizer over the threads that hand results to another thread: the
# engine's media pool and loader tests, the render's loudness thread and the
# render's workers with the pacer that keeps or parks them, in a build
# folder of their own. Only the engine's test program (and what it links) is built
# there, and the tests themselves run in about two seconds.
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELLA_TSAN=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target orvella_engine_tests
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
		$(TSAN_BUILD)/engine/orvella_engine_tests --gtest_filter='MediaPool*:MediaLoader*:LoudnessFollower*:WorkerPool*:RenderPacer*'

bench: deps
	cmake -S . -B $(BENCH_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release \
		-DORVELLA_BUILD_TESTS=OFF -DORVELLA_BUILD_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target run_benchmarks

# libFuzzer with clang, in a build folder of its own; `make test` only replays
# the seeds of fuzz/corpus through the ordinary build.
fuzz: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) $(CMAKE_FLAGS) \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELLA_BUILD_TESTS=OFF -DORVELLA_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	scripts/run-fuzzers $(abspath $(FUZZ_BUILD)) $(FUZZ_SECONDS)

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(CLANG_ASAN_BUILD) $(TSAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
