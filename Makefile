# The two commands: `make run` starts Quillbook on the demo device, `make test` runs every test.
BUILD ?= build
DEVICE ?= $(HOME)/.local/share/quillbook/device
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
CTEST_FLAGS ?= -j $(JOBS) --output-on-failure --timeout 600
# ThreadSanitizer build of the tests that exercise threads (make tsan).
TSAN_BUILD ?= build-tsan
TSAN_TARGETS ?= test_platform_foundation
TSAN_TESTS ?= ^platform_foundation\.

# AddressSanitizer and UndefinedBehaviorSanitizer build of the application and every test
# (make asan): no benchmarks, -O1. Leaks that system libraries make once at start-up are
# suppressed by tests/support/lsan-suppressions.txt; anything else fails its test.
ASAN_BUILD ?= build-asan
ASAN_TESTS ?= .
# SDL draws with its software renderer there: its OpenGL path loads Mesa's driver, which leaks
# and is unloaded before the leak report can name it, so no suppression could match it.
SANITIZER_OPTIONS = SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
  ASAN_OPTIONS="detect_leaks=1 $(ASAN_OPTIONS)" \
  LSAN_OPTIONS="suppressions=$(CURDIR)/tests/support/lsan-suppressions.txt print_suppressions=0 $(LSAN_OPTIONS)" \
  UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 $(UBSAN_OPTIONS)"
# libFuzzer build of the fuzz targets under tests/fuzz (make fuzz; needs clang): each runs the
# inputs that once failed, then explores for FUZZ_SECONDS from them and its seeds, side by side.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
FUZZ_TARGETS ?= vcard plist script_line

.PHONY: run test build deps bench tsan asan fuzz clean

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/quillbook run --device "$(DEVICE)" --demo

test: build
	ctest --test-dir $(BUILD) $(CTEST_FLAGS)

tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DQB_SANITIZE=thread -DQB_BENCHMARKS=OFF \
	  $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TARGETS)
	TSAN_OPTIONS="halt_on_error=1 atexit_sleep_ms=0 $(TSAN_OPTIONS)" \
	  ctest --test-dir $(TSAN_BUILD) -R '$(TSAN_TESTS)' $(CTEST_FLAGS)

asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DQB_SANITIZE=address,undefined -DQB_BENCHMARKS=OFF \
	  $(CMAKE_FLAGS) -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
	  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(SANITIZER_OPTIONS) ctest --test-dir $(ASAN_BUILD) -R '$(ASAN_TESTS)' $(CTEST_FLAGS)

fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DQB_FUZZ=ON -DQB_SANITIZE=address,undefined -DQB_BENCHMARKS=OFF \
	  -DQB_FUZZ_SECONDS=$(FUZZ_SECONDS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) $(addprefix --target fuzz_,$(FUZZ_TARGETS))
	$(SANITIZER_OPTIONS) ctest --test-dir $(FUZZ_BUILD) -R '^fuzz\.' $(CTEST_FLAGS)

bench: build
	@for b in $(BUILD)/benchmarks/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD) $(TSAN_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
