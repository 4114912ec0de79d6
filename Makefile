# The two commands: `make run` starts Quillbook on the demo device, `make test` runs every test.
BUILD ?= build
DEVICE ?= $(HOME)/.local/share/quillbook/device
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test build deps bench clean

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/quillbook run --device "$(DEVICE)" --demo

test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 600

bench: build
	@for b in $(BUILD)/benchmarks/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD)
