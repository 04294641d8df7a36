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
