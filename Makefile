# ZEBedit: `make run [FILE=x.zeb]` builds and starts the editor, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

# The CMake build's sub-makes would name every folder they enter and every
# target that is already up to date; what is compiled, linked or wrong still shows.
MAKEFLAGS += --no-print-directory
SHELL := /bin/bash
cmake_build = set -o pipefail; cmake --build $(BUILD) -j $(JOBS) $(1) | \
	{ grep --line-buffered -v -e '] Built target ' -e '] Automatic MOC for target ' || true; }

.PHONY: all deps build run test test-sanitize bench fuzz clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	@$(call cmake_build)

# Only the editor and the zebtool its desktop registration points at;
# `make run FILE=library.zeb` opens that library.
run: deps $(BUILD)/CMakeCache.txt
	@$(call cmake_build,--target zebkit zebtool)
	@scripts/run-editor $(BUILD) $(if $(FILE),"$(FILE)")

test: build
	scripts/run-tests $(BUILD)

# The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DZEB_SANITIZE=ON -DZEB_BENCH=OFF
	cmake --build $(BUILD)-asan -j $(JOBS)
	scripts/run-tests $(BUILD)-asan

bench: build
	scripts/run-bench $(BUILD)

fuzz: deps
	scripts/run-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-fuzz
