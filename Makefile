# Thin entry points. Each installs what is missing, then builds with CMake.
BUILD_DIR ?= build
WINDOWS_BUILD_DIR ?= $(BUILD_DIR)/windows
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# Compiler warnings are errors in `make test` (and so in CI), not in a user's build: a newer
# compiler's new warnings must not keep anyone from `make run`. Switching it rebuilds the objects.
WERROR ?= OFF

# The sanitizer build (cmake/Sanitizers.cmake), with a relay port of its own for its suites.
ASAN_BUILD_DIR ?= $(BUILD_DIR)/asan
ASAN_TEST_PORT ?= 25874

.PHONY: all deps configure build run test sanitize lint lint-windows demo bench package windows windows-package clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DMCT_WERROR=$(WERROR) $(CMAKE_FLAGS)

# The programs, and every test and fuzzer (the benchmarks: make bench).
build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The window alone.
run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target machine-code-tool
	@bash scripts/run-tool $(BUILD_DIR)

# Every suite of both builds: the Linux build and its suites first, and the formatter and the
# analyser (make lint), while the Windows libraries (built once per machine) build beside them,
# then the Windows build, the analyser over its own files (make lint-windows) and its suites
# under Wine, then the Linux tree again with the sanitizers (make sanitize).
# The Windows suites get one job more than there are processors: they mostly wait on one Wine
# test at a time, beside which the second checkout of windows.reproducible builds and the Wine
# prefixes are made. Both builds' suites run even when the other's fail; the result fails if
# either did. A failed Linux build, or an interrupt, stops the libraries' build too (a session of
# its own, so that all of it stops). Each phase says how long it took, and the end how much came
# from the machine's caches (scripts/cache-stats: this run's counts, whose logs it clears first).
test: deps
	@rm -f $(foreach dir,$(BUILD_DIR) $(WINDOWS_BUILD_DIR) $(ASAN_BUILD_DIR),$(dir)/ccache-stats.log $(dir)/lint-tidy-cache.txt); \
	start=$$(date +%s); last=$$start; \
	took() { now=$$(date +%s); echo "make test: $$1 took $$((now - last)) s ($$((now - start)) s in all)"; last=$$now; }; \
	setsid bash scripts/windows-deps >/dev/null & libraries=$$!; \
	trap 'kill -- -$$libraries 2>/dev/null; exit 130' INT TERM HUP; \
	if ! $(MAKE) --no-print-directory build WERROR=ON; then kill -- -$$libraries 2>/dev/null; exit 1; fi; \
	took "the Linux build"; \
	status=0; \
	(cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)) || status=1; \
	took "the Linux suites"; \
	$(MAKE) --no-print-directory lint WERROR=ON || status=1; \
	took "make lint"; \
	wait $$libraries || exit 1; \
	took "waiting for the Windows libraries"; \
	$(MAKE) --no-print-directory windows WERROR=ON WINDOWS_TARGETS=all || exit 1; \
	took "the Windows build"; \
	$(MAKE) --no-print-directory lint-windows || status=1; \
	took "make lint-windows"; \
	(cd $(WINDOWS_BUILD_DIR) && ctest --output-on-failure -j $$(($(JOBS) + 1))) || status=1; \
	took "the Windows suites"; \
	$(MAKE) --no-print-directory sanitize || status=1; \
	took "make sanitize"; \
	bash scripts/cache-stats $(BUILD_DIR) $(WINDOWS_BUILD_DIR) $(ASAN_BUILD_DIR); \
	exit $$status

# The Linux tree built with AddressSanitizer and UndefinedBehaviorSanitizer, leak checking on, and
# its suites, in a build directory of its own; part of make test.
sanitize: deps
	@cmake -S . -B $(ASAN_BUILD_DIR) -DMCT_SANITIZE=ON -DMCT_WERROR=ON -DMCT_TEST_SMTP_PORT=$(ASAN_TEST_PORT) $(CMAKE_FLAGS)
	@cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	@cd $(ASAN_BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The formatter and the analyser (.clang-format, .clang-tidy) over the project's code; clean means
# no finding (scripts/lint).
lint: configure
	@bash scripts/lint $(BUILD_DIR)

# The analyser over the *_windows.cpp files, which only the Windows build compiles, with that
# build's compile commands (after make windows).
lint-windows:
	@bash scripts/lint --windows $(WINDOWS_BUILD_DIR)

demo: deps
	@bash scripts/demo $(BUILD_DIR)

bench: build
	@bash scripts/bench $(BUILD_DIR)

# What the .deb holds, and no test (cpack builds nothing itself); SOURCE_DATE_EPOCH: the
# commit's time, for every time stamp in the .deb.
package: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target mct_shipped
	@cd $(BUILD_DIR) && bash $(CURDIR)/scripts/with-source-date-epoch $(CURDIR) cpack -G DEB

# The Windows x86-64 executable, $(WINDOWS_BUILD_DIR)/machine-code-tool.exe, cross-built with
# MinGW (the libraries are built once per machine; see scripts/windows-deps).
# The two executables; WINDOWS_TARGETS=all (as make test does) builds the test programs too.
WINDOWS_TARGETS ?= windows-executables
windows: deps
	@MCT_BUILD_TARGETS=$(WINDOWS_TARGETS) bash scripts/windows-build $(WINDOWS_BUILD_DIR) -DMCT_WERROR=$(WERROR) $(CMAKE_FLAGS)

windows-package: windows
	@cmake --build $(WINDOWS_BUILD_DIR) --target windows-package

clean:
	@rm -rf $(BUILD_DIR)
