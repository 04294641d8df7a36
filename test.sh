#!/usr/bin/env bash
# Sets up, builds and runs every test: the host unit tests on the simulated
# PC and the end-to-end tests of the real .COM files in the emulator, all
# through ctest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh test
cmake -S . -B build -DDOSPACK_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
