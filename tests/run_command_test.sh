#!/usr/bin/env bash
# run.sh as a user meets it, without a window, an install or a build: a
# copy of run.sh in a scratch tree whose scripts/setup.sh, cmake, dosbox,
# node and bench/bench.sh are stubs that write down how they were called.
#
#   tests/run_command_test.sh [PATH/TO/run.sh]
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
run_sh=${1:-$top/run.sh}

. "$top/tests/script_kit.sh"
tree=$scratch/tree
mkdir -p "$tree/scripts" "$tree/build" "$tree/bench" "$tree/emulator"
cp "$run_sh" "$tree/run.sh"
cp "$top/scripts/lib.sh" "$tree/scripts/"
# The catalogue of the tree and one program more, which run.sh must take
# from there alone.
{ cat "$top/programs.tsv"; printf 'demo\tDEMO.COM\tEsc\tdemo stands in for a fourth program.\n'; } >"$tree/programs.tsv"
cp "$top/emulator/dosbox.conf" "$tree/emulator/"
. "$top/scripts/lib.sh"
read_catalogue "$tree/programs.tsv" || exit 1
for name in "${catalogue_names[@]}"; do echo "$name" >"$tree/build/${catalogue_dos[$name]}"; done
targets_re=$(printf '%s_dos ' "${catalogue_names[@]}") targets_re=${targets_re% }
cycles=$(default_cycles "$tree/emulator/dosbox.conf") || exit 1
touch "$tree/build/CMakeCache.txt"

stub "$tree/scripts/setup.sh"
stub "$tree/bench/bench.sh"
stub "$tree/scripts/dist.sh"
stub "$stubs/cmake" '[ "${STUB_CMAKE:-}" != fail ] || { echo "no compiler here" >&2; exit 1; }'
stub "$stubs/node"
# STUB_DOSBOX: ok (keeps its configuration), fail (gives up with status 1),
# error (gives up with status 0, as dosbox does), interrupt (a Ctrl-C in the
# terminal: SIGINT to the whole process group, on which dosbox ends with 0).
stub "$stubs/dosbox" '
cp "$2" "'"$scratch"'/dosbox.conf"
cp _RUN.BAT "'"$scratch"'/run.bat"
echo "SDL_VIDEODRIVER=$SDL_VIDEODRIVER" >>"'"$calls"'"
echo "DOSBox version 0.74-3"
case ${STUB_DOSBOX:-ok} in
    fail) echo "Exit to error: Cannot open window" >&2; exit 1 ;;
    error) echo "Exit to error: Cannot open window"; exit 0 ;;
    interrupt) trap "exit 0" INT; kill -INT 0 ;;
esac'

# The two PC emulators of --boot: STUB_QEMU=fail gives up as QEMU does
# without a window; bochs keeps its configuration.
stub "$stubs/qemu-system-i386" '[ "${STUB_QEMU:-}" != fail ] || { echo "gtk initialization failed" >&2; exit 1; }'
stub "$stubs/bochs" 'cp bochsrc "'"$scratch"'/bochsrc"'

cmd=("$tree/run.sh") base_env=(DISPLAY=:0 PATH="$stubs:$PATH")
before_each() { rm -f "$scratch/dosbox.conf" "$scratch/run.bat"; }

usage_re='usage: \./run\.sh PROGRAM'
# Every option, each with its default where it has one.
help_re="PROGRAM is one of: ${catalogue_names[*]} .*"'--cycles N[^\n]*\n[^\n]*default '"$cycles"'.*--shot FILE\.png.*--after SECONDS.*default 3\).*--web.*--port N[^\n]*default 8080.*--bench.*--update.*-h, --help'

echo "# help and bad arguments: nothing set up, nothing run"
check "--help prints every option and its default" 0 "$usage_re.*$help_re" '' '' -- --help
check "-h is --help" 0 "$usage_re" '' '' -- -h
check "help wins over a program" 0 "$usage_re" '' '' -- raster --help
check "an unknown option is named before the usage" 2 '' "^run\.sh: unknown option --foo\n$usage_re" '' -- raster --foo
check "an unknown program" 2 '' "unknown program 'rastr'.*$usage_re" '' -- rastr
check "no program" 2 '' "which program\?.*$usage_re" '' --
check "two programs" 2 '' "one program at a time" '' -- raster farewell
check "--after without --shot" 2 '' "--after goes with --shot.*$usage_re" '' -- raster --after 2
check "--shot refuses a name not ending in .png" 2 '' "--shot needs a file name ending in \.png, not 'r\.jpg'" '' -- raster --shot r.jpg
check "--shot refuses a bare .png" 2 '' "ending in \.png" '' -- raster --shot out/.png
check "--shot without a file name" 2 '' "--shot needs a value" '' -- raster --shot
check "--cycles must be a whole number" 2 '' "--cycles needs a whole number from 1 to 1000000, not '3e3'" '' -- raster --cycles 3e3
check "--cycles 0" 2 '' "--cycles needs a whole number from 1 to 1000000" '' -- raster --cycles 0
check "--cycles too long for a number" 2 '' "--cycles needs a whole number from 1 to 1000000, not '18446744073709551617'" '' -- raster --cycles 18446744073709551617
check "--port too long for a number" 2 '' "--port needs a port number \\(1-65535\\), not '18446744073709551617'" '' -- --web --port 18446744073709551617
check "--after beyond an hour" 2 '' "--after needs a number of seconds from 0 to 3600, not '99999999999999999999'" '' -- raster --shot x.png --after 99999999999999999999
check "--port out of range" 2 '' "--port needs a port number" '' -- --web --port 70000
check "--port without --web" 2 '' "--port goes with --web" '' -- raster --port 8000
check "--update without --bench" 2 '' "--update goes with --bench" '' -- --web --update
check "--web with a program" 2 '' "--web runs no single program" '' -- --web raster
check "--web and --bench together" 2 '' "--web and --bench do not go together" '' -- --web --bench
check "a value given to a flag" 2 '' "--web takes no value" '' -- --web=yes
check "an empty program name" 2 '' "^run\.sh: unknown program ''.*$usage_re" '' -- ""
check "--network without --web" 2 '' "--network goes with --web" '' -- raster --network
cp "$tree/programs.tsv" "$scratch/programs.tsv"
printf 'bad\tBAD.EXE\tany\tnot a .COM\n' >>"$tree/programs.tsv"
check "a bad line in the catalogue stops it at once, naming the line" 1 '' \
    "^programs\\.tsv:$(wc -l <"$tree/programs.tsv" | tr -d ' '): bad DOS name \"BAD\\.EXE\"$" '' -- raster
cp "$scratch/programs.tsv" "$tree/programs.tsv"
check "--boot with a program" 2 '' "--boot runs no single program; leave out 'raster'" '' -- --boot raster
check "--boot= names no emulator it knows" 2 '' "--boot takes qemu or bochs, not 'vbox'.*$usage_re" '' -- --boot=vbox
check "--boot followed by another word: a program, which --boot does not take" 2 '' "unknown program 'vbox'" '' -- --boot vbox
check "--boot with --cycles" 2 '' "--cycles goes with a program, not with --boot" '' -- --boot --cycles 5000
check "--boot and --dist together" 2 '' "--boot and --dist do not go together" '' -- --boot --dist

echo "# the window run"
check "no display: says so at once, names --shot and --web" 1 '' \
    "no display.*--shot.*--web" '' DISPLAY= WAYLAND_DISPLAY= -- raster
check "a Wayland display is a display" 0 '' '.' '^setup\.sh run\n' DISPLAY= WAYLAND_DISPLAY=wayland-0 -- raster
check "sets up only the window run, builds one program, starts dosbox on X" 0 '' \
    'building farewell.*farewell \(FAREWELL\.COM\) in a dosbox window; any key ends it.*\nrun\.sh: Ctrl-F10 in the window captures the mouse' \
    '^setup\.sh run\ncmake --build build [^\n]*--target farewell_dos\ndosbox -conf [^\n]*\nSDL_VIDEODRIVER=x11$' -- farewell --cycles=5000
# The speed set in the pack's configuration, and no exit after the program.
batch=$(tr -d '\r' <"$scratch/run.bat" 2>/dev/null)
if grep -qx 'cycles=fixed 5000' "$scratch/dosbox.conf" 2>/dev/null && [ "$batch" = $'@echo off\nFAREWELL.COM' ]; then
    echo "ok - dosbox runs FAREWELL.COM at 5000 cycles and stays open after it"
else
    fail_check "the dosbox files" "$(cat "$scratch/dosbox.conf" 2>/dev/null; echo "$batch")"
fi
check "dosbox failing: its message, a failure status" 1 '' \
    'dosbox failed \(exit 1\).*Exit to error: Cannot open window' '.' STUB_DOSBOX=fail -- raster
check "dosbox giving up with status 0 is a failure too" 1 '' \
    'dosbox failed.*DOSBox version.*Exit to error' '.' STUB_DOSBOX=error -- raster
check "a program the catalogue adds runs as the others do" 0 '' \
    'building demo.*demo \(DEMO\.COM\) in a dosbox window; Esc ends it' \
    '^setup\.sh run\ncmake --build build [^\n]*--target demo_dos\ndosbox -conf [^\n]*\nSDL_VIDEODRIVER=x11$' -- demo
check "a failing build stops before dosbox, with the build's output" 1 '' \
    'failed: building mousestat.*no compiler here' '^setup\.sh run\ncmake [^\n]*$' STUB_CMAKE=fail -- mousestat

# Ctrl-C: run in a process group of its own, which the stub signals.
cmd=(setsid --wait "$tree/run.sh")
check "Ctrl-C in the terminal: the run ends with 130, though dosbox ends with 0" 130 '' '.' '^setup\.sh run\n' STUB_DOSBOX=interrupt -- raster
cmd=("$tree/run.sh")

echo "# the other uses: each sets up only what it uses"
# The user's folder, elsewhere than the checkout.
user=$scratch/user
mkdir -p "$user/out"
cd "$user"
user_re=${user//./\\.}
check "--shot: the emulator's setup, no display needed, the file in the caller's folder" 0 '' 'starting the emulator' \
    "^setup\\.sh shot\ncmake [^\n]*--target mousestat_dos\nnode emulator/shot\\.js build/MOUSESTA\\.COM $user_re/out/m\\.PNG 1\\.5 $cycles$" \
    DISPLAY= -- mousestat --shot out/m.PNG --after 1.5
check "--shot with an absolute path keeps it" 0 '' '.' "node emulator/shot\\.js build/RASTER\\.COM $user_re/out/r\\.png 3 $cycles$" \
    -- raster --shot "$user/out/r.png"
[ ! -e "$user/out/m.PNG" ] && [ ! -e "$user/out/r.png" ] || fail_check "--shot's check leaves no file behind" "$(ls -l "$user/out")"
# Nothing set up or started when the picture could not be written.
check "--shot into a missing folder: an error, the folder not made" 1 '' "^run\.sh: --shot: no folder $user_re/nothere for [^\n]* \(make it first\)$" '' \
    -- raster --shot nothere/r.png
[ ! -e "$user/nothere" ] || fail_check "the missing folder stays missing" "$(ls -la "$user")"
check "--shot into a folder of /proc: an error at once" 1 '' "^run\.sh: --shot: no folder /proc/x for" '' -- raster --shot /proc/x/y.png
check "--shot where no file can be made: an error at once" 1 '' "^run\.sh: --shot: cannot write /proc/y\.png" '' -- raster --shot /proc/y.png
check "--shot onto a folder: an error at once" 1 '' "^run\.sh: --shot: cannot write $user_re/out\.png" '' -- raster --shot "$(mkdir -p out.png && echo out.png)"
check "--web: the page's setup, all programs, the port" 0 '' '.' \
    "^setup\\.sh web\ncmake [^\n]*--target $targets_re dosboot\nnode web/serve\\.js --port 9000$" -- --web --port 9000
check "--web --network: serve.js on the network" 0 '' '.' 'node web/serve\.js --port 8080 --network$' -- --web --network
check "--bench leaves its results in build/" 0 '' 'results in build/bench/RESULTS\.md' '^setup\.sh bench\nbench\.sh --out build/bench$' -- --bench
check "--bench --update writes the committed results" 0 '' 'results in bench/RESULTS\.md' '^setup\.sh bench\nbench\.sh --out bench$' -- --bench --update
check "--dist: its own setup, all programs" 0 '' '.' \
    "^setup\\.sh dist\ncmake [^\n]*--target $targets_re dosboot\ndist\\.sh \nnode web/build\\.js dist/web$" -- --dist

echo "# --boot: the floppy image in a PC emulator's window"
check "no display: says so at once and names the image to write to a floppy" 1 '' \
    "^run\.sh: no display .*no qemu window; \./run\.sh --dist writes dist/dospack\.img" '' DISPLAY= WAYLAND_DISPLAY= -- --boot
check "QEMU by default: its setup, the programs and the loader, the image made afresh and opened unchanged" 0 '' \
    'booting dospack\.img in a qemu window' \
    "^setup\\.sh boot\ncmake [^\n]*--target $targets_re dosboot\n"'dist\.sh --out /[^\n]*\nqemu-system-i386 [^\n]*-drive file=/[^\n]*/dospack\.img,format=raw,if=floppy,index=0,snapshot=on -boot a$' -- --boot
check "--boot qemu is the default named" 0 '' '.' '\nqemu-system-i386 [^\n]*$' -- --boot qemu
check "--boot bochs: Bochs on its X display, the floppy write-protected" 0 '' 'booting dospack\.img in a bochs window' \
    '\ndist\.sh --out /[^\n]*\nbochs -q -f bochsrc -rc rc$' -- --boot bochs
if grep -q '^floppya: 1_44=/.*/dospack\.img, status=inserted, write_protected=1$' "$scratch/bochsrc" 2>/dev/null \
    && grep -qx 'display_library: x' "$scratch/bochsrc" && grep -qx 'boot: floppy' "$scratch/bochsrc"; then
    echo "ok - Bochs boots the image from its floppy drive, write-protected, in an X window"
else
    fail_check "the bochsrc of --boot bochs" "$(cat "$scratch/bochsrc" 2>/dev/null)"
fi
check "--boot=bochs as --boot bochs" 0 '' '.' '\nbochs -q -f bochsrc -rc rc$' -- --boot=bochs
check "QEMU failing: its message, a failure status" 1 '' 'qemu failed \(exit 1\).*gtk initialization failed' '.' STUB_QEMU=fail -- --boot

finish
