#!/usr/bin/env bash
# Installs what a command of the pack needs on a Debian 12 machine, from
# Debian's packages and the npm registry only. Safe to run again: it
# installs only what is missing.
#
#   scripts/setup.sh [PART...]     default: build
#
#   build   the compiler and CMake: what building the .COM files takes
#   run     build, and dosbox for the window run
#   shot    build, Node and the emulator package (run.sh --shot)
#   web     build, Node and the page's packages (run.sh --web)
#   bench   shot, and nasm for the assembly yardsticks (run.sh --bench)
#   test    everything the tests use: GoogleTest, nasm, chromium, Node and
#           the npm packages of the emulator and the page
#
# Node: a node on PATH of version $node_min or later is used as it is.
# Otherwise Debian's nodejs and npm are installed only to fetch Node's own
# Linux build (the npm package node-linux-ARCH, version $node_version) into
# .node/ here; the scripts put .node/node_modules/.bin first on PATH.
set -euo pipefail
cd "$(dirname "$0")/.."
me=setup.sh
. scripts/lib.sh

node_version=22.24.0    # the Node installed into .node/ (an LTS line)
node_min=20             # the oldest Node the tests and tools run on

# The folders whose npm packages (pinned by their package-lock.json) each
# use needs.
emulator_npm=(tests/e2e)
page_npm=(web)

want_node=0 want_dosbox=0
packages=(cmake make g++ g++-multilib binutils)
npm_dirs=()
for part in "${@:-build}"; do
    case $part in
        build) ;;
        run) want_dosbox=1 ;;
        shot) want_node=1; npm_dirs+=("${emulator_npm[@]}") ;;
        web) want_node=1; npm_dirs+=("${page_npm[@]}") ;;
        bench) want_node=1; packages+=(nasm); npm_dirs+=("${emulator_npm[@]}") ;;
        test)
            want_node=1
            packages+=(libgtest-dev nasm chromium)
            npm_dirs+=("${emulator_npm[@]}" "${page_npm[@]}") ;;
        *) echo "$me: unknown part '$part' (build, run, shot, web, bench, test)" >&2; exit 2 ;;
    esac
done

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

apt_install() {
    local missing=() p
    for p in "$@"; do installed "$p" || missing+=("$p"); done
    ((${#missing[@]})) || return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "$me: missing Debian packages: ${missing[*]}; install them as root (apt-get install ${missing[*]}) or run this as root" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    step "updating the package lists" apt-get update -q
    step "installing Debian packages: ${missing[*]}" \
        apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# The major version of the node at $1, or nothing.
node_major() { "$1" --version 2>/dev/null | sed -n 's/^v\([0-9][0-9]*\)\..*/\1/p'; }

node_arch() {
    case $(dpkg --print-architecture 2>/dev/null || uname -m) in
        amd64|x86_64) echo x64 ;;
        arm64|aarch64) echo arm64 ;;
        armhf|armv7l) echo armv7l ;;
        ppc64el|ppc64le) echo ppc64le ;;
        s390x) echo s390x ;;
        *) return 1 ;;
    esac
}

# Leaves a node of version $node_min or later to be found first on PATH
# after use_project_node.
ensure_node() {
    local own=$project_node_bin/node sys arch major
    if [ -x "$own" ]; then
        [ "$("$own" --version 2>/dev/null)" = "v$node_version" ] && return 0
        rm -rf .node    # another version than the one pinned here
    fi
    sys=$(command -v node || true)
    major=$([ -n "$sys" ] && node_major "$sys" || true)
    [ -n "$major" ] && ((major >= node_min)) && return 0

    arch=$(node_arch) || {
        echo "$me: no Node build for this machine's architecture; install Node $node_min or later and run this again" >&2
        exit 1
    }
    ensure_npm
    mkdir -p .node
    step "installing Node $node_version into .node/ (npm package node-linux-$arch)" \
        npm install --prefix .node --no-audit --no-fund --no-save --loglevel=error \
            "node-linux-$arch@$node_version"
    [ "$("$own" --version 2>/dev/null)" = "v$node_version" ] || {
        echo "$me: the Node installed into .node/ does not start" >&2
        exit 1
    }
}

# npm itself: a Node from another source brings its own npm, and Debian's
# npm package then cannot be installed beside it.
ensure_npm() {
    command -v npm >/dev/null && return 0
    apt_install nodejs npm
}

# Installs a folder's npm packages from its lock, again when the lock has
# changed since.
npm_install() {
    local dir=$1 stamp=$1/node_modules/.installed-lock sum
    [ -f "$dir/package-lock.json" ] || return 0
    sum=$(sha256sum <"$dir/package-lock.json")
    [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sum" ] && return 0
    ensure_npm
    step "installing the npm packages of $dir" \
        npm ci --prefix "$dir" --no-audit --no-fund --loglevel=error
    echo "$sum" >"$stamp"
}

((want_dosbox)) && ! command -v dosbox >/dev/null && packages+=(dosbox)
apt_install "${packages[@]}"
if ((want_node)); then
    ensure_node
    use_project_node
    for dir in "${npm_dirs[@]}"; do npm_install "$dir"; done
fi
