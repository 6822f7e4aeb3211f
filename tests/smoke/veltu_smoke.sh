#!/usr/bin/env bash
# Starts the real program on a virtual X display, checks that its main window
# appears with the grid drawn and that it ignores SIGXFSZ, then leaves through
# File > Exit and "Yes".
# Usage: veltu_smoke.sh PATH_TO_VELTU
set -euo pipefail
exe=$(readlink -f "$1")

if [ -z "${VELTU_SMOKE_INNER:-}" ]; then
  export VELTU_SMOKE_INNER=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$exe"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work"
chmod 700 "$work"
unset QT_QPA_PLATFORM

"$exe" &
pid=$!

fail() {
  echo "smoke: $*" >&2
  kill "$pid" 2>/dev/null || true
  exit 1
}

main_window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Veltu$' | head -n 1) ||
  fail "the main window did not appear"
sleep 1

# The program ignores SIGXFSZ from its start, so that a save past a file size
# limit fails with its message instead of ending the program. Only telling
# when this shell did not already hand it down ignored.
xfsz_bit=$((1 << ($(kill -l XFSZ) - 1)))
ignored() { echo $((0x$(awk '/^SigIgn:/ {print $2}' "/proc/$1/status") & xfsz_bit)); }
if [ "$(ignored $$)" -eq 0 ]; then
  [ "$(ignored "$pid")" -ne 0 ] || fail "the program does not ignore SIGXFSZ"
  echo "smoke: the program ignores SIGXFSZ"
fi

# The window is laid out at its design size (678 pixels wide inside).
width=$(xwininfo -id "$main_window" | awk '/Width:/ {print $2}')
[ "$width" -ge 678 ] || fail "main window is $width pixels wide"

# A drawn window has many colours: background picture, grid, names.
import -window "$main_window" "$work/main.png"
colours=$(convert "$work/main.png" -format '%k' info:)
[ "$colours" -gt 50 ] || fail "main window looks blank ($colours colours)"
echo "smoke: main window ${width} pixels wide, $colours colours"

# File > Exit asks "Exit Veltu?"; Enter presses its default button, Yes.
xdotool windowfocus --sync "$main_window"
xdotool key --clearmodifiers alt+f
sleep 0.5
xdotool key x
confirm=""
for _ in $(seq 50); do
  confirm=$(xdotool search --onlyvisible --name '^Veltu$' | grep -vx "$main_window" | head -n 1 || true)
  [ -n "$confirm" ] && break
  sleep 0.2
done
[ -n "$confirm" ] || fail "the exit confirmation did not appear"
xdotool windowfocus --sync "$confirm"
xdotool key Return

for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after Yes"
wait "$pid" || fail "the program ended with an error"
echo "smoke: the program started, showed its main window and ended through the confirmation"
