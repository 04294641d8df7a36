#!/usr/bin/env bash
# Sets up, builds and runs one program of the pack, or the page, or the
# benchmarks, or makes the release files. ./run.sh --help tells the
# options. Each use installs first what it needs, and only that
# (scripts/setup.sh).
set -euo pipefail
caller=$PWD    # a relative --shot file is the caller's
cd "$(dirname "$0")"
me=run.sh
. scripts/lib.sh

# The programs of the catalogue: names, DOS names, the keys that end them.
read_catalogue programs.tsv || exit 1
names=("${catalogue_names[@]}")
default_cycles=$(default_cycles) || exit 1

usage() {
    cat <<USAGE
usage: ./run.sh PROGRAM [--cycles N]
       ./run.sh PROGRAM --shot FILE.png [--after SECONDS] [--cycles N]
       ./run.sh --web [--port N] [--network]
       ./run.sh --bench [--update]
       ./run.sh --dist
       ./run.sh --boot [qemu|bochs]

PROGRAM is one of: ${names[*]} (the catalogue, programs.tsv).

  PROGRAM            build it and run it in a dosbox window (needs a
                     display); the window stays open on what the program
                     left until you close it
  --cycles N         the emulated CPU speed, in instructions per
                     millisecond: 1 to 1000000 (default $default_cycles)
  --shot FILE.png    instead of a window, run it headless in the embedded
                     emulator and write what its screen shows to FILE.png
  --after SECONDS    with --shot: when to take the picture, counted from the
                     program's start: 0 to 3600 (default 3)
  --web              build the page that plays the pack in a browser and
                     serve it on 127.0.0.1
  --port N           with --web: the port (1-65535) to serve on (default 8080)
  --network          with --web: serve on every network of this machine, not
                     only 127.0.0.1, so that a phone on the same network can
                     play; anyone who reaches this machine can then load the
                     page and its files (build/web), and nothing else
  --bench            measure the programs against the assembly yardsticks;
                     the results go to build/bench/
  --update           with --bench: write them to bench/RESULTS.md
                     instead
  --dist             write the release files into dist/: the zip, a floppy
                     image, a player bundle per program, and the page as a
                     folder for any static web host (dist/web)
  --boot [qemu|bochs]
                     make the floppy image as --dist does and boot it in a
                     window of the PC emulator named (default qemu), on its
                     real BIOS code and without DOS: the floppy's own menu
                     runs the programs (needs a display)
  -h, --help         show this help
USAGE
}

fail_usage() {
    echo "$me: $*" >&2
    usage >&2
    exit 2
}

# whole TEXT MIN MAX: TEXT is a whole number from MIN to MAX. Leading
# zeros go first, and a long one is refused before bash's arithmetic could
# wrap it round into range.
whole() {
    local v=${1#"${1%%[!0]*}"}
    [[ $1 =~ ^[0-9]+$ ]] && ((${#v} <= 18)) && ((10#${v:-0} >= $2 && 10#${v:-0} <= $3))
}

# seconds TEXT MAX: TEXT is a number of seconds (a fraction allowed) from 0
# to MAX.
seconds() {
    [[ $1 =~ ^([0-9]+)([.]([0-9]+))?$ ]] || return 1
    local int=${BASH_REMATCH[1]} frac=${BASH_REMATCH[3]}
    whole "$int" 0 "$2" && { whole "$int" 0 "$(($2 - 1))" || [[ -z $frac || $frac =~ ^0+$ ]]; }
}

is_program() { [ -n "$1" ] && [ -n "${catalogue_dos[$1]+set}" ]; }

fail() {
    echo "$me: $*" >&2
    exit 1
}

# A Ctrl-C in the terminal reaches every command run from here too; dosbox
# ends on it as if its window were closed. The run ends as one stopped by
# SIGINT does, once that command is done.
trap 'exit 130' INT

# ------------------------------------------------------------ arguments
mode=window program="" cycles=$default_cycles shot="" after=3 port=8080 update=0 network=0
emulator=qemu
given=()    # the options given, to check they fit the mode
set_mode() {
    [ "$mode" = window ] || [ "$mode" = "$1" ] || fail_usage "--$mode and --$1 do not go together"
    mode=$1
}
while (($#)); do
    arg=$1 value=""
    shift
    has_value=0
    case $arg in
        --*=*) value=${arg#*=}; arg=${arg%%=*}; has_value=1 ;;
    esac
    case $arg in
        --cycles|--shot|--after|--port)
            if ((!has_value)); then
                (($#)) || fail_usage "$arg needs a value"
                value=$1
                shift
            fi ;;
        --boot) ;;
        *) ((!has_value)) || fail_usage "$arg takes no value" ;;
    esac
    case $arg in
        -h|--help) usage; exit 0 ;;
        --cycles)
            whole "$value" 1 1000000 || fail_usage "--cycles needs a whole number from 1 to 1000000, not '$value'"
            cycles=$((10#$value)) ;;
        --shot)
            [[ ${value,,} =~ (^|/)[^/]+[.]png$ ]] || fail_usage "--shot needs a file name ending in .png, not '$value'"
            [[ $value == /* ]] && shot=$value || shot=$caller/$value
            set_mode shot ;;
        --after)
            seconds "$value" 3600 || fail_usage "--after needs a number of seconds from 0 to 3600, not '$value'"
            after=$value ;;
        --port)
            whole "$value" 1 65535 || fail_usage "--port needs a port number (1-65535), not '$value'"
            port=$((10#$value)) ;;
        --web) set_mode web ;;
        --bench) set_mode bench ;;
        --dist) set_mode dist ;;
        --boot)
            set_mode boot
            # The emulator is optional: the next word when it names one.
            if ((!has_value)) && (($#)) && [[ $1 == qemu || $1 == bochs ]]; then
                value=$1
                shift
            fi
            if ((has_value)) || [ -n "$value" ]; then
                [[ $value == qemu || $value == bochs ]] || fail_usage "--boot takes qemu or bochs, not '$value'"
                emulator=$value
            fi ;;
        --update) update=1 ;;
        --network) network=1 ;;
        -*) fail_usage "unknown option $arg" ;;
        *)
            is_program "$arg" || fail_usage "unknown program '$arg' (${names[*]})"
            [ -z "$program" ] || fail_usage "one program at a time, not $program and $arg"
            program=$arg ;;
    esac
    case $arg in --cycles|--after|--port|--update|--network) given+=("$arg") ;; esac
done

# What each option goes with.
for opt in "${given[@]}"; do
    case $opt in
        --cycles) [ "$mode" = window ] || [ "$mode" = shot ] || fail_usage "--cycles goes with a program, not with --$mode" ;;
        --after) [ "$mode" = shot ] || fail_usage "--after goes with --shot" ;;
        --port|--network) [ "$mode" = web ] || fail_usage "$opt goes with --web" ;;
        --update) [ "$mode" = bench ] || fail_usage "--update goes with --bench" ;;
    esac
done
case $mode in
    window|shot) [ -n "$program" ] || fail_usage "which program? (${names[*]})" ;;
    *) [ -z "$program" ] || fail_usage "--$mode runs no single program; leave out '$program'" ;;
esac

# Every use builds here (build/, and .node/ when the machine's Node is too
# old): a checkout that cannot be written is told at once.
for d in . build; do
    [ ! -e "$d" ] || [ -w "$d" ] || fail "$PWD/$d cannot be written (a read-only checkout?), and the pack is built there: run it from a clone that can be written"
done

# ------------------------------------------------------------ steps
# Builds the named DOS programs into build/. A build folder set up by the
# tests keeps its settings; a new one needs no test framework.
# +loader: the floppy's boot sector and loader too (DOSBOOT.BIN).
build_dos() {
    local targets=() t
    for t; do
        case $t in
            +loader) targets+=(dosboot) ;;
            *) targets+=("${t}_dos") ;;
        esac
    done
    if [ ! -f build/CMakeCache.txt ]; then
        cmake -S . -B build -DDOSPACK_TESTS=OFF || return
    fi
    cmake --build build -j"$(nproc)" --target "${targets[@]}"
}

# The window run's dosbox settings: the pack's one configuration at this
# speed. Its autoexec runs _RUN.BAT on C:, the folder dosbox starts in; no
# exit after the program, so the window stays on what the program left, at
# the prompt, until the user closes it.
write_dosbox_files() {
    local conf=$1 c=$2 com=$3
    sed -e "s/^cycles=.*/cycles=fixed $cycles/" emulator/dosbox.conf >"$conf"
    printf '@echo off\r\n%s\r\n' "$com" >"$c/_RUN.BAT"
}

run_window() {
    local com log key rc=0
    com=${catalogue_dos[$program]}
    # Without a display dosbox would fall back to drawing nowhere and never
    # end: say so before setting anything up.
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "$me: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so no dosbox window;" \
            "use --shot FILE.png for a picture of the screen, or --web to play it in a browser" >&2
        exit 1
    fi
    scripts/setup.sh run
    step "building $program" build_dos "$program"

    dir=$(mktemp -d)    # global: the trap runs after this returns
    trap 'rm -rf "$dir"' EXIT
    mkdir "$dir/c"     # drive C:
    cp "build/$com" "$dir/c/"
    write_dosbox_files "$dir/dosbox.conf" "$dir/c" "$com"
    log=$dir/dosbox.log
    [ "${catalogue_ends[$program]}" = any ] && key="any key" || key=${catalogue_ends[$program]}
    echo "$me: $program ($com) in a dosbox window; $key ends it, then close the window" >&2
    # In text mode dosbox spreads the mouse's 640 units over the window's
    # 720 pixels: the DOS mouse runs ahead of the pointer unless captured.
    echo "$me: Ctrl-F10 in the window captures the mouse, so that the DOS mouse follows it alone; Ctrl-F10 again lets it go" >&2
    # SDL's text-terminal fallbacks would hide a window that cannot open:
    # ask for X (directly or through XWayland) so that this fails plainly.
    (cd "$dir/c" && SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-x11} dosbox -conf ../dosbox.conf -noconsole) >"$log" 2>&1 || rc=$?
    # dosbox exits with 0 even when it gives up ("Exit to error: ...").
    if ((rc != 0)) || grep -q '^Exit to error' "$log"; then
        echo "$me: dosbox failed$( ((rc)) && echo " (exit $rc)"); its output:" >&2
        cat "$log" >&2
        exit $((rc ? rc : 1))
    fi
}

# The picture's folder must be there and take the file: checked before
# anything is set up or started, and never made.
check_shot_file() {
    local folder=${shot%/*}
    [ -n "$folder" ] || folder=/
    [ -d "$folder" ] || fail "--shot: no folder $folder for $shot (make it first)"
    if [ -e "$shot" ]; then
        [ -f "$shot" ] && [ -w "$shot" ] || fail "--shot: cannot write $shot"
    else
        { : >"$shot"; } 2>/dev/null && rm -f "$shot" || fail "--shot: cannot write $shot (in $folder)"
    fi
}

run_shot() {
    check_shot_file
    scripts/setup.sh shot
    use_project_node
    step "building $program" build_dos "$program"
    echo "$me: starting the emulator for $shot (after ${after}s)" >&2
    exec node emulator/shot.js "build/${catalogue_dos[$program]}" "$shot" "$after" "$cycles"
}

run_web() {
    scripts/setup.sh web
    use_project_node
    step "building the programs" build_dos "${names[@]}" +loader
    local args=(--port "$port")
    ((network)) && args+=(--network)
    exec node web/serve.js "${args[@]}"
}

run_bench() {
    local out=build/bench
    ((update)) && out=bench
    scripts/setup.sh bench
    use_project_node
    echo "$me: running the benchmarks" >&2
    mkdir -p "$out"
    bench/bench.sh --out "$out"    # builds what it measures
    echo "$me: results in $out/RESULTS.md" >&2
}

run_dist() {
    scripts/setup.sh dist
    use_project_node
    step "building the programs" build_dos "${names[@]}" +loader
    scripts/dist.sh
    # The page, for a static host: node web/build.js prints what it wrote.
    echo "$me: writing the page for a static web host into dist/web (compressing the cores the first time takes a while)" >&2
    node web/build.js dist/web
}

# The floppy image booted in a window of a PC emulator that runs real BIOS
# code; the floppy is the one --dist writes, made afresh in a scratch
# folder and opened write-protected, so that nothing of the checkout
# changes.
run_boot() {
    local rc=0 log
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "$me: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so no $emulator window;" \
            "./run.sh --dist writes dist/dospack.img, which boots a PC from a floppy or a USB stick (README.md)" >&2
        exit 1
    fi
    scripts/setup.sh boot
    step "building the programs and the loader" build_dos "${names[@]}" +loader
    dir=$(mktemp -d)    # global: the trap runs after this returns
    trap 'rm -rf "$dir"' EXIT
    step "making the floppy image" scripts/dist.sh --out "$dir"
    log=$dir/$emulator.log
    echo "$me: booting dospack.img in a $emulator window: the floppy's menu runs the programs; close the window to end" >&2
    case $emulator in
        qemu)
            qemu-system-i386 -name DOSPACK -machine pc -m 16 -vga std -nic none \
                -drive "file=$dir/dospack.img,format=raw,if=floppy,index=0,snapshot=on" \
                -boot a >"$log" 2>&1 || rc=$? ;;
        bochs)
            # Debian's Bochs stops in its debugger at the start: "c" goes on.
            cat >"$dir/bochsrc" <<BOCHSRC
megs: 16
romimage: file=/usr/share/bochs/BIOS-bochs-latest
vgaromimage: file=/usr/share/vgabios/vgabios.bin
floppya: 1_44=$dir/dospack.img, status=inserted, write_protected=1
boot: floppy
display_library: x
clock: sync=realtime, time0=local
log: $log
BOCHSRC
            echo c >"$dir/rc"
            (cd "$dir" && bochs -q -f bochsrc -rc rc) >>"$log" 2>&1 || rc=$? ;;
    esac
    if ((rc != 0)); then
        echo "$me: $emulator failed (exit $rc); its output:" >&2
        cat "$log" >&2
        exit "$rc"
    fi
}

"run_$mode"
