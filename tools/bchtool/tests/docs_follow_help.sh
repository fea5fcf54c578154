#!/usr/bin/env bash
# The hand-written bash completion and manual page against bchtool's own --help: the completion
# loads in a plain bash and offers exactly the commands and, for each command, exactly the long
# options that `bchtool COMMAND --help` lists; the manual page renders without a groff warning
# and names every command with every one of its options in that command's entry.
#   docs_follow_help.sh BCHTOOL COMPLETION MANPAGE
set -euo pipefail
bchtool=$1 completion=$2 manpage=$3
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# What the completion offers for the words given, the last being the one completed.
complete_words() {
    bash --norc --noprofile -c '
        source "$1" || exit 1
        shift
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _bchtool
        printf "%s\n" "${COMPREPLY[@]}"' completion "$completion" "$@" | sort
}

# The long options of a --help text, one a line: those an option's line starts with, two columns
# in (a wrapped description or exit table may start a further line with an option's name).
long_options() { grep -oE '^  (-[a-zA-Z],)?--[a-z0-9-]+' | grep -oE -- '--[a-z0-9-]+' | sort -u; }

commands=$("$bchtool" --help | sed -n '/^Subcommands:/,/^$/p' | grep -oE '^  [a-z]+' | tr -d ' ' |
    sort)
[ -n "$commands" ] || fail "bchtool --help lists no commands"

offered=$(complete_words bchtool "")
[ "$offered" = "$commands" ] || fail "completion of the command offers" $offered "; --help lists" \
    $commands
offered=$(complete_words bchtool --)
expected=$("$bchtool" --help | long_options)
[ "$offered" = "$expected" ] || fail "completion of bchtool -- offers" $offered "; --help lists" \
    $expected

for command in $commands; do
    expected=$("$bchtool" "$command" --help | long_options)
    offered=$(complete_words bchtool "$command" matrix.txt --)
    [ "$offered" = "$expected" ] || fail "completion of bchtool $command -- offers" $offered \
        "; --help lists" $expected
done

if command -v groff >/dev/null 2>&1; then
    warnings=$(groff -man -Tutf8 -ww -z "$manpage" 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $manpage: $warnings"
    # Rendered plain: a command's entry starts at its name indented 7 columns, its operands after
    # it (the first perhaps in brackets), and runs to the next such line.
    text=$(groff -man -Tutf8 -P-cbou "$manpage" 2>/dev/null)
    for command in $commands; do
        entry=$(printf '%s\n' "$text" | awk -v c="$command" '
            /^       [a-z]+ \[?[A-Z]/ { inside = ($1 == c) }
            /^[A-Z]/ { inside = 0 }
            inside')
        [ -n "$entry" ] || fail "the manual page has no entry for $command"
        for option in $("$bchtool" "$command" --help | long_options); do
            [ "$option" = --help ] && continue
            grep -qE -- "(^| )$option( |$)" <<<"$entry" ||
                fail "the manual page's entry for $command does not name $option"
        done
    done
    grep -qE -- '(^| )--version( |$)' <<<"$text" || fail "the manual page does not name --version"
else
    echo "groff is not installed: the manual page is not checked"
fi

[ "$failures" -eq 0 ] || exit 1
echo "the completion and the manual page follow bchtool's --help"
