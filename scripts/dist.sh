#!/usr/bin/env bash
# Makes the files that take the pack away, from the built .COM files:
#
#   dospack-VERSION.zip   the programs, README.TXT, FILE_ID.DIZ and
#                         DOSBOX.CFG (the pack's dosbox configuration, for a
#                         DOSBox of the user's), for a DOS machine or any
#                         emulator
#   dospack.img           a 1.44 MB floppy image holding the same files,
#                         which also boots a PC: its boot sector and the
#                         sectors the file system reserves after it hold
#                         the loader (DOSBOOT.BIN of the build, from
#                         loader/), whose menu runs the programs without DOS
#   NAME.jsdos            one bundle per program for a player of the
#                         emulators package: .jsdos/dosbox.conf and the program
#
# Usage: scripts/dist.sh [--bin DIR] [--out DIR]
#   --bin DIR   where the .COM files and DOSBOOT.BIN are (default build/)
#   --out DIR   where the files go (default dist/); other files there stay
#
# The same commit gives the same bytes: every file time is the commit's
# (SOURCE_DATE_EPOCH, when set, stands for it), times are stored as UTC, and
# the archives hold no owners, permissions of the builder or extra fields.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

usage() {
    echo "usage: scripts/dist.sh [--bin DIR] [--out DIR]" >&2
    exit 2
}

bin=$repo/build out=$repo/dist
while (($#)); do
    case $1 in
        --bin) [ $# -ge 2 ] || usage; bin=$2; shift ;;
        --out) [ $# -ge 2 ] || usage; out=$2; shift ;;
        *) usage ;;
    esac
    shift
done

fail() {
    echo "dist.sh: $*" >&2
    exit 1
}

for tool in zip mformat mcopy; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh dist"
done

version=$(tr -d ' \t\r\n' < "$repo/VERSION")
# It names a file and goes into texts: nothing but a plain version.
[[ $version =~ ^[0-9]+(\.[0-9]+)*$ ]] || fail "VERSION holds '$version', not a version such as 1.2.0"

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    epoch=$SOURCE_DATE_EPOCH
else
    epoch=$(git -C "$repo" log -1 --format=%ct 2>/dev/null) \
        || fail "not a git checkout: set SOURCE_DATE_EPOCH to the time the files should carry"
fi
[[ $epoch =~ ^[0-9]+$ ]] || fail "bad SOURCE_DATE_EPOCH '$epoch'"
# DOS keeps file times in steps of 2 seconds, and zip would round an odd
# second up where the floppy rounds it down.
epoch=$((epoch - epoch % 2))

# The .COM files of the program catalogue, in its order.
. "$repo/scripts/lib.sh"
read_catalogue "$repo/programs.tsv" || exit 1
programs=()
for name in "${catalogue_names[@]}"; do programs+=("${catalogue_dos[$name]}"); done
for com in "${programs[@]}"; do
    [ -f "$bin/$com" ] || fail "$bin/$com is missing: build the programs first (cmake --build build)"
done
# The boot sector, then the loader in whole sectors.
loader=$bin/DOSBOOT.BIN
[ -f "$loader" ] || fail "$loader is missing: build the loader first (cmake --build build --target dosboot; it needs nasm)"
loader_bytes=$(stat -c %s "$loader")
((loader_bytes > 512 && loader_bytes % 512 == 0)) || fail "$loader: $loader_bytes bytes, not a boot sector and whole sectors of loader"
loader_sectors=$((loader_bytes / 512 - 1))

# Zip keeps local time, and the floppy's entries are local time too.
export TZ=UTC SOURCE_DATE_EPOCH=$epoch
umask 022
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One file into the staging folder, with the commit's time and plain
# permissions, whatever the source had.
stage() {  # stage DIR NAME < contents
    mkdir -p "$1"
    cat > "$1/$2"
    chmod 644 "$1/$2"
    touch -d "@$epoch" "$1/$2"
}

# DOS texts: the version filled in, CR LF line ends.
dos_text() {
    sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$repo/release/$1"
}

conf=$repo/emulator/dosbox.conf
grep -qx '_RUN.BAT' "$conf" || fail "$conf: no _RUN.BAT line in its autoexec to start the program from"

files=("${programs[@]}" README.TXT FILE_ID.DIZ DOSBOX.CFG)
pack=$work/pack
for com in "${programs[@]}"; do stage "$pack" "$com" < "$bin/$com"; done
dos_text README.TXT | stage "$pack" README.TXT
dos_text FILE_ID.DIZ | stage "$pack" FILE_ID.DIZ
# The pack's one dosbox configuration, as the page and the window run play
# it; its autoexec leaves the prompt on C:, the folder dosbox starts in,
# where the headless runs start their batch file. A text of the archive,
# so CR LF, which dosbox reads too.
# The programs to type, from the catalogue: "RASTER, MOUSESTA or FAREWELL".
typed=
for i in "${!programs[@]}"; do
    if ((i == 0)); then sep=
    elif ((i == ${#programs[@]} - 1)); then sep=" or "
    else sep=", "
    fi
    typed+=$sep${programs[$i]%.COM}
done
{
    fmt -w 77 <<CFG | sed 's/^/# /'
DOSPACK $version: the DOSBox settings the pack is played with. Start DOSBox
in the folder that holds the programs: dosbox -conf DOSBOX.CFG, then type
$typed. machine=vgaonly: raster bars need it (with DOSBox's own svga_s3
they show as a flat blue screen).
CFG
    grep -v '^#' "$conf" | grep -vx '_RUN\.BAT'
} | sed -e 's/$/\r/' | stage "$pack" DOSBOX.CFG
touch -d "@$epoch" "$pack"

zipname=dospack-$version.zip
# -X: no owner or extended times, -D: no folder entries; names in this order.
(cd "$pack" && zip -q -X -D -9 "$work/$zipname" "${files[@]}")

# The volume serial is the commit time, as DOS makes one from the time of
# formatting. Short names only: the names are 8.3 already.
export MTOOLS_NO_VFAT=1 MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null
# The boot sector is the loader's, with the disk's parameters filled in
# (-B); the loader goes into the sectors reserved after it (-R), outside
# every file, so DOS sees the same files as on any floppy.
head -c 512 "$loader" >"$work/boot.bin"
mformat -C -f 1440 -v DOSPACK -N "$(printf '%08X' $((epoch & 0xFFFFFFFF)))" \
    -R $((1 + loader_sectors)) -B "$work/boot.bin" -i "$work/dospack.img" ::
dd if="$loader" of="$work/dospack.img" bs=512 skip=1 seek=1 count="$loader_sectors" conv=notrunc status=none
for f in "${files[@]}"; do mcopy -m -i "$work/dospack.img" "$pack/$f" "::$f"; done

made=("$zipname" dospack.img)

# A player bundle per program: the pack's one dosbox configuration, whose
# autoexec starts the program where the headless runs start their batch
# file; its comments speak of those runs and stay out.
for com in "${programs[@]}"; do
    b=$work/bundle-${com%.COM}
    grep -v '^#' "$conf" | sed "s/^_RUN\.BAT\$/$com/" | stage "$b/.jsdos" dosbox.conf
    stage "$b" "$com" < "$bin/$com"
    touch -d "@$epoch" "$b/.jsdos" "$b"
    (cd "$b" && zip -q -X -9 "$work/${com%.COM}.jsdos" .jsdos/ .jsdos/dosbox.conf "$com")
    made+=("${com%.COM}.jsdos")
done
mkdir -p "$out"
# The zips of other versions this made before go; any other file stays.
for f in "$out"/dospack-*.zip; do
    [[ ${f##*/} =~ ^dospack-[0-9]+(\.[0-9]+)*\.zip$ ]] && rm -f "$f"
done
for f in "${made[@]}"; do
    chmod 644 "$work/$f"
    mv -f "$work/$f" "$out/$f"
done
for f in "${made[@]}"; do
    printf '%-22s %9d bytes\n' "$f" "$(stat -c %s "$out/$f")"
done
