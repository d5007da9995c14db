# Sourced by the tests that run the Windows build under Wine.
#
#   use_wine_prefix DIR   a Wine prefix of the tests' own (made once, used by
#                         one test at a time), no Mono or Gecko prompts, no
#                         Wine logging on stderr, Wine's server kept running
#                         between the test's programs and stopped at its end
#   start_display         an X server (Xvfb) on a display it picks itself,
#                         stopped when the test ends
#   windows_path FILE     the path a Windows program sees for FILE
#   fail WHAT             reports a failed check and counts it
#   finish NAME           reports the count; the test's status is whether it is 0

use_wine_prefix() {
    export WINEPREFIX="$1"
    export WINEDLLOVERRIDES="mscoree,mshtml="
    export WINEDEBUG=-all
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            DISPLAY="" wine wineboot --init >/dev/null 2>&1
            wineserver --wait
        fi
    ) 9>"$WINEPREFIX.lock"
    # Starting Wine's server takes seconds; kept for a while after the last
    # program ends, it serves a test's many short runs, then ends by itself.
    wineserver --persistent=20 2>/dev/null || true
    trap cleanup EXIT
}

# The prefix's user folders, as Wine names them for the user running it.
windows_user_folder() {
    echo "$WINEPREFIX/drive_c/users/$(id -un)"
}

xvfb_pid=""
start_display() {
    local number_file
    number_file="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$number_file" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -s "$number_file" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(head -n1 "$number_file")"
    rm -f "$number_file"
}

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

finish() {
    printf '%s: %d failures\n' "$1" "$failures"
    [ "$failures" = 0 ]
}

windows_path() {
    winepath --windows "$1" 2>/dev/null
}

# The prefix's Wine programs and server end with the test: the next test
# starts them again on a display of its own.
cleanup() {
    local status=$?
    wineserver --kill 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    return "$status"
}
