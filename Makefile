# Thin entry points. Each installs what is missing, then builds with CMake.
BUILD_DIR ?= build
WINDOWS_BUILD_DIR ?= $(BUILD_DIR)/windows
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test demo bench package windows windows-package clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@bash scripts/run-tool $(BUILD_DIR)

# Every suite of both builds: Linux first, then the Windows build's under Wine. Both run even
# when the first fails; the result fails if either did.
test: build windows
	@status=0; \
	(cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)) || status=1; \
	(cd $(WINDOWS_BUILD_DIR) && ctest --output-on-failure -j $(JOBS)) || status=1; \
	exit $$status

demo: deps
	@bash scripts/demo $(BUILD_DIR)

bench: build
	@bash scripts/bench $(BUILD_DIR)

# SOURCE_DATE_EPOCH: the commit's time, for every time stamp in the .deb.
package: build
	@cd $(BUILD_DIR) && bash $(CURDIR)/scripts/with-source-date-epoch $(CURDIR) cpack -G DEB

# The Windows x86-64 executable, $(WINDOWS_BUILD_DIR)/machine-code-tool.exe, cross-built with
# MinGW (the libraries are built once per machine; see scripts/windows-deps).
windows: deps
	@bash scripts/windows-build $(WINDOWS_BUILD_DIR) $(CMAKE_FLAGS)

windows-package: windows
	@cmake --build $(WINDOWS_BUILD_DIR) --target windows-package

clean:
	@rm -rf $(BUILD_DIR)
