#!/usr/bin/env bash
# The manual page and the bash completion document the options the program takes. --help is
# written from the program's option table, one entry per row under its group's heading, so the
# manual is checked against that table through --help: each option's group, letter, long name
# and value name must be the same in both, in the same order. The completion must offer every
# option. Usage: options-documented.sh PROGRAM MANPAGE COMPLETION
set -u
program=$1 manual=$2 completion=$3
# "Group: -P, --parallel N" for each option of --help: the group headings end in a colon, the
# option lines start with a letter's "-P, " or its six spaces, and two spaces end the names.
help_entries=$("$program" --help | awk '
    /^[A-Z][a-z]+:$/ { group = substr($0, 1, length($0) - 1) }
    match($0, /^(  -[a-zA-Z], |      )--[a-z-]+( [A-Za-z]+)?/) {
        entry = substr($0, 1, RLENGTH); sub(/^ +/, "", entry); print group ": " entry
    }')
# The same from the manual: .SS names the group, the line after .TP tags the option; fonts
# dropped and a hyphen's \- made plain.
manual_entries=$(awk '
    /^\.SH/ { group = "" }
    /^\.SS / { group = substr($0, 5) }
    tag { gsub(/\\f[BIR]/, ""); gsub(/\\-/, "-"); if (group != "" && /^-/) print group ": " $0 }
    { tag = /^\.TP/ }' "$manual")
failures=0
if [[ -z $help_entries ]]; then
    echo "no options found in --help"
    failures=1
fi
if [[ $help_entries != "$manual_entries" ]]; then
    echo "the options of $manual differ from those of --help:"
    diff <(echo "$manual_entries") <(echo "$help_entries") | grep '^[<>]' |
        sed "s|^<|  $manual:|; s|^>|  --help:|"
    failures=1
fi
for option in $(grep -oE -- '--?[a-zA-Z][a-z-]*' <<<"$help_entries" | sort -u); do
    grep -qw -- "$option" "$completion" || { echo "$option: not in $completion"; failures=1; }
done
exit $failures
