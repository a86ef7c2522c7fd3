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

# Every suite of both builds. The Windows libraries (built once per machine) build while the Linux
# build does, which leaves a processor idle in its serial steps; then the Windows build. Then both
# builds' suites run side by side, as the Windows ones under Wine mostly wait on one test at a
# time: the Linux suites' report first, then the Windows ones' as they go on. Both run even when
# the other fails; the result fails if either did.
test: deps
	@bash scripts/windows-deps >/dev/null & libraries=$$!; \
	status=0; $(MAKE) --no-print-directory build || status=1; \
	wait $$libraries || status=1; \
	[ $$status = 0 ] && $(MAKE) --no-print-directory windows || exit 1; \
	log=$(WINDOWS_BUILD_DIR)/Testing/ctest-output.log; mkdir -p $$(dirname $$log); \
	(cd $(WINDOWS_BUILD_DIR) && ctest --output-on-failure -j $(JOBS)) >$$log 2>&1 & windows=$$!; \
	(cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)) || status=1; \
	echo "The Windows build's suites under Wine ($$log):"; \
	tail -n +1 --pid=$$windows -f $$log; \
	wait $$windows || status=1; \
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
