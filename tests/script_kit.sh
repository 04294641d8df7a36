# What the scripts' tests share (source it): a scratch folder, stubs that
# write down how they were called, and check, which runs a command and
# compares its status, output and the stubs' calls with what is expected.
#
# Set before check: cmd (an array: the command to run), base_env (an array
# of NAME=VALUE settings every run gets); define before_each to reset
# whatever the stubs keep between runs.

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
stubs=$scratch/bin calls=$scratch/calls
mkdir -p "$stubs"
cmd=() base_env=() failures=0
before_each() { :; }

# stub PATH [BODY]: a script that records "NAME ARGS" in $calls, then runs
# BODY.
stub() {
    printf '#!/bin/bash\necho "%s $*" >>"%s"\n%s\n' "${1##*/}" "$calls" "${2:-}" >"$1"
    chmod +x "$1"
}

# check NAME STATUS STDOUT_RE STDERR_RE CALLS_RE ENV... -- ARGS...: runs
# "${cmd[@]}" ARGS with the settings of base_env and then ENV (NAME= to
# empty one), and checks its exit status and that stdout, stderr and the
# stubs' calls each match their extended regular expression, in which \n
# is a line end ('' = must be empty, '.' = anything).
check() {
    local name=$1 want_status=$2 out_re=$3 err_re=$4 calls_re=$5 env=() status ok=1 what re text
    shift 5
    while [ "$1" != -- ]; do env+=("$1"); shift; done
    shift
    : >"$calls"
    before_each
    env "${base_env[@]}" "${env[@]}" "${cmd[@]}" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null
    status=$?
    if [ "$status" != "$want_status" ]; then
        echo "  exit status $status, expected $want_status"; ok=0
    fi
    for what in out err calls; do
        case $what in out) re=$out_re ;; err) re=$err_re ;; calls) re=$calls_re ;; esac
        [ "$what" = calls ] && text=$(cat "$calls") || text=$(cat "$scratch/$what")
        if [ -z "$re" ]; then
            [ -z "$text" ] || { echo "  $what should be empty"; ok=0; }
        elif ! [[ $text =~ ${re//\\n/$'\n'} ]]; then
            echo "  $what does not match /$re/"; ok=0
        fi
        ((ok)) || { echo "  --- $what:"; sed 's/^/  | /' <<<"$text"; }
    done
    if ((ok)); then echo "ok - $name"; else echo "not ok - $name"; failures=$((failures + 1)); fi
}

# fail_check NAME TEXT: a failed check of the caller's own.
fail_check() {
    echo "not ok - $1"
    sed 's/^/  | /' <<<"$2"
    failures=$((failures + 1))
}

finish() {
    ((failures == 0)) || { echo "$failures failed"; exit 1; }
}
