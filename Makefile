# Entry points for people; CMake does the building.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
MUSIC := noise004_040930_.mp3

.PHONY: all deps configure build run test bench clean

all: build

deps:
	./tools/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

$(MUSIC):
	./tools/make-demo-track.sh $(MUSIC)

run: build | $(MUSIC)
	./$(BUILD_DIR)/morvek

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	JOBS=$(JOBS) ./tools/run-checks.sh

bench: build
	./$(BUILD_DIR)/morvek-bench

clean:
	rm -rf $(BUILD_DIR) build-asan
