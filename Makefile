BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
WERROR ?= OFF
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench clean

all: build

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DORVANE_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

run: build
	OMP_THREAD_LIMIT=1 ./$(BUILD_DIR)/orvane-desk

test: build
	bash scripts/run-tests $(BUILD_DIR) $(JOBS)

bench: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS) --target orvane_bench orvane_app_bench
	OMP_THREAD_LIMIT=1 ./$(BUILD_DIR)/bench/orvane_bench
	OMP_THREAD_LIMIT=1 QT_QPA_PLATFORM=offscreen ./$(BUILD_DIR)/bench/orvane_app_bench

clean:
	rm -rf $(BUILD_DIR)
