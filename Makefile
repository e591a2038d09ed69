# Two entry points: `make run` and `make test`. Both install what is missing, then build.

PACKAGES := cmake g++ make pkg-config libwxgtk3.2-dev libcairo2-dev libgtest-dev libgmock-dev \
            libbenchmark-dev nlohmann-json3-dev libcli11-dev xvfb xauth fonts-wine \
            fonts-liberation2 poppler-utils x11-apps libx11-dev clang-format
# The EDF+ export writes with EDFlib.
PACKAGES += libedf-dev
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)
BUILD := build
ASAN_BUILD := build-asan

.PHONY: deps build run test format format-check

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

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails on any file clang-format would change.
format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
