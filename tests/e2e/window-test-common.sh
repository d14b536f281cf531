# Sourced by the window tests that run the real vantrel in an X server.

# A private runtime folder for this run, so that its single-instance lock is its own.
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime

# Prints the window id of vantrel's main window once it appears; a busy machine is slow.
wait_for_window() {
    local id
    for _ in $(seq 1 300); do
        if id=$(xdotool search --name '^Vantrel1\.01\.2010\.10\.16$' 2>/dev/null | head -n 1) &&
            [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    echo "no vantrel window appeared" >&2
    return 1
}
