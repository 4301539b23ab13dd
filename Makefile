# Thin front door over CMake: `make demo` and `make test` each do all the set-up from a fresh
# clone. BUILD picks the build folder; CMAKE_FLAGS adds configure options (CI uses both).
# WINDOWS_BUILD is the folder of the mingw-w64 cross-build of zelmor.exe.
BUILD ?= build
CMAKE_FLAGS ?=
BUILD_TYPE ?= RelWithDebInfo
WINDOWS_BUILD ?= build-windows
# The tests run side by side, one per processor.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all configure build demo test bench format format-check clean
.PHONY: build-windows test-windows package package-windows

all: build

configure:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD)

demo: build
	bash tests/demo.sh $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# Every bench/*_bench.sh script, on a build that includes the benchmark programs.
bench: override CMAKE_FLAGS += -DZELMOR_BENCHMARKS=ON
bench: build
	for script in bench/*_bench.sh; do bash "$$script" "$(BUILD)" || exit 1; done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

build-windows:
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja --toolchain cmake/mingw-w64.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DZELMOR_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD)

# The end-to-end tests of the Linux build, run against zelmor.exe under Wine.
test-windows: build build-windows
	bash tests/test_windows.sh $(BUILD) $(WINDOWS_BUILD)

# The .deb from the Linux build, and the .zip from the Windows build where the cross-compiler
# that cmake/mingw-w64.cmake names is installed.
WINDOWS_CXX = x86_64-w64-mingw32-g++-posix
package: build
	cd $(BUILD) && cpack
	@if command -v $(WINDOWS_CXX) >/dev/null 2>&1; then \
	    $(MAKE) --no-print-directory package-windows; \
	else \
	    echo "package: $(WINDOWS_CXX) is not installed, so the .zip of zelmor.exe is not made"; \
	fi

package-windows: build-windows
	cd $(WINDOWS_BUILD) && cpack

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD)
