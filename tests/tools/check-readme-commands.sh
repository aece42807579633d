#!/usr/bin/env bash
# Fails when the README's commands no longer match the scripts they name:
# each command's script exists and can be run, CI calls the test command,
# the run command hands its arguments to the host, and every command word
# and option of the run command's synopsis is one the host knows.
# Usage: check-readme-commands.sh PROJECT_ROOT HOST_BINARY
set -euo pipefail
root="$1"
host="$2"
failures=0
fail() {
    echo "error: $*" >&2
    failures=$((failures + 1))
}

# The command lines: the indented lines of the Commands section that start
# with a script of the project.
commands="$(awk '/^## /{section=$0} section=="## Commands" && /^    scripts\//{sub(/^    /, ""); print}' "$root/README.md")"
[ -n "$commands" ] || fail "the README's Commands section names no script"

run_command=""
test_command=""
while IFS= read -r line; do
    [ -n "$line" ] || continue
    script="${line%% *}"
    [ -x "$root/$script" ] || fail "the README names $script, which is not an executable script"
    case "$script" in
    scripts/run-host.sh) run_command="$line" ;;
    scripts/test.sh) test_command="$line" ;;
    esac
done <<<"$commands"

[ -n "$run_command" ] || fail "the README has no run command (scripts/run-host.sh)"
[ -n "$test_command" ] || fail "the README has no test command (scripts/test.sh)"

if [ -n "$test_command" ]; then
    grep -qF "$test_command" "$root/.ci/run" || fail ".ci/run does not call the README's test command ($test_command)"
fi

if [ -n "$run_command" ]; then
    grep -qE 'exec .*veltraxis-host" "\$@"' "$root/scripts/run-host.sh" ||
        fail "scripts/run-host.sh does not hand its arguments to the host"
    usage="$("$host" help 2>&1 || true)"
    # Options (--key-file) and command words (classes, table, de-cache) of the
    # synopsis; upper-case words are placeholders.
    for word in $(grep -oE -- '--[a-z-]+|\b[a-z]+(-[a-z]+)*\b' <<<"${run_command#scripts/run-host.sh}" | sort -u); do
        grep -qE -- "(^|[^a-z-])$word([^a-z-]|$)" <<<"$usage" ||
            fail "the run command's synopsis names '$word', which the host's usage does not"
    done
fi

[ "$failures" -eq 0 ] || exit 1
echo "the README's commands match their scripts"
