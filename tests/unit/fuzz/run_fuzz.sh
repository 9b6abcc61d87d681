#!/usr/bin/env bash
# run_fuzz.sh BUILD_DIR RUNS [FUZZER] [libFuzzer options...]
# Builds FUZZER (default gauge_readout_fuzzer; or pcap_reader_fuzzer or
# row_format_fuzzer) with clang in BUILD_DIR when it is missing or out of date,
# then runs it RUNS times from its seed corpus, seeds/NAME for NAME_fuzzer (RUNS=0:
# no limit, for a long run with -max_total_time=SECONDS). New inputs go to
# BUILD_DIR/corpus-NAME, never into the seeds; a failing input is written to
# BUILD_DIR/artifacts/.
#   tests/unit/fuzz/run_fuzz.sh build/fuzz 0 pcap_reader_fuzzer -max_total_time=600
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
runs=$2
shift 2
fuzzer=gauge_readout_fuzzer
if (($# > 0)) && [[ $1 != -* ]]; then
    fuzzer=$1
    shift
fi
name=${fuzzer%_fuzzer}
seeds=$here/seeds/$name
[[ -d $seeds ]] || { echo "no seed corpus $seeds for $fuzzer" >&2; exit 1; }

# Debian 12 has clang 14 beside its default; later releases only their own.
compiler=
for candidate in clang++-14 clang++; do
    if command -v "$candidate" >/dev/null; then
        compiler=$candidate
        break
    fi
done
[[ -n $compiler ]] || { echo "clang++ is missing (scripts/setup installs it)" >&2; exit 1; }
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
cmake --build "$build" --target "$fuzzer"

corpus=$build/corpus-$name
rm -rf "$corpus"
mkdir -p "$corpus" "$build/artifacts"
limit=()
((runs > 0)) && limit=(-runs="$runs")
exec "$build/$fuzzer" "${limit[@]}" -artifact_prefix="$build/artifacts/" \
    -print_final_stats=1 "$@" "$corpus" "$seeds"
