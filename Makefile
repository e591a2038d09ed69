# Two entry points: `make run` and `make test`. Both install what is missing, then build.

PACKAGES := cmake g++ make pkg-config libwxgtk3.2-dev libcairo2-dev libgtest-dev libgmock-dev \
            libbenchmark-dev nlohmann-json3-dev libcli11-dev xvfb xauth fonts-wine \
            fonts-liberation2 poppler-utils x11-apps libx11-dev clang-format
# The EDF+ export writes with EDFlib; its window test picks the item of the GTK pop-up menu.
PACKAGES += libedf-dev libgtk-3-dev
# Installation and package checks; XTest answers the installed program's message boxes.
PACKAGES += libxtst-dev desktop-file-utils appstream shared-mime-info libglib2.0-bin man-db \
            dpkg-dev fakeroot lintian
# The fuzz targets: clang with libFuzzer and the sanitizer runtimes.
PACKAGES += clang libclang-rt-14-dev
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)
BUILD := build
ASAN_BUILD := build-asan
PREFIX ?= /usr/local
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := recording language settings card device_stream

.PHONY: deps build run test format format-check install package package-test fuzz fuzz-build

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

# The fuzz targets (clang, libFuzzer, ASan + UBSan), built apart from everything else.
fuzz-build: deps
	@[ -f $(FUZZ_BUILD)/CMakeCache.txt ] || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DOXALUNE_CORE_ONLY=ON -DOXALUNE_FUZZ=ON \
		-DOXALUNE_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzz_targets

# Runs each target for FUZZ_SECONDS on the seeds of fuzz/corpus/<target> and what earlier runs
# found ($(FUZZ_BUILD)/corpus/<target>); a crash or a broken invariant stops it, with the input
# in $(FUZZ_BUILD)/artifacts/.
fuzz: fuzz-build
	@mkdir -p $(FUZZ_BUILD)/artifacts
	@for t in $(FUZZ_TARGETS); do \
		echo "fuzz_$$t: $(FUZZ_SECONDS) s"; \
		mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
		./$(FUZZ_BUILD)/bin/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=20 \
			-rss_limit_mb=2048 -print_final_stats=1 \
			-artifact_prefix=$(FUZZ_BUILD)/artifacts/$$t- \
			$(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t 2>$(FUZZ_BUILD)/fuzz_$$t.log \
			|| { tail -n 60 $(FUZZ_BUILD)/fuzz_$$t.log; exit 1; }; \
		grep -E '^(Done|stat::number_of_executed_units)' $(FUZZ_BUILD)/fuzz_$$t.log || true; \
	done
