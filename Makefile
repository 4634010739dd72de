# Entry points for people; CMake does the building.
BUILD_DIR ?= build
WEB_BUILD_DIR ?= build-web
JOBS ?= $(shell nproc)
MUSIC := noise004_040930_.mp3

.PHONY: all deps configure build run test bench package install clean web web-configure web-run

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

test: build web
	cmake --build $(WEB_BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	cd $(WEB_BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -L web
	JOBS=$(JOBS) ./tools/run-checks.sh

bench: build
	./$(BUILD_DIR)/morvek-bench

# build/debian-packages/: morvek_<version>_<arch>.deb, morvek-capture_<version>_<arch>.deb and
# the source package, built by dpkg-buildpackage from a copy of the sources (unit tests included).
package: deps
	DEB_BUILD_OPTIONS="parallel=$(JOBS) $(DEB_BUILD_OPTIONS)" ./tools/build-debian-packages.sh . $(BUILD_DIR)/debian-packages

# Under /usr/local, or PREFIX=...; DESTDIR is honoured.
install: configure
	cmake --build $(BUILD_DIR) --target morvek morvek-capture morvek-icon -j $(JOBS)
	cmake --install $(BUILD_DIR) $(if $(PREFIX),--prefix $(PREFIX))

# The page: index.html, its scripts, the .wasm and the music, all in one static folder.
web-configure: deps
	emcmake cmake -S . -B $(WEB_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release >/dev/null

# Only the page, so that a first web-run does not wait for the web tests to build.
web: web-configure | $(MUSIC)
	cmake --build $(WEB_BUILD_DIR) --target morvek -j $(JOBS)
	test -e $(WEB_BUILD_DIR)/$(MUSIC) || cp $(MUSIC) $(WEB_BUILD_DIR)/$(MUSIC)

web-run: web
	@echo "morvek in a web browser: http://127.0.0.1:8000/"
	python3 -m http.server 8000 --bind 127.0.0.1 --directory $(WEB_BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(WEB_BUILD_DIR) build-asan
