# Helpers shared by run.sh, test.sh and scripts/setup.sh; source it from
# the top of the tree after setting `me` to the script's name.

# The Node that scripts/setup.sh installs when the machine has none new
# enough: its node sits here, and goes first on PATH.
project_node_bin=$PWD/.node/node_modules/.bin

# Puts the project's own Node (when there is one) first on PATH, for this
# script and everything it starts.
use_project_node() {
    if [ -x "$project_node_bin/node" ]; then
        case ":$PATH:" in
            *":$project_node_bin:"*) ;;
            *) export PATH="$project_node_bin:$PATH" ;;
        esac
    fi
}

# step MESSAGE COMMAND...: one progress line on stderr, the command's own
# output kept in a log and shown only when it fails.
step() {
    local message=$1 log rc
    shift
    echo "$me: $message ..." >&2
    log=$(mktemp)
    if "$@" >"$log" 2>&1; then
        rm -f "$log"
    else
        rc=$?
        echo "$me: failed: $message (exit $rc); its output:" >&2
        cat "$log" >&2
        rm -f "$log"
        return "$rc"
    fi
}

# default_cycles: the pack's one default speed (instructions a millisecond),
# the fixed cycles of emulator/dosbox.conf, as emulator/config.js reads it.
default_cycles() {
    local conf=${1:-emulator/dosbox.conf} cycles
    cycles=$(sed -n 's/^cycles=fixed \([0-9][0-9]*\)$/\1/p' "$conf")
    if ! [[ $cycles =~ ^[0-9]+$ ]]; then
        echo "$conf: no \"cycles=fixed N\" in it" >&2
        return 1
    fi
    echo "$cycles"
}

# read_catalogue [FILE]: reads the program catalogue (default programs.tsv
# of the tree; its format and checks are at its top, the same as
# emulator/programs.js and cmake/Catalogue.cmake make) into
# catalogue_names (in its order) and the maps catalogue_dos,
# catalogue_ends and catalogue_about, keyed by name. A bad line: says
# "FILE:LINE: why" on stderr and returns 1.
read_catalogue() {
    local file=${1:-programs.tsv} LC_ALL=C
    local line tabs name dos ends about n=0
    catalogue_names=()
    declare -gA catalogue_dos=() catalogue_ends=() catalogue_about=()
    [ -r "$file" ] || { echo "$file: cannot be read" >&2; return 1; }
    while IFS= read -r line || [ -n "$line" ]; do
        n=$((n + 1))
        line=${line%$'\r'}
        [[ -z $line || $line == \#* ]] && continue
        tabs=${line//[^$'\t']/}
        if ((${#tabs} != 3)); then
            echo "$file:$n: expected 4 tab-separated fields, found $((${#tabs} + 1))" >&2
            return 1
        fi
        # (read would merge empty fields: taken apart by hand)
        name=${line%%$'\t'*} line=${line#*$'\t'}
        dos=${line%%$'\t'*} line=${line#*$'\t'}
        ends=${line%%$'\t'*} about=${line#*$'\t'}
        local why=
        if ! [[ $name =~ ^[a-z][a-z0-9_]*$ ]]; then why="bad program name \"$name\""
        elif ! [[ $dos =~ ^[A-Z0-9_]{1,8}\.COM$ ]]; then why="bad DOS name \"$dos\""
        elif ! [[ $ends =~ ^(any|[A-Za-z][A-Za-z0-9]*)$ ]]; then why="bad end key \"$ends\": \"any\" or a key name such as Esc"
        elif [ -z "$about" ]; then why="nothing in the fourth field, what it does"
        elif [ -n "${catalogue_dos[$name]+set}" ]; then why="program $name is there twice"
        else
            local other
            for other in "${catalogue_names[@]}"; do
                [ "${catalogue_dos[$other]}" != "$dos" ] || why="DOS name $dos is there twice"
            done
        fi
        if [ -n "$why" ]; then
            echo "$file:$n: $why" >&2
            return 1
        fi
        catalogue_names+=("$name")
        catalogue_dos[$name]=$dos catalogue_ends[$name]=$ends catalogue_about[$name]=$about
    done <"$file"
    ((${#catalogue_names[@]})) || { echo "$file: no programs" >&2; return 1; }
}
