# Two entry points: `make run` and `make test`. Both install what is missing, then build.

PACKAGES := cmake g++ make pkg-config libwxgtk3.2-dev libcairo2-dev libgtest-dev libgmock-dev \
            libbenchmark-dev nlohmann-json3-dev libcli11-dev xvfb xauth fonts-wine \
            fonts-liberation2 poppler-utils x11-apps libx11-dev clang-format
# The EDF+ export writes with EDFlib; its window test picks the item of the GTK pop-up menu.
PACKAGES += libedf-dev libgtk-3-dev
# Installation and package checks; XTest answers the installed program's message boxes.
PACKAGES += libxtst-dev desktop-file-utils appstream shared-mime-info libglib2.0-bin man-db \
            dpkg-dev fakeroot lintian
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)
BUILD := build
ASAN_BUILD := build-asan
PREFIX ?= /usr/local

.PHONY: deps build run test format format-check install package package-test

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		echo "Installing:" $$missing; \
		$(SUDO) apt-get update -qq && \
		DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

build: deps
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

run: build
	./$(BUILD)/bin/oxalune

test: build
	cd $(BUILD) && ctest --output-on-failure
	@[ -f $(ASAN_BUILD)/CMakeCache.txt ] || cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug \
		-DOXALUNE_CORE_ONLY=ON -DOXALUNE_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS) --target core_tests
	cd $(ASAN_BUILD) && ctest --output-on-failure
	$(MAKE) package-test

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails on any file clang-format would change.
format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# Installs both programs, the language files and the desktop integration (menu entry, icon,
# file type, AppStream data, manual pages, udev rule) below $(DESTDIR)$(PREFIX).
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package, $(BUILD)/package/oxalune_VERSION_ARCH.deb (installed below /usr).
package: build
	rm -f $(BUILD)/package/oxalune_*.deb
	cd $(BUILD) && cpack -G DEB

# Builds the package, lists its contents and checks it with lintian (an error fails).
package-test: package
	dpkg-deb -c $(BUILD)/package/oxalune_*.deb
	lintian --fail-on error $(BUILD)/package/oxalune_*.deb
