# The two commands: `make run` builds the program and starts it on the demo device, `make test`
# builds the tests and runs every one. `make build` builds everything (the benchmarks too),
# `make bench` builds and runs the benchmarks.
BUILD ?= build
DEVICE ?= $(HOME)/.local/share/quillbook/device
# How many jobs build and test: JOBS=N, or make's own -jN (typed or in MAKEFLAGS), or one per
# core. scripts/job-count decides and names a value it cannot use; make then stops. (make's -j
# shows in MAKEFLAGS only once recipes are expanded, so this is expanded there.)
JOBS ?=
# deps, which every target needs, expands the first and says what was wrong; the rest keep quiet.
job_count_said = $(or $(shell scripts/job-count "$(JOBS)" "$(filter -j%,$(MAKEFLAGS))"),$(error no usable job count))
job_count = $(or $(shell scripts/job-count "$(JOBS)" "$(filter -j%,$(MAKEFLAGS))" 2>/dev/null),$(error no usable job count))
CMAKE_FLAGS ?=
CTEST_FLAGS ?= --output-on-failure --timeout 600
# make bench BENCH=merge_tab runs bench_merge_tab alone; BENCH_FLAGS go to each benchmark
# (BENCH_FLAGS=--benchmark_filter=MergeBucket).
BENCH ?=
BENCH_FLAGS ?=
# ThreadSanitizer build of the tests that exercise threads (make tsan; .ci/run runs the same):
# the platform's threads, stores and screens and the application's jobs. Races inside the
# uninstrumented font libraries (Pango starting fontconfig on a thread of its own) are
# suppressed for everything that runs instrumented, the build tools the bundle is made with too.
TSAN_BUILD ?= build-tsan
space := $(subst ,, )
TSAN_SUITES ?= platform/foundation platform/coregraphics platform/uikit platform/addressbook \
  platform/eventkit platform/corelocation app/Classes app/Classes/contacts app/Classes/duplicates \
  app/Classes/events app/reminders
TSAN_TARGETS ?= $(addprefix test_,$(subst /,_,$(TSAN_SUITES)))
TSAN_TESTS ?= ^($(subst $(space),|,$(strip $(subst /,_,$(TSAN_SUITES)))))\.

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
FUZZ_TARGETS ?= vcard plist script_line icalendar

.PHONY: run test build configure deps bench tsan asan fuzz fuzz-speed clean

deps:
	@: a job count that cannot be used stops make before anything runs: $(job_count_said)
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(job_count)

# Only the program and its bundle: a first `make run` compiles no test and no benchmark.
run: configure
	@cmake --build $(BUILD) -j $(job_count) --target quillbook quillbook_bundle
	$(BUILD)/quillbook run --device "$(DEVICE)" --demo

test: configure
	@cmake --build $(BUILD) -j $(job_count) --target qb_tests && \
	  ctest --test-dir $(BUILD) -j $(job_count) $(CTEST_FLAGS)

tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DQB_SANITIZE=thread -DQB_BENCHMARKS=OFF \
	  $(CMAKE_FLAGS) >/dev/null
	@export TSAN_OPTIONS="suppressions=$(CURDIR)/tests/support/tsan-suppressions.txt $(TSAN_OPTIONS)" && \
	  cmake --build $(TSAN_BUILD) -j $(job_count) --target $(TSAN_TARGETS) && \
	  TSAN_OPTIONS="$$TSAN_OPTIONS halt_on_error=1 atexit_sleep_ms=0" \
	  SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
	  ctest --test-dir $(TSAN_BUILD) -R '$(TSAN_TESTS)' -j $(job_count) $(CTEST_FLAGS)

asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DQB_SANITIZE=address,undefined -DQB_BENCHMARKS=OFF \
	  $(CMAKE_FLAGS) -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
	  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(job_count) && \
	  $(SANITIZER_OPTIONS) ctest --test-dir $(ASAN_BUILD) -R '$(ASAN_TESTS)' -j $(job_count) $(CTEST_FLAGS)

fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DQB_FUZZ=ON -DQB_SANITIZE=address,undefined -DQB_BENCHMARKS=OFF \
	  -DQB_FUZZ_SECONDS=$(FUZZ_SECONDS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(job_count) $(addprefix --target fuzz_,$(FUZZ_TARGETS)) && \
	  $(SANITIZER_OPTIONS) ctest --test-dir $(FUZZ_BUILD) -R '^fuzz\.' -j $(job_count) $(CTEST_FLAGS)

# How fast the iCalendar fuzz target explores beside the vCard one (make fuzz-speed): a measure,
# not a test. Both explore at once for FUZZ_SECONDS from their seeds; it fails below a fifth of
# the vCard target's executions per second.
fuzz-speed: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DQB_FUZZ=ON -DQB_SANITIZE=address,undefined -DQB_BENCHMARKS=OFF \
	  -DQB_FUZZ_SECONDS=$(FUZZ_SECONDS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(job_count) --target fuzz_icalendar fuzz_vcard && \
	  $(SANITIZER_OPTIONS) tests/fuzz/speed $(FUZZ_BUILD)/speed-icalendar $(FUZZ_SECONDS) 0.2 \
	  $(FUZZ_BUILD)/tests/fuzz/fuzz_icalendar tests/fixtures/ics -- \
	  $(FUZZ_BUILD)/tests/fuzz/fuzz_vcard tests/fixtures/vcard app/resources/demo

# Each benchmark is announced as it starts with its place and the run's count ("[3/N] bench_merge_tab");
# they run one after another so that their times do not disturb one another.
bench: configure
	@cmake --build $(BUILD) -j $(job_count) --target $(if $(BENCH),bench_$(BENCH),qb_benchmarks)
	@set -e; list="$(if $(BENCH),$(BUILD)/benchmarks/bench_$(BENCH),$$(ls $(BUILD)/benchmarks/bench_*))"; \
	  total=$$(echo $$list | wc -w); i=0; \
	  for b in $$list; do i=$$((i + 1)); echo "[$$i/$$total] $$(basename $$b)"; $$b $(BENCH_FLAGS); done

clean:
	rm -rf $(BUILD) $(TSAN_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
