#!/bin/sh
# The hostile peer's long run (make hostile): in each build folder given,
# its worst for SECONDS against each program, a flood of random bytes for as
# long at the real clock, a 200 MB flood and a million planet-torpedo
# launches in the fast clock, all at once.  Each run's figures are printed;
# any failure (a sanitizer report, no exit on ESC ESC, the release build
# over 64 MB) fails the whole.
#   sh tests/hostile/run.sh SECONDS BUILD...
set -u
seconds=$1
shift
logs=$(mktemp -d)
pids=""
for build in "$@"; do
    for test in TheHostOutlivesTheHostilePeer TheUserOutlivesTheHostilePeer \
                AFloodNeitherStallsNorBloatsAndEscStillLeaves ABigFloodLeavesMemoryFlat \
                AMillionPlanetTorpedoLaunchesLeaveMemoryFlat; do
        log="$logs/$(basename "$build")-$test.log"
        VX_HOSTILE_SECONDS=$seconds VX_FLOOD_SECONDS=$seconds VX_FLOOD_MB=200 \
            "$build/test_hostile" --gtest_filter="hostile.$test" > "$log" 2>&1 &
        pids="$pids $!"
    done
done
status=0
for pid in $pids; do
    wait "$pid" || status=1
done
for log in "$logs"/*.log; do
    echo "== $(basename "$log" .log)"
    grep -E "^(host|user) .*:|Failure|FAILED|OK \]" "$log" | grep -v "^\[  FAILED  \] [0-9]"
done
[ "$status" = 0 ] && rm -rf "$logs" || echo "logs kept in $logs"
exit "$status"
