# Entry points for people; CMake does the building.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
MUSIC := noise004_040930_.mp3

.PHONY: all deps configure build run test bench package install clean

all: build

deps:
	./tools/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

$(MUSIC):
	./tools/make-demo-track.sh $(MUSIC)

# Only the show: a first start does not wait for the tests to build.
run: configure | $(MUSIC)
	cmake --build $(BUILD_DIR) --target morvek -j $(JOBS)
	./$(BUILD_DIR)/morvek

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	JOBS=$(JOBS) ./tools/run-checks.sh

bench: build
	./$(BUILD_DIR)/morvek-bench

# build/morvek_<version>_<arch>.deb
package: build
	cmake --build $(BUILD_DIR) --target package

# Under /usr/local, or PREFIX=...; DESTDIR is honoured.
install: configure
	cmake --build $(BUILD_DIR) --target morvek morvek-capture -j $(JOBS)
	cmake --install $(BUILD_DIR) $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf $(BUILD_DIR) build-asan
