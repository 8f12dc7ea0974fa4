# make play: install what is missing, build the programs and their tools, start hostplayer in run/.
# make test: install what is missing, build, run every test.
BUILD ?= build
CHECK ?= build-check
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Most tests wait on the game's clock, not on a core: at least four run at once.
TESTJOBS ?= $(shell [ $(JOBS) -lt 4 ] && echo 4 || echo $(JOBS))
ARGS ?=

.PHONY: all build programs web play play-user play-web play-robot robot-match robot-long test test-replay-real deps test-deps bench bench-page hostile fuzz clean

all: build

deps:
	@sh tools/install-deps.sh

test-deps:
	@sh tools/install-deps.sh --test

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

# The two programs and the tools the README names beside them.
programs: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS) --target hostplayer userplayer vxline robotmatch

# make web: userplayer for a browser, in $(WEB)/web/ (index.html,
# userplayer.js, userplayer.wasm), built with emscripten from the sources
# the native build generates.
WEB ?= build-web
web: $(BUILD)/CMakeCache.txt
	@sh tools/install-deps.sh --web
	cmake --build $(BUILD) -j$(JOBS) --target vx_game
	emcmake cmake -S src/platform/faces/page -B $(WEB) -DCMAKE_BUILD_TYPE=Release -DVX_GENERATED=$(abspath $(BUILD))
	cmake --build $(WEB) -j$(JOBS)
	@gzip -9c $(WEB)/web/userplayer.wasm | wc -c | xargs printf "the page: userplayer.wasm %s bytes compressed, "
	@gzip -9c $(WEB)/web/userplayer.js | wc -c | xargs printf "userplayer.js %s\n"

play: programs
	mkdir -p run
	cd run && ../$(BUILD)/hostplayer $(ARGS)

play-user: programs
	mkdir -p run-user
	cd run-user && ../$(BUILD)/userplayer $(ARGS)

# make play-web: the friend's page built (make web) and hostplayer in run/
# serving it on WEBPORT, beside its modem's port.
WEBPORT ?= 8080
play-web: web programs
	mkdir -p run
	cd run && ../$(BUILD)/hostplayer --web $(WEBPORT) $(ARGS)

# make play-robot: hostplayer in its window for you, and a headless robot
# userplayer in run-robot/ that calls it (press Ctrl-D to take the call).
ROBOT ?= 2
PORT ?= 2323
play-robot: programs
	mkdir -p run run-robot
	cd run-robot && { ../$(BUILD)/userplayer --headless --robot=$(ROBOT) --dial 127.0.0.1:$(PORT) >robot.log 2>&1 & \
	  robot=$$!; cd ../run && ../$(BUILD)/hostplayer --listen $(PORT) $(ARGS); kill $$robot 2>/dev/null; true; }

# Level 3 against level 1 for thirty game minutes in each of ten seeds.
robot-match: build
	@mkdir -p $(BUILD)/robot-match; ahead=0; for seed in 1 2 3 4 5 6 7 8 9 10; do \
	  $(BUILD)/robotmatch --levels 3,1 --minutes 30 --clock 30 --seed $$seed --dir $(BUILD)/robot-match/$$seed \
	    >$(BUILD)/robot-match/$$seed.txt 2>&1 || true; \
	  grep -E "^(host|user|ahead|copies)" $(BUILD)/robot-match/$$seed.txt | tr '\n' ' '; echo; \
	  grep -q "^ahead: host" $(BUILD)/robot-match/$$seed.txt && ahead=$$((ahead + 1)); \
	done; echo "level 3 ahead in $$ahead of 10"

# Two robots for two game hours in the sanitizer build: no report, no leak,
# memory flat (the figures are printed at the end).
robot-long: test-deps $(CHECK)/CMakeCache.txt
	cmake --build $(CHECK) -j$(JOBS) --target robotmatch
	$(CHECK)/robotmatch --minutes 120 --clock 30 --levels 2,2 --dir $(CHECK)/robot-long

# The second build runs every test again under AddressSanitizer and
# UndefinedBehaviorSanitizer, with the fuzz targets for a few seconds each.
$(CHECK)/CMakeCache.txt:
	cmake -S . -B $(CHECK) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVX_SANITIZE=ON -DVX_FUZZ=ON

test: test-deps $(BUILD)/CMakeCache.txt $(CHECK)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j$(TESTJOBS)
	cmake --build $(CHECK) -j$(JOBS)
	cd $(CHECK) && ctest --output-on-failure -j$(TESTJOBS)

# A recorded match replayed at the real clock as well: as long as the match.
test-replay-real: build
	cd $(BUILD) && VX_REPLAY_REAL=1 ctest --output-on-failure -R recording.AMatch

# The hostile peer for ten minutes against each program, in the sanitizer
# build and in the release build (whose memory it measures); figures printed.
HOSTILE_SECONDS ?= 600

hostile: test-deps $(BUILD)/CMakeCache.txt $(CHECK)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)
	cmake --build $(CHECK) -j$(JOBS)
	sh tests/hostile/run.sh $(HOSTILE_SECONDS) $(BUILD) $(CHECK)

# make bench OTHER=DIR: the benchmarks that run the programs run another
# build's (in DIR) first and this one's after it, side by side.
OTHER ?=
BENCHED = $(if $(OTHER),$(abspath $(OTHER))/hostplayer $(BUILD)/hostplayer)

bench: build
	$(BUILD)/bench_frame
	$(BUILD)/bench_link
	$(BUILD)/bench_robot
	$(BUILD)/bench_alone $(BENCHED)
	$(BUILD)/bench_pair $(BENCHED)
	if [ -x $(BUILD)/bench_idle ]; then $(BUILD)/bench_idle $(BENCHED); fi
	$(BUILD)/bench_web

# The page against the native program: a robot plays each for a minute
# (chromium, emscripten); the processor's time and the time a frame.
bench-page: build
	/usr/bin/python3 benchmarks/page_profile.py $(BUILD)/hostplayer $(BUILD)/userplayer $(BUILD)/page/web 60

# Every fuzz target at once for an hour (FUZZSECS), one core each, in
# FUZZOUT; make test runs each for a few seconds only.
FUZZSECS ?= 3600
FUZZOUT ?= /tmp/vextara-fuzz
fuzz: test-deps $(CHECK)/CMakeCache.txt
	cmake --build $(CHECK) -j$(JOBS)
	sh tests/fuzz/long.sh $(CHECK) $(FUZZSECS) $(FUZZOUT)

clean:
	rm -rf $(BUILD) $(CHECK) $(WEB)
