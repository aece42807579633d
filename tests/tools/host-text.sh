#!/usr/bin/env bash
# The host's value texts: strict UTF-8 from the command line, a file or
# standard input. Usage: host-text.sh PATH-TO-veltraxis-host
set -uo pipefail
host="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# expect_refused DESCRIPTION MESSAGE-PART ARGS...: exit code 2 and the message.
expect_refused() {
    local what="$1" message="$2"
    shift 2
    timeout 20 "$host" value "$@" >"$work/out" 2>"$work/err" </dev/null
    local code=$?
    [[ $code -eq 2 ]] || fail "$what: exit code $code, not 2"
    grep -q -- "$message" "$work/err" || fail "$what: no '$message' in: $(cat "$work/err")"
}

expect_refused "over-long slash" "over-long form of a character at byte 2" GPString $'ab\xC0\xAF'
expect_refused "over-long three bytes" "over-long form" GPString $'\xE0\x80\xAF'
expect_refused "over-long four bytes" "over-long form" GPString $'\xF0\x80\x80\xAF'
expect_refused "encoded surrogate" "encoded surrogate" GPString $'x\xED\xA0\x80'
expect_refused "beyond U+10FFFF" "beyond the last character" GPString $'\xF4\x90\x80\x80'
expect_refused "stray byte" "starts no character" GPString $'\xFF'
expect_refused "cut off" "cut off by the end" GPString $'\xE2\x82'
expect_refused "type name" "the type name is not UTF-8" $'GP\xC0\x80' 1
printf 'a\0b' >"$work/nul"
expect_refused "null character in a file" "a null character at byte 1" GPString --text-file "$work/nul"
expect_refused "missing file" "cannot open" GPString --text-file "$work/none"
expect_refused "no path" "usage" GPString --text-file
# A pipe is refused at once, never waited on.
mkfifo "$work/pipe"
expect_refused "pipe" "not a regular file" GPString --text-file "$work/pipe"
expect_refused "folder" "not a regular file" GPString --text-file "$work"

# A byte-order mark at the start of a file is no part of the text.
printf '\xEF\xBB\xBFabc\n' >"$work/bom"
out="$("$host" value GPString --text-file "$work/bom")" || fail "byte-order mark: exit code $?"
grep -q '^text:      abc$' <<<"$out" || fail "byte-order mark: $out"

# A key file that is not there, or no file, is named as such.
expect_key_problem() {
    local what="$1" message="$2" key="$3"
    timeout 20 "$host" --key-file "$key" value GPEncryptedString secret >"$work/out" 2>"$work/err" </dev/null
    local code=$?
    [[ $code -eq 1 ]] || fail "$what: exit code $code, not 1"
    grep -q -- "$message" "$work/err" || fail "$what: no '$message' in: $(cat "$work/err")"
}
expect_key_problem "missing key file" "key file $work/nokey cannot be used: it does not exist" "$work/nokey"
expect_key_problem "pipe as key file" "key file $work/pipe cannot be used: it is not a regular file" "$work/pipe"

# Standard input, its line end dropped.
out="$(echo 2,5 | "$host" value GPDouble -)" || fail "standard input: exit code $?"
grep -q '^text:      2.5$' <<<"$out" || fail "standard input: $out"

# A text longer than a command line holds, from a file, stored and read back.
head -c 300000 /dev/zero | tr '\0' 'x' >"$work/long"
printf '\xE2\x82\xAC\n' >>"$work/long"
"$host" value GPString --text-file "$work/long" >"$work/out" 2>"$work/err" || fail "long file: $(cat "$work/err")"
grep -q '^stored:    600028 bytes$' "$work/out" || fail "long file: $(grep stored "$work/out")"
reloaded="$(grep '^reloaded:' "$work/out")"
[[ ${#reloaded} -eq $((11 + 300001)) && "$reloaded" == *x€ ]] || fail "long file: reloaded text of ${#reloaded} characters"

exit $((failures > 0))
