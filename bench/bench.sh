#!/usr/bin/env bash
# Benchmarks the pack's programs against the hand-written assembly
# yardsticks in bench/*.asm (the hot loops, bench/loops/*.inc) and
# bench/whole/*.asm (each program whole, platform included), in emulated
# time and in bytes, and writes bench/RESULTS.md with its picture.
#
#   bench/bench.sh [--cycles N,N...] [--cores ID,ID...] [--out DIR]   (bench/bench.js)
#
# --out DIR writes the results there instead (./run.sh --bench: build/bench/).
#
# Needs what `scripts/setup.sh bench` installs (nasm, node, the npm package
# "emulators" in emulator/). Builds the programs into build/ when needed.
set -euo pipefail
cd "$(dirname "$0")/.."
me=bench.sh
. scripts/lib.sh
use_project_node    # the Node scripts/setup.sh may have put in .node/

for tool in cmake nasm node; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing: run scripts/setup.sh bench" >&2; exit 1; }
done
[ -d emulator/node_modules/emulators ] || { echo "bench: emulator/ has no node_modules: run scripts/setup.sh bench" >&2; exit 1; }

[ -f build/CMakeCache.txt ] || cmake -S . -B build -DDOSPACK_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target dos_programs probe >/dev/null

# The yardsticks and BENCHRUN.COM (bench/CMakeLists.txt).
cmake --build build -j"$(nproc)" --target bench_yardsticks >/dev/null
refs=build/bench

exec node bench/bench.js --bin build --refs "$refs" "$@"
