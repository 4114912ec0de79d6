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

.PHONY: run test build deps bench tsan clean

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

bench: build
	@for b in $(BUILD)/benchmarks/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD) $(TSAN_BUILD)
