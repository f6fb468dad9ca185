# Front door: every target installs what is missing, then builds with CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build data run test bench clean format contact-sheet golden

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

data: build
	$(BUILD)/mkdata $(BUILD)/data

run: data
	$(BUILD)/velvetquarry -GUS

test: data
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/vq_bench

# A shot every six seconds of song time through the whole show, and one of the held last
# picture, laid out as one picture for the README.
SHEET ?= docs/contact-sheet.png
SHEET_TIMES := $(shell seq 3 6 321) 325.5
contact-sheet: data
	@mkdir -p $(BUILD)/contact $(dir $(SHEET))
	$(BUILD)/velvetquarry --headless $(foreach t,$(SHEET_TIMES),--shot $(t):$(BUILD)/contact/$(t).png) >/dev/null
	$(BUILD)/contactsheet $(SHEET) 8 160 $(foreach t,$(SHEET_TIMES),$(t):$(BUILD)/contact/$(t).png)

# The golden pictures the whole-show test compares against (tests/golden), remade from that
# test's own run after a change that moves a picture on purpose.
golden: data
	VQ_GOLDEN_REMAKE=1 $(BUILD)/tests/vq_show_tests --gtest_filter=WholeShow.ShowsTheGoldenPictures

# The same files CI checks.
format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
