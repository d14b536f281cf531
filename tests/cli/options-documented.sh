#!/usr/bin/env bash
# Every option that --help names is in the manual page and the bash completion, and every
# option the manual names is in --help. Usage: options-documented.sh PROGRAM MANPAGE COMPLETION
set -u
program=$1 manual=$2 completion=$3
help_options=$("$program" --help | grep -oE -- '(^| |\[)--?[a-zA-Z][a-z-]*' | tr -d ' [' | sort -u)
# The manual's option list: the tag lines of .TP, which start with the option; a hyphen is \-.
manual_options=$(grep -A1 '^\.TP' "$manual" | grep '^\\fB\\-' | sed 's/\\-/-/g' |
    grep -oE -- '\\fB--?[a-zA-Z][a-z-]*' | sed 's/\\fB//' | sort -u)
failures=0
for option in $help_options; do
    grep -qx -- "$option" <<<"$manual_options" || { echo "$option: not in $manual"; failures=1; }
    grep -qw -- "$option" "$completion" || { echo "$option: not in $completion"; failures=1; }
done
for option in $manual_options; do
    grep -qx -- "$option" <<<"$help_options" || { echo "$option: in the manual, not in --help"; failures=1; }
done
[[ -n $help_options ]] || { echo "no options found in --help"; failures=1; }
exit $failures
