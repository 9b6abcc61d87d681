#!/usr/bin/env bash
# run_fuzz.sh BUILD_DIR RUNS [libFuzzer options...]
# Builds the fuzzer with clang++-14 in BUILD_DIR when it is missing or out of date,
# then runs it RUNS times from the seed corpus (RUNS=0: no limit, for a long run
# with -max_total_time=SECONDS). New inputs go to BUILD_DIR/corpus, never into the
# seeds; a failing input is written to BUILD_DIR/artifacts/.
#   tests/reliability/run_fuzz.sh build/fuzz 0 -max_total_time=600
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
runs=$2
shift 2

command -v clang++-14 >/dev/null ||
    { echo "clang++-14 is missing (scripts/setup installs it)" >&2; exit 1; }
cmake -S "$here/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build"

rm -rf "$build/corpus"
mkdir -p "$build/corpus" "$build/artifacts"
limit=()
((runs > 0)) && limit=(-runs="$runs")
exec "$build/gauge_readout_fuzzer" "${limit[@]}" -artifact_prefix="$build/artifacts/" \
    -print_final_stats=1 "$@" "$build/corpus" "$here/fuzz_corpus"
