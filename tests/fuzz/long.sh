#!/bin/sh
# Every fuzz target at once, one process (one core) each, for a long run:
# each works on a copy of its corpus in OUT/NAME/, with its own flags from
# NAME.options if it has any, and keeps what it finds there and its log in
# OUT/NAME.log; at the end one line per target gives the fuzzer's own
# figures and whether anything was found.  The game's own
# messages on standard error (a refused data file says why at every run)
# are closed off, or an hour's log would run to gigabytes; the fuzzer's
# lines and the sanitizers' reports still reach it.
# usage: long.sh BUILD SECONDS OUT
set -e
build=$1 seconds=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
for target in "$build"/fuzz_*; do
    name=${target##*/fuzz_}
    mkdir -p "$out/$name/found"
    cp -r "$here/corpus/$name/." "$out/$name/found/"
    options=$(cat "$here/$name.options" 2>/dev/null || true)
    "$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -close_fd_mask=2 -print_final_stats=1 $options \
        -artifact_prefix="$out/$name/" "$out/$name/found" > "$out/$name.log" 2>&1 &
done
status=0
wait || status=1
for log in "$out"/*.log; do
    name=$(basename "$log" .log)
    done=$(grep -a 'DONE' "$log" | tail -1)
    if grep -aqE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error|SUMMARY' "$log"; then
        echo "$name: FOUND A FAULT (see $log) $done"
        status=1
    else
        echo "$name: $done"
    fi
done
exit $status
