#!/usr/bin/env bash
# The window searches and waits of tools/xvfb-session.sh, as a table against stand-ins for
# xdotool and xwininfo that answer each call from a script: a search that dies of an X error
# (BadWindow: a window destroyed while the search ran) is made again, a window that comes late
# is waited for, and a wait that never ends in what it waits for gives up at its bound.
# Usage: window-search.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
source "$here/tools/xvfb-session.sh"
failures=0
fail() { echo "FAIL: $1" >&2; failures=$((failures + 1)); }

# The stand-ins: call N of PROGRAM runs the line N of "$answers/PROGRAM" (the last line once
# they are used up), a shell snippet that prints and exits as the real program would.
answers=$session_work/answers
mkdir -p "$session_work/bin" "$answers"
for program in xdotool xwininfo; do
    cat > "$session_work/bin/$program" <<EOF
#!/usr/bin/env bash
calls=\$(( \$(cat "$answers/$program.calls" 2> /dev/null || echo 0) + 1 ))
echo "\$calls" > "$answers/$program.calls"
line=\$(sed -n "\${calls}p" "$answers/$program")
[ -n "\$line" ] || line=\$(tail -n1 "$answers/$program")
eval "\$line"
EOF
    chmod +x "$session_work/bin/$program"
done
PATH=$session_work/bin:$PATH

bad_window='echo "X Error of failed request:  BadWindow (invalid Window parameter)" >&2; exit 1'
# answer PROGRAM LINE...: the stand-in's answers, call by call, from the first call on.
answer() {
    local program=$1
    shift
    printf '%s\n' "$@" > "$answers/$program"
    rm -f "$answers/$program.calls"
}

# expect NAME WANTED_STATUS WANTED_OUTPUT COMMAND...: runs COMMAND and compares.
expect() {
    local name=$1 wanted_status=$2 wanted=$3 got status=0
    shift 3
    got=$("$@") || status=$?
    [ "$status" = "$wanted_status" ] || fail "$name: status $status, not $wanted_status"
    [ "$got" = "$wanted" ] || fail "$name: printed '$got', not '$wanted'"
}

answer xdotool "$bad_window" 'echo 0x200001'
expect "a search that dies of BadWindow is made again" 0 0x200001 find_window '^Open$' 5

answer xdotool 'exit 1' 'exit 1' 'echo 0x200002; echo 0x200003'
expect "a window that comes late is waited for; the first match" 0 0x200002 find_window '^Open$' 5

answer xdotool 'exit 1'
expect "no window: the search gives up at its bound" 1 '' find_window '^Open$' 1

answer xdotool 'echo 0x1; '"$bad_window" 'echo 0x1; echo 0x2'
expect "a list cut short by BadWindow is listed again in full" 0 $'0x1\n0x2' visible_windows

answer xwininfo 'echo "  Map State: IsViewable"'
expect "a viewable window is visible" 0 '' window_visible 0x1
answer xwininfo 'echo "  Map State: IsUnMapped"'
expect "a hidden window is not visible" 1 '' window_visible 0x1
answer xwininfo "$bad_window"
expect "a destroyed window is not visible" 1 '' window_visible 0x1

answer xwininfo 'echo "  Map State: IsViewable"' 'echo "  Map State: IsViewable"' \
    'echo "  Map State: IsUnMapped"'
expect "a window leaving the screen is waited for" 0 '' wait_hidden 0x1 5
answer xwininfo 'echo "  Map State: IsViewable"'
expect "a window that stays: the wait gives up at its bound" 1 '' wait_hidden 0x1 1

[ "$failures" -eq 0 ] || { echo "$failures of the window searches' rows failed" >&2; exit 1; }
echo "the window searches: every row as expected"
