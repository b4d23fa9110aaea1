#!/usr/bin/env bash
# Runs a test program on a virtual X display with openbox: real dialogs, focus and clipboard.
#
# Runs a test program on a virtual X display with openbox as window manager,
# on Qt's X11 platform: real dialogs, real focus changes, a real clipboard.
#   run-desktop.sh PROGRAM [ARGS...]
# Exits 77 (skipped) when Xvfb or openbox is missing.
set -u
for tool in Xvfb openbox xprop xdotool; do
  command -v $tool >/dev/null || { echo "$tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
# openbox owns the manager selection once it manages the screen.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

export QT_QPA_PLATFORM=xcb
# Qt's own dialogs, whatever the desktop around the test would choose.
unset QT_QPA_PLATFORMTHEME
"$@"
