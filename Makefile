# Thin front door over CMake: `make demo` and `make test` each do all the set-up from a fresh
# clone, in any folder (the paths are quoted, so blanks in them do no harm). BUILD picks the
# build folder; CMAKE_FLAGS adds configure options (CI uses both). PACKAGE_BUILD is the folder
# of the release build that the .deb is made from, and WINDOWS_BUILD that of the mingw-w64
# cross-build of zelmor.exe: each has a cache of its own, so that making packages never
# changes what `make test` builds, nor the other way round.
BUILD ?= build
CMAKE_FLAGS ?=
BUILD_TYPE ?= RelWithDebInfo
PACKAGE_BUILD ?= build-package
WINDOWS_BUILD ?= build-windows
# The MS-DOS build (dos/build.sh): ZELMOR.EXE and the launcher its tests run it through.
DOS_BUILD ?= build-dos
# The tests run side by side, one per processor.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all configure build demo test bench format format-check clean
.PHONY: build-windows test-windows package package-linux package-windows package-dos dos
.PHONY: test-dos bench-dos

all: build

configure:
	cmake -S . -B "$(BUILD)" -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: configure
	cmake --build "$(BUILD)"

# The demo needs the tool alone.
demo: configure
	cmake --build "$(BUILD)" --target zelmor
	bash tests/demo.sh "$(BUILD)"

test: build
	ctest --test-dir "$(BUILD)" --output-on-failure -j$(JOBS)
	@command -v dosbox >/dev/null 2>&1 || echo "test: dosbox is not installed, so the DOS" \
	    "build's tests (DosBuild.*) were skipped (Debian: apt-get install dosbox)"

# Every bench/*_bench.sh script, on a build that includes the benchmark programs.
bench: override CMAKE_FLAGS += -DZELMOR_BENCHMARKS=ON
bench: build
	for script in bench/*_bench.sh; do bash "$$script" "$(BUILD)" || exit 1; done

# The DOS build timed in one DOSBox session against its floor (bench/dos_bench.sh), alone; `make
# bench` runs it too.
bench-dos: override CMAKE_FLAGS += -DZELMOR_BENCHMARKS=ON
bench-dos: build
	bash bench/dos_bench.sh "$(BUILD)"

format:
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i

format-check:
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

# CMake reads the toolchain file on the first configure and remembers it in the cache; naming
# it again on a later one draws a warning that the variable went unused.
build-windows:
	toolchain=; [ -f "$(WINDOWS_BUILD)/CMakeCache.txt" ] || \
	    toolchain="--toolchain cmake/mingw-w64.cmake"; \
	cmake -S . -B "$(WINDOWS_BUILD)" -G Ninja $$toolchain \
	    -DCMAKE_BUILD_TYPE=Release -DZELMOR_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build "$(WINDOWS_BUILD)"

# The end-to-end tests of the Linux build, run against zelmor.exe under Wine.
test-windows: build build-windows
	bash tests/test_windows.sh "$(BUILD)" "$(WINDOWS_BUILD)"

# The .deb from a release build without the tests, the .zip from the Windows build where the
# cross-compiler that cmake/mingw-w64.cmake names is installed, and the DOS build's .zip where
# clang and ld.lld are (CLANG and LLD name others, as for dos/build.sh).
WINDOWS_CXX = x86_64-w64-mingw32-g++-posix
package: package-linux
	@if command -v $(WINDOWS_CXX) >/dev/null 2>&1; then \
	    $(MAKE) --no-print-directory package-windows; \
	else \
	    echo "package: $(WINDOWS_CXX) is not installed, so the .zip of zelmor.exe is not made"; \
	fi
	@if command -v "$${CLANG:-clang}" >/dev/null 2>&1 && \
	    command -v "$${LLD:-ld.lld}" >/dev/null 2>&1; then \
	    $(MAKE) --no-print-directory package-dos; \
	else \
	    echo "package: clang or ld.lld is not installed, so the .zip of ZELMOR.EXE is not made"; \
	fi

package-linux:
	cmake -S . -B "$(PACKAGE_BUILD)" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELMOR_TESTS=OFF \
	    $(CMAKE_FLAGS)
	cmake --build "$(PACKAGE_BUILD)"
	cd "$(PACKAGE_BUILD)" && cpack

package-windows: build-windows
	cd "$(WINDOWS_BUILD)" && cpack

# zelmor-<version>-dos.zip in $(DOS_BUILD)/packages, checked once made.
package-dos: dos
	cmake -DSOURCE="$(CURDIR)" -DPROGRAM="$(DOS_BUILD)/ZELMOR.EXE" \
	    -DOUTPUT_FOLDER="$(DOS_BUILD)/packages" -P cmake/dos_package.cmake

# clang and ld.lld alone make it, with a script of its own: the host build's cache is not
# touched.
dos:
	bash dos/build.sh "$(DOS_BUILD)"

# The DOS build's end-to-end tests in DOSBox, from the test build (which makes its own DOS build
# in $(BUILD)/dos); `make test` runs them too, or skips them saying why, where this refuses.
test-dos: build
	@command -v dosbox >/dev/null 2>&1 || \
	    { echo "test-dos: dosbox is not installed (Debian: apt-get install dosbox)"; exit 1; }
	ctest --test-dir "$(BUILD)" --output-on-failure -R '^DosBuild\.' -j$(JOBS)

clean:
	rm -rf "$(BUILD)" "$(PACKAGE_BUILD)" "$(WINDOWS_BUILD)" "$(DOS_BUILD)"
