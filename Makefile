# Quick start: `make demo` runs the demo on simulated devices and camera,
# `make test` builds everything and runs the tests. Both install missing
# Debian packages first (scripts/install-deps).
JOBS ?= $(shell nproc)
PRESET ?= default
BUILD_DIR = build/$(PRESET)

.PHONY: all deps configure build test demo asan tsan install clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

demo: build
	@if [ -x $(BUILD_DIR)/tools/vjm/vjm ]; then $(BUILD_DIR)/tools/vjm/vjm demo; \
	else echo "The demo is not built yet: the vjm tool has not landed."; fi

asan:
	@$(MAKE) --no-print-directory test PRESET=asan

tsan:
	@$(MAKE) --no-print-directory test PRESET=tsan

install: build
	@cmake --install $(BUILD_DIR)

clean:
	@rm -rf build
