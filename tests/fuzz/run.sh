#!/bin/sh
# One bounded fuzzing run as a test: the target's corpus is read, what the
# fuzzer finds goes to a folder of its own that is removed afterwards, and
# any crash, sanitizer report, leak or hang fails the test.
# usage: run.sh TARGET CORPUS SECONDS
set -e
target=$1 corpus=$2 seconds=$3
# A target's own libFuzzer flags, if it has any, are in NAME.options here.
name=$(basename "$target"); name=${name#fuzz_}
options=$(cat "$(cd "$(dirname "$0")" && pwd)/$name.options" 2>/dev/null || true)
work=$(mktemp -d /tmp/vextara-fuzz-run-XXXXXX)
trap 'rm -rf "$work"' EXIT
artifacts=$(pwd)/$(basename "$target")-
cd "$work"
mkdir "$work/found"
"$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 $options \
    -artifact_prefix="$artifacts" "$work/found" "$corpus"
