#!/usr/bin/env bash
# Installs what the pack needs on a Debian 12 machine, from Debian's packages
# and the npm registry only. Safe to run again: it installs only what is
# missing. Usage: scripts/setup.sh [build] [test] [run] [web] [dist]
set -euo pipefail
cd "$(dirname "$0")/.."

want_build=0 want_test=0 want_run=0 want_web=0 want_dist=0
for what in "${@:-build}"; do
    case $what in
        build) want_build=1 ;;
        test) want_build=1 want_test=1 ;;
        run) want_build=1 want_run=1 ;;
        web) want_build=1 want_web=1 ;;
        dist) want_build=1 want_dist=1 ;;
        *) echo "setup.sh: unknown part '$what'" >&2; exit 2 ;;
    esac
done

packages=(cmake make g++ g++-multilib binutils)
((want_test)) && packages+=(libgtest-dev nasm chromium)
((want_run)) && packages+=(dosbox)
# The release files, which the tests make too.
((want_test || want_dist)) && packages+=(zip mtools)

missing=()
for p in "${packages[@]}"; do
    # A Node from another Debian source (such as nodesource's) brings its own
    # npm, and Debian's npm package then cannot be installed beside it.
    [ "$p" = npm ] && command -v npm >/dev/null && continue
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup.sh: missing packages: ${missing[*]}; install them as root (apt-get install ${missing[*]})" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The npm packages of the headless runs, the page and their tests, pinned
# by the locks.
if ((want_test || want_run || want_web)); then
    for dir in emulator tests/web; do
        if [ -f "$dir/package-lock.json" ] && [ ! -d "$dir/node_modules" ]; then
            (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
        fi
    done
fi
