# Entry points for people; CMake does the building, with the builds CMakePresets.json names,
# and tools/install-deps.sh installs for each entry only the groups of packages it needs.
JOBS ?= $(shell nproc)
MUSIC := noise004_040930_.mp3

.PHONY: all build run test strict bench package install clean web web-run \
        deps-run deps-build deps-web deps-package deps-all

all: build

deps-run:
	./tools/install-deps.sh run
deps-build:
	./tools/install-deps.sh run test
deps-web:
	./tools/install-deps.sh web
deps-package:
	./tools/install-deps.sh run package
deps-all:
	./tools/install-deps.sh run test web package

# The release build: the show, the capture, their tests and the benchmarks.
build: deps-build
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

$(MUSIC):
	./tools/make-demo-track.sh $(MUSIC)

# Only the show: a first start installs and builds nothing for the tests. A build folder
# that a release build made already is used as it is, tests and all.
run: deps-run | $(MUSIC)
	test -e build/CMakeCache.txt || cmake --preset run >/dev/null
	cmake --build build --target morvek -j $(JOBS)
	./build/morvek

test: deps-all
	$(MAKE) build web
	cmake --build --preset web -j $(JOBS)
	ctest --preset release -j $(JOBS)
	ctest --preset web -j $(JOBS)
	JOBS=$(JOBS) ./tools/run-checks.sh

# Everything built twice more, with Debian 12's newest GCC and clang and every warning an error.
# Not part of make test: it compiles the whole project twice.
strict: deps-build
	cmake --preset strict-gcc >/dev/null
	cmake --build --preset strict-gcc -j $(JOBS)
	cmake --preset strict-clang >/dev/null
	cmake --build --preset strict-clang -j $(JOBS)

bench: build
	./build/morvek-bench

# build/debian-packages/: morvek_<version>_<arch>.deb, morvek-capture_<version>_<arch>.deb and
# the source package, built by dpkg-buildpackage from the committed tree (unit tests included).
package: deps-package
	DEB_BUILD_OPTIONS="parallel=$(JOBS) $(DEB_BUILD_OPTIONS)" ./tools/build-debian-packages.sh . HEAD build/debian-packages

# Under /usr/local, or PREFIX=...; DESTDIR is honoured.
install: deps-run
	test -e build/CMakeCache.txt || cmake --preset run >/dev/null
	cmake --build build --target morvek morvek-capture morvek-icon -j $(JOBS)
	cmake --install build $(if $(PREFIX),--prefix $(PREFIX))

# The page: index.html, its scripts, the .wasm and the music, all in one static folder.
# Only the page, so that a first web-run does not wait for the web tests to build.
web: deps-web | $(MUSIC)
	cmake --preset web >/dev/null
	cmake --build --preset web --target morvek -j $(JOBS)
	test -e build-web/$(MUSIC) || cp $(MUSIC) build-web/$(MUSIC)

web-run: web
	@echo "morvek in a web browser: http://127.0.0.1:8000/"
	python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web

clean:
	rm -rf build build-web build-asan build-package build-strict-gcc build-strict-clang
