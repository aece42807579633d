# Sourced by the command scripts: runs one step of a command quietly and,
# when it fails, shows what it printed and which step it was.

# step NAME COMMAND...: runs COMMAND with its output kept in a log; on
# failure prints the log's last lines and the step's name, and exits with
# the step's status.
step() {
    local name="$1"
    shift
    local log
    log="$(mktemp)"
    local status=0
    "$@" >"$log" 2>&1 || status=$?
    if [ "$status" -eq 0 ]; then
        rm -f "$log"
        return 0
    fi
    local lines
    lines="$(wc -l <"$log")"
    {
        if [ "$lines" -gt 80 ]; then
            echo "... ($((lines - 80)) earlier lines left out)"
        fi
        tail -n 80 "$log"
        echo "error: step '$name' failed with exit status $status"
    } >&2
    rm -f "$log"
    exit "$status"
}
