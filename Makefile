# Thin front door over CMake: `make demo` and `make test` each do all the set-up from a fresh
# clone. BUILD picks the build folder; CMAKE_FLAGS adds configure options (CI uses both).
BUILD ?= build
CMAKE_FLAGS ?=
BUILD_TYPE ?= RelWithDebInfo

.PHONY: all configure build demo test bench format format-check clean

all: build

configure:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD)

demo: build
	bash tests/demo.sh $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure

# Every bench/*_bench.sh script, on a build that includes the benchmark programs.
bench: CMAKE_FLAGS += -DZELMOR_BENCHMARKS=ON
bench: build
	for script in bench/*_bench.sh; do bash "$$script" "$(BUILD)" || exit 1; done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
