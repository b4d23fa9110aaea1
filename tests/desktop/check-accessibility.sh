#!/usr/bin/env bash
# Runs the accessibility walk (accessibility.py) against the program on a private display and buses.
#
# The program as a screen reader sees it: starts a private session bus and
# accessibility bus, copies the program with the files given into a folder of
# its own (where it keeps its settings), and runs accessibility.py on it.
# Run under run-desktop.sh (a virtual X display with openbox).
#   check-accessibility.sh LANGUAGE FILE...
# LANGUAGE: the column of accessible-names.tsv to expect; FILE...: the program
# first, then what goes beside it (its modules, resource module, language
# files, a settings file).
# Exits 77 (skipped) when python3-pyatspi or the accessibility bus is missing.
set -u
here=$(cd "$(dirname "$0")" && pwd)
language=$1
shift
python=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher
[[ -x $launcher ]] || { echo "$launcher is not installed (package at-spi2-core)"; exit 77; }
"$python" -c 'import pyatspi' 2>/dev/null || { echo "pyatspi is not installed (package python3-pyatspi)"; exit 77; }
command -v dbus-daemon >/dev/null || { echo "dbus-daemon is not installed (package dbus)"; exit 77; }

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/program" "$work/runtime" "$work/config"
chmod 700 "$work/runtime"
cp "$@" "$work/program/" || exit 1
program="$work/program/$(basename "$1")"
# A runtime folder of its own: no other test's window takes the start over.
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config

exec 3>"$work/bus"
dbus-daemon --session --nofork --print-address=3 >"$work/dbus.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 300); do [[ -s $work/bus ]] && break; sleep 0.1; done
[[ -s $work/bus ]] || { echo "the session bus did not start"; cat "$work/dbus.log"; exit 1; }
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
unset AT_SPI_BUS_ADDRESS
"$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
pids+=($!)

"$python" "$here/accessibility.py" --program "$program" --names "$here/accessible-names.tsv" \
  --language "$language" ${LEXORVIA_A11Y_DUMP:+--dump}
status=$?
[[ $status -eq 0 ]] || { echo "--- accessibility bus launcher:"; cat "$work/launcher.log"; }
exit $status
