#!/usr/bin/env bash
# Sets up, builds and runs every test: the host unit tests on the simulated
# PC, the end-to-end tests of the real .COM files in the emulator, the page
# in a browser and the scripts' own tests, all through ctest.
#
#   ./test.sh [CTEST OPTIONS...]      e.g. ./test.sh -R raster
#
# ctest runs CTEST_PARALLEL_LEVEL tests at once (default: the processors
# this process may use, nproc).
set -euo pipefail
cd "$(dirname "$0")"
me=test.sh
. scripts/lib.sh

scripts/setup.sh test
use_project_node
# The node found here is the one every test runs on, also in a build
# folder set up earlier with another.
step "configuring build/" cmake -S . -B build -DDOSPACK_TESTS=ON -DNODE_EXECUTABLE="$(command -v node)"
step "building" cmake --build build -j"$(nproc)"
jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
echo "$me: running the tests on node $(node --version), $jobs at a time" >&2
exec ctest --test-dir build --output-on-failure -j"$jobs" "$@"
