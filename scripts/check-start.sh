#!/usr/bin/env bash
# Starts the program as a new user does: on a fresh settings folder, on a
# virtual display, and waits for its main window. Fails when the program is
# missing, ends before the window comes up or by itself while it is up, or
# shows no window; otherwise ends it.
# Usage: check-start.sh PROGRAM
set -uo pipefail
program=${1:?usage: check-start.sh PROGRAM}
[ -x "$program" ] || { echo "FAIL: no program at $program"; exit 1; }

# A display of its own, so that the check neither needs nor disturbs one.
if [ -z "${CV_START_INNER:-}" ]; then
  command -v xvfb-run >/dev/null && command -v xdotool >/dev/null ||
    { echo "FAIL: the start check needs xvfb-run and xdotool (Debian packages xvfb, xdotool)"; exit 1; }
  CV_START_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

settings=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$settings" "$log"' EXIT
# The program's own settings folder is under XDG_CONFIG_HOME; a new one is a first start.
XDG_CONFIG_HOME="$settings" QT_QPA_PLATFORM=xcb "$program" >"$log" 2>&1 &
pid=$!

title="Corvantide Brevant"
window=""
for _ in $(seq 1 120); do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "FAIL: the program ended before its window came up (exit code $?):"
    cat "$log"
    exit 1
  fi
  window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.5
done
if [ -z "$window" ]; then
  kill -9 "$pid" 2>/dev/null
  echo "FAIL: no window named \"$title\" within 60 s:"
  cat "$log"
  exit 1
fi
name=$(xdotool getwindowname "$window" 2>/dev/null)
eval "$(xdotool getwindowgeometry --shell "$window")"
if [ "${WIDTH:-0}" -lt 300 ] || [ "${HEIGHT:-0}" -lt 200 ]; then
  kill -9 "$pid" 2>/dev/null
  echo "FAIL: the main window is ${WIDTH:-0}x${HEIGHT:-0}"
  exit 1
fi
# Still there a moment later: the first start's dialogs come up over it.
sleep 3
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid"
  echo "FAIL: the program ended by itself after its window came up (exit code $?):"
  cat "$log"
  exit 1
fi
[ -f "$settings/Corvantide5/ProgramSetting.ini" ] || [ -d "$settings/Corvantide5" ] ||
  { kill -9 "$pid"; echo "FAIL: no settings folder was made in $settings"; exit 1; }
kill -TERM "$pid"
for _ in $(seq 1 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
if kill -0 "$pid" 2>/dev/null; then
  kill -9 "$pid"
  echo "FAIL: the program did not end within 10 s of being asked to"
  exit 1
fi
echo "start ok: \"$name\" came up, ${WIDTH}x${HEIGHT}"
exit 0
