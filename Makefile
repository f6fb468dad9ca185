# Front door: every target installs what is missing, then builds with CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build data run test bench clean format contact-sheet golden \
	web web-deps web-run web-sf3 site test-web bench-web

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

# The program and the data generator alone, quietly: once they are built a run shows only the
# program's own lines (the build's output goes to $(BUILD)/run-build.log, shown if it fails).
# The data is made again only when the generator has changed. A run ended by a signal
# (Ctrl+C) is not a failure of make.
run: configure
	@test -x $(BUILD)/velvetquarry -a -x $(BUILD)/mkdata || \
	  echo "make run: building the program and its data generator"
	@cmake --build $(BUILD) -j $(JOBS) --target velvetquarry mkdata >$(BUILD)/run-build.log 2>&1 || \
	  { cat $(BUILD)/run-build.log; exit 1; }
	@if [ ! -e $(BUILD)/data/.made ] || [ $(BUILD)/mkdata -nt $(BUILD)/data/.made ]; then \
	  $(BUILD)/mkdata $(BUILD)/data >/dev/null && touch $(BUILD)/data/.made; fi
	@status=0; $(BUILD)/velvetquarry -GUS || status=$$?; [ $$status -lt 128 ] || status=0; \
	  exit $$status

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
	rm -rf $(BUILD) $(WEB) $(SITE)

# The show in a browser page: the program built with emscripten into $(WEB), beside it the
# synthesizer, the SoundFont and the data files (those of the native `make data`).
WEB ?= build-web
WEB_CMAKE_FLAGS ?=
WEB_ABS = $(abspath $(WEB))
export NODE_PATH := /usr/share/nodejs
SYNTH = $(WEB)/npm/node_modules/js-synthesizer

# The page's own files, as they are in src/web.
WEB_PAGE = index.html loader.js page.js player.js audio.js synth.worklet.js

web-deps:
	@bash scripts/install-deps.sh --web
	@command -v npm >/dev/null || { echo "npm is missing (it comes with Node.js 20)"; exit 1; }

$(WEB)/npm/node_modules/.stamp: src/web/package.json src/web/package-lock.json | web-deps
	@mkdir -p $(WEB)/npm
	cp src/web/package.json src/web/package-lock.json $(WEB)/npm/
	cd $(WEB)/npm && npm ci --no-audit --no-fund --loglevel=error
	@touch $@

web: data web-deps $(WEB)/npm/node_modules/.stamp
	emcmake cmake -S . -B $(WEB)/cmake -DCMAKE_BUILD_TYPE=Release \
	  -DVQ_WEB_DATA=$(abspath $(BUILD))/data $(WEB_CMAKE_FLAGS) >/dev/null
	cmake --build $(WEB)/cmake -j $(JOBS)
	cp $(addprefix src/web/,$(WEB_PAGE)) $(WEB)/
	cp src/pc/textfont.OFL.txt $(WEB)/OFL.txt
	cp /usr/share/doc/fluid-soundfont-gm/copyright $(WEB)/FluidR3_GM-copyright.txt
	$(BUILD)/velvetquarry --headless --shot 42:$(WEB)/preview.png --quit-after 42 >/dev/null
	cd $(WEB)/cmake/src/web && cp velvetquarry.js velvetquarry.wasm velvetquarry-plain.js \
	  velvetquarry-plain.wasm velvetquarry.data $(WEB_ABS)/
	cp $(SYNTH)/externals/libfluidsynth-2.4.6.js $(WEB)/libfluidsynth.js
	cp $(SYNTH)/externals/libfluidsynth-2.4.6-with-libsndfile.js \
	  $(WEB)/libfluidsynth-with-libsndfile.js
	cp $(SYNTH)/dist/js-synthesizer.worklet.min.js $(WEB)/js-synthesizer.worklet.js
	cp /usr/share/sounds/sf2/TimGM6mb.sf2 $(WEB)/TimGM6mb.sf2
	@echo "The page is in $(WEB)/; make web-run serves it"

# The page's SoundFont: FluidR3, the window's, its samples compressed (20 MB from 141 MB);
# TimGM6mb (6 MB) stays beside it for a slow connection: ?args=-GUS%20--soundfont%20TimGM6mb.sf2
web: $(WEB)/FluidR3_GM.sf3
$(WEB)/FluidR3_GM.sf3: | web-deps
	@mkdir -p $(WEB)
	sf3convert -z /usr/share/sounds/sf2/FluidR3_GM.sf2 $@.part >/dev/null && mv $@.part $@
web-sf3: $(WEB)/FluidR3_GM.sf3

# Only what the page loads, for any static server: `make site`, then publish build-site/.
SITE ?= build-site
SITE_FILES = $(WEB_PAGE) preview.png velvetquarry.js velvetquarry.wasm velvetquarry-plain.js \
  velvetquarry-plain.wasm velvetquarry.data \
  libfluidsynth.js libfluidsynth-with-libsndfile.js js-synthesizer.worklet.js FluidR3_GM.sf3 \
  TimGM6mb.sf2 OFL.txt FluidR3_GM-copyright.txt
site: web
	rm -rf $(SITE)
	mkdir -p $(SITE)
	cp $(addprefix $(WEB)/,$(SITE_FILES)) $(SITE)/
	@echo "The site is in $(SITE)/ ($$(du -sh $(SITE) | cut -f1)); any static server can host it"

web-run: web
	node tools/web/serve.mjs $(WEB) $(or $(PORT),8080)

# The page in a real browser (headless Chromium): the whole show's trace against the native
# one, and a short run on the real clock.
test-web: site
	VQ_BUILD=$(BUILD) VQ_WEB=$(WEB) VQ_SITE=$(SITE) node --test --test-concurrency=1 tools/web/serve.test.mjs tools/web/test-web.mjs

bench-web: web
	VQ_BUILD=$(BUILD) VQ_WEB=$(WEB) node tools/web/bench-web.mjs
