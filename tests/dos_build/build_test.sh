#!/usr/bin/env bash
# Builds one DOS program of this folder and checks what the build said and
# left: its .COM after a build, none after a refusal.
#
#   build_test.sh BUILD_DIR TARGET COM builds
#   build_test.sh BUILD_DIR TARGET COM refused REGEX   (a line of the output matches)
set -uo pipefail
dir=$1 target=$2 com=$3 expect=$4 pattern=${5:-}
output=$(cmake --build "$dir" --target "$target" 2>&1)
status=$?
fail() {
    printf '%s\n' "$output"
    echo "FAIL: $target: $1" >&2
    exit 1
}
case $expect in
builds)
    ((status == 0)) || fail "the build failed"
    [ -s "$com" ] || fail "no $com"
    ;;
refused)
    ((status != 0)) || fail "the build went through"
    grep -Eq -- "$pattern" <<<"$output" || fail "no line of the output matches: $pattern"
    [ ! -e "$com" ] || fail "$com is there"
    ;;
*)
    echo "build_test.sh: builds or refused, not $expect" >&2
    exit 2
    ;;
esac
