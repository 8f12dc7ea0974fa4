# make play: install what is missing, build, start hostplayer in run/.
# make test: install what is missing, build, run every test.
BUILD ?= build
CHECK ?= build-check
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

.PHONY: all build programs play play-user test test-replay-real deps test-deps bench clean

all: build

deps:
	@sh tools/install-deps.sh

test-deps:
	@sh tools/install-deps.sh --test

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

programs: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS) --target hostplayer userplayer

play: programs
	mkdir -p run
	cd run && ../$(BUILD)/hostplayer $(ARGS)

play-user: programs
	mkdir -p run-user
	cd run-user && ../$(BUILD)/userplayer $(ARGS)

# The second build runs every test again under AddressSanitizer and
# UndefinedBehaviorSanitizer, with the fuzz targets for a few seconds each.
$(CHECK)/CMakeCache.txt:
	cmake -S . -B $(CHECK) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVX_SANITIZE=ON -DVX_FUZZ=ON

test: test-deps $(BUILD)/CMakeCache.txt $(CHECK)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	cmake --build $(CHECK) -j$(JOBS)
	cd $(CHECK) && ctest --output-on-failure -j$(JOBS)

# A recorded match replayed at the real clock as well: as long as the match.
test-replay-real: build
	cd $(BUILD) && VX_REPLAY_REAL=1 ctest --output-on-failure -R recording.AMatch

bench: build
	$(BUILD)/bench_frame

clean:
	rm -rf $(BUILD) $(CHECK)
