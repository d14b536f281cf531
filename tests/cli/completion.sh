#!/usr/bin/env bash
# The bash completion of vantrel-links: options, their fixed values, a comma list's last entry.
# Usage: completion.sh COMPLETION_FILE
set -u
source "$1"
failures=0
complete_line() {  # words... -> the completions, one line
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _vantrel_links
    echo "${COMPREPLY[*]}"
}
expect() {  # want words...
    local want=$1
    shift
    local got
    got=$(complete_line "$@")
    if [[ $got != "$want" ]]; then
        echo "completing '$*': got '$got', want '$want'"
        failures=$((failures + 1))
    fi
}
expect '--format' vantrel-links --form
expect '--filter' vantrel-links --fi
expect '--filter --format --full-size --fail' vantrel-links --f
expect 'markdown' vantrel-links --format m
expect 'plain html ubb markdown bbcode-linked' vantrel-links --format ''
expect 'bbcode-linked' vantrel-links -v --format bb
expect 'jpg,png' vantrel-links --filter jpg,pn
expect 'jpg,webp' vantrel-links --filter jpg,w
expect '' vantrel-links --template ''
expect '--json' vantrel-links --js
[[ $(complete -p vantrel-links) == *"-F _vantrel_links vantrel-links" ]] || {
    echo "not registered for vantrel-links"
    failures=$((failures + 1))
}
exit $((failures > 0))
