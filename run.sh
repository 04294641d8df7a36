#!/usr/bin/env bash
# Sets up, builds and runs one program of the pack.
#
#   ./run.sh raster|mousestat|farewell [--cycles N]
#       opens it in Debian's dosbox window; dosbox closes when it ends.
#   ./run.sh PROGRAM --shot FILE.png [--after SECONDS] [--cycles N]
#       runs it headless in the embedded emulator and writes what the
#       screen shows after that many seconds (default 3).
#   ./run.sh --web [--port N]
#       builds the page that plays the pack in a browser and serves it on
#       127.0.0.1 (default port 8080).
#   ./run.sh --bench
#       runs the benchmarks against the assembly yardsticks and writes
#       bench/RESULTS.md.
#   ./run.sh --dist
#       writes dist/: the release archive, a floppy image and player bundles.
set -euo pipefail
cd "$(dirname "$0")"

# The programs of the catalogue: name, DOS name, the key that ends it.
names=()
declare -A dos_name=() end_key=()
while IFS=$'\t' read -r name dos key _; do
    [[ -z $name || $name == \#* ]] && continue
    names+=("$name") dos_name[$name]=$dos end_key[$name]=$key
done < programs.tsv

usage() {
    cat >&2 <<USAGE
usage: ./run.sh $(IFS='|'; echo "${names[*]}") [--cycles N] [--shot FILE.png [--after SECONDS]]
       ./run.sh --web [--port N]
       ./run.sh --bench
       ./run.sh --dist
USAGE
    exit 2
}

program="" cycles=3000 shot="" after=3 mode="" port=8080
while (($#)); do
    case $1 in
        --web|--bench|--dist) [ -z "$mode" ] || usage; mode=${1#--} ;;
        --port) [ $# -ge 2 ] && [[ $2 =~ ^[0-9]+$ ]] && (($2 > 0 && $2 < 65536)) || usage; port=$2; shift ;;
        --cycles) [ $# -ge 2 ] && [[ $2 =~ ^[0-9]+$ ]] && (($2 > 0)) || usage; cycles=$2; shift ;;
        --shot) [ $# -ge 2 ] && [ -n "$2" ] || usage; shot=$2; shift ;;
        --after) [ $# -ge 2 ] && [[ $2 =~ ^[0-9]+([.][0-9]+)?$ ]] || usage; after=$2; shift ;;
        -*) usage ;;
        *) [ -n "${dos_name[$1]+set}" ] && [ -z "$program" ] || usage; program=$1 ;;
    esac
    shift
done
# Builds the named DOS programs into build/. A build folder set up by the
# tests keeps its settings; a new one needs no test framework.
build_dos() {
    [ -f build/CMakeCache.txt ] || cmake -S . -B build -DDOSPACK_TESTS=OFF >/dev/null
    cmake --build build -j"$(nproc)" --target "${@/%/_dos}" >/dev/null
}

case $mode in
    web)
        [ -z "$program" ] && [ -z "$shot" ] || usage
        scripts/setup.sh web >&2
        build_dos "${names[@]}"
        exec node web/serve.js --port "$port" ;;
    bench)
        [ -z "$program" ] && [ -z "$shot" ] || usage
        scripts/setup.sh test >&2
        exec bench/bench.sh ;;  # builds what it measures
    dist)
        [ -z "$program" ] && [ -z "$shot" ] || usage
        scripts/setup.sh dist >&2
        build_dos "${names[@]}"
        exec scripts/dist.sh ;;
esac
[ -n "$program" ] || usage

com=${dos_name[$program]}

if [ -n "$shot" ]; then
    scripts/setup.sh test >&2
else
    scripts/setup.sh run >&2
fi
build_dos "$program"

if [ -n "$shot" ]; then
    exec node emulator/shot.js "build/$com" "$shot" "$after" "$cycles"
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "build/$com" "$dir/"
# The pack's one dosbox configuration, at this speed; its autoexec runs
# _RUN.BAT on C:, the folder dosbox starts in, and exit closes the window.
sed -e "s/^cycles=.*/cycles=fixed $cycles/" emulator/dosbox.conf > "$dir/dosbox.conf"
printf '@echo off\r\n%s\r\nexit\r\n' "$com" > "$dir/_RUN.BAT"
[ "${end_key[$program]}" = any ] && key="any key" || key=${end_key[$program]}
echo "run.sh: $program ($com) in a dosbox window; $key ends it" >&2
(cd "$dir" && dosbox -conf dosbox.conf -noconsole >/dev/null 2>&1)
