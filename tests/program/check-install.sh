#!/bin/bash
# The installed program: every file where a desktop looks for it, and a start by a user who cannot write there.
#
# Installs the build tree into a temporary prefix, checks that every file went
# where a Linux desktop looks for it, and starts the installed program the way a
# user would: through bin/lexorvia, offscreen, as someone who cannot write to
# the installation. The program must come up, keep its settings in the per-user
# folder (following XDG_CONFIG_HOME), find its resource module, and leave the
# installation as it was.
#
# check-install.sh CMAKE BUILD_DIR PROBE_MODULE

set -u
cmake=$1
build=$2
probe_module=$3
settings_name=Zudadir2Evidivezav.ini

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/checks.sh"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/lexorvia-install.XXXXXX") || exit 1
tmp=$(realpath "$tmp")
pid=
# shellcheck disable=SC2317 # called by the trap
cleanup() {
  if [[ -n $pid ]]; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  chmod -R u+w "$tmp" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

prefix=$tmp/prefix
if ! "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log" >&2
  fail "cmake --install failed"
  finish
fi

# --- The layout -------------------------------------------------------------

is_elf() { [[ -f $1 && $(head -c 4 "$1" | od -An -c | tr -d ' ') == '177ELF' ]]; }

private=$prefix/lib/lexorvia
if is_elf "$private/lexorvia" && [[ -x $private/lexorvia ]]; then
  pass "program in lib/lexorvia"
else
  fail "lib/lexorvia/lexorvia is not an executable program"
fi
if is_elf "$private/MorvaneSys.DLL"; then
  pass "MorvaneSys.DLL beside the program"
else
  fail "lib/lexorvia/MorvaneSys.DLL is missing or no shared object"
fi
for module in lexorvia-http.so lexorvia-print.so lexorvia-speech.so; do
  if is_elf "$private/$module"; then
    pass "$module beside the program"
  else
    fail "lib/lexorvia/$module is missing or no shared object"
  fi
done
if [[ -f $private/installed-copy ]]; then
  pass "installed-copy beside the program"
else
  fail "lib/lexorvia/installed-copy is missing: the installed program would keep its settings in its own folder"
fi
for language in English.ini Vietnamese.ini; do
  if grep -q '^\[Language\]' "$private/$language" 2>/dev/null; then
    pass "$language beside the program"
  else
    fail "lib/lexorvia/$language is missing or names no language"
  fi
done
extra=$(find "$private" -mindepth 1 -maxdepth 1 ! -name lexorvia ! -name MorvaneSys.DLL ! -name lexorvia-http.so \
  ! -name lexorvia-print.so ! -name lexorvia-speech.so ! -name installed-copy ! -name English.ini \
  ! -name Vietnamese.ini -printf '%f ' 2>/dev/null)
[[ -z $extra ]] || fail "unexpected files in lib/lexorvia: $extra"

launcher=$prefix/bin/lexorvia
if [[ -L $launcher ]]; then
  target=$(readlink "$launcher")
  [[ $target == /* ]] && fail "bin/lexorvia points to an absolute path ($target); a staged install would break"
  if [[ $(realpath "$launcher") == "$private/lexorvia" ]]; then
    pass "bin/lexorvia -> $target"
  else
    fail "bin/lexorvia leads to $(realpath -m "$launcher"), not lib/lexorvia/lexorvia"
  fi
elif [[ -f $launcher && -x $launcher ]]; then
  pass "bin/lexorvia is a launcher script"
else
  fail "bin/lexorvia is missing"
fi

if command -v readelf >/dev/null; then
  for elf in "$private/lexorvia" "$private/MorvaneSys.DLL" "$private/lexorvia-http.so" "$private/lexorvia-print.so" \
    "$private/lexorvia-speech.so"; do
    if readelf -d "$elf" 2>/dev/null | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
      fail "$(basename "$elf") still searches the build tree for libraries"
    fi
  done
fi

desktop=$prefix/share/applications/lexorvia.desktop
if [[ -f $desktop ]]; then
  # entry KEY [GROUP]: a key of the entry's main group, or of another group.
  entry() { sed -n "/^\[${2:-Desktop Entry}\]\$/,/^\[/s/^$1=//p" "$desktop"; }
  exec_line=$(entry Exec)
  icon=$(entry Icon)
  [[ ${exec_line%% *} == lexorvia && -e $prefix/bin/${exec_line%% *} ]] \
    || fail "the desktop entry's Exec ($exec_line) is not the installed bin/lexorvia"
  [[ -f $prefix/share/icons/hicolor/scalable/apps/$icon.svg ]] \
    || fail "the desktop entry's Icon ($icon) is not in share/icons/hicolor/scalable/apps"
  grep -qx 'Type=Application' "$desktop" || fail "the desktop entry is no application"
  # Files handed over by the desktop ("Open With") reach the program.
  [[ $exec_line == 'lexorvia %F' ]] || fail "the desktop entry's Exec ($exec_line) takes no files (lexorvia %F)"
  mime=$(sed -n 's/^MimeType=//p' "$desktop")
  [[ ";$mime" == *';text/plain;'* ]] || fail "the desktop entry's MimeType ($mime) lacks text/plain"
  # The desktop lists the translations beside the launcher.
  [[ $(entry Actions) == 'translate-clipboard;translate-selection;' ]] \
    || fail "the desktop entry's Actions ($(entry Actions)) are not translate-clipboard;translate-selection;"
  for action in 'clipboard:the clipboard' 'selection:the selection'; do
    group="Desktop Action translate-${action%%:*}"
    [[ $(entry Name "$group") == "Translate ${action#*:}" ]] || fail "[$group] is not named 'Translate ${action#*:}'"
    [[ $(entry Exec "$group") == "lexorvia --translate-${action%%:*}" ]] \
      || fail "[$group] does not run 'lexorvia --translate-${action%%:*}'"
  done
  pass "desktop entry, Exec=$exec_line Icon=$icon Actions=$(entry Actions)"
else
  fail "share/applications/lexorvia.desktop is missing"
fi

svg=$prefix/share/icons/hicolor/scalable/apps/lexorvia.svg
if [[ -f $svg ]] && grep -q '<svg[ >]' "$svg" && grep -q 'viewBox=' "$svg"; then
  pass "icon share/icons/hicolor/scalable/apps/lexorvia.svg"
else
  fail "share/icons/hicolor/scalable/apps/lexorvia.svg is missing or no scalable SVG picture"
fi

# png_size FILE: "WIDTHxHEIGHT" from a PNG file's header, empty for anything else.
png_size() {
  [[ -f $1 && $(od -An -tx1 -N8 "$1" | tr -d ' ') == 89504e470d0a1a0a ]] || return
  local b
  read -r -a b <<<"$(od -An -tu1 -j16 -N8 "$1")"
  echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))x$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}
for size in 16 32 48 64 128 256; do
  png=share/icons/hicolor/${size}x$size/apps/lexorvia.png
  [[ $(png_size "$prefix/$png") == "${size}x$size" ]] || fail "$png is missing or not a $size-pixel PNG picture"
done

metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
if [[ ${#metainfo[@]} -eq 1 && -f ${metainfo[0]} ]]; then
  id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "${metainfo[0]}")
  launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "${metainfo[0]}")
  [[ $(basename "${metainfo[0]}") == "$id.metainfo.xml" ]] \
    || fail "the metainfo file $(basename "${metainfo[0]}") is not named after its id ($id)"
  [[ -n $launchable && -f $prefix/share/applications/$launchable ]] \
    || fail "the metainfo's launchable ($launchable) is not an installed desktop entry"
  pass "metainfo $id, launchable $launchable"
else
  fail "expected one AppStream metainfo file in share/metainfo"
fi

# Debian's validators, when they are installed; desktop-file-validate
# (desktop-file-utils) must be, wherever Debian packages are.
if command -v desktop-file-validate >/dev/null; then
  if [[ -f $desktop ]]; then
    out=$(desktop-file-validate "$desktop" 2>&1)
    status=$?
    if ((status == 0)) && [[ -z $out ]]; then
      pass "desktop-file-validate: no error, no warning"
    else
      fail "desktop-file-validate: $out"
    fi
  fi
elif command -v dpkg >/dev/null; then
  fail "desktop-file-validate is not installed (apt-get install desktop-file-utils)"
else
  echo "SKIP: desktop-file-validate is not installed"
fi
if command -v appstreamcli >/dev/null && [[ -f ${metainfo[0]} ]]; then
  out=$(appstreamcli validate --no-net "${metainfo[0]}" 2>&1) || fail "appstreamcli validate: $out"
fi

((failures)) && finish

# --- The installed program --------------------------------------------------

# An installation belongs to someone other than its users: no one may write to
# it, and root runs the program as "nobody" (root may write anywhere).
chmod -R a-w "$prefix"
chmod 755 "$tmp"
as_user=()
if [[ $(id -u) -eq 0 ]]; then
  nobody=$(id -u nobody 2>/dev/null) || { fail "no user 'nobody' to run the program as"; finish; }
  nogroup=$(id -g nobody)
  command -v setpriv >/dev/null || { fail "setpriv is needed to run the program as nobody"; finish; }
  as_user=(setpriv --reuid="$nobody" --regid="$nogroup" --clear-groups)
fi
user_dir() {
  mkdir -p "$1"
  [[ ${#as_user[@]} -gt 0 ]] && chown "$nobody:$nogroup" "$1"
  chmod 700 "$1"
}
cp "$probe_module" "$tmp/probe.so" && chmod 644 "$tmp/probe.so"

snapshot() { (cd "$prefix" && find . -printf '%p %y %s %T@ %m %l\n' | sort); }
snapshot >"$tmp/prefix.before"

# prepare NAME: a fresh home and configuration folder for one run.
prepare() {
  name=$1
  home=$tmp/$name/home
  config=$tmp/$name/config
  log=$tmp/$name/log
  user_dir "$tmp/$name"
  user_dir "$home"
  user_dir "$config"
  user_dir "$tmp/$name/runtime"
}
# start [VAR=value...]: starts the installed program in the background.
start() {
  (cd "$home" && exec "${as_user[@]}" env -i PATH=/usr/bin:/bin LANG=C.UTF-8 \
    HOME="$home" XDG_CONFIG_HOME="$config" XDG_CACHE_HOME="$home/.cache" \
    XDG_RUNTIME_DIR="$tmp/$name/runtime" QT_QPA_PLATFORM=offscreen "$@" \
    "$launcher" >"$log" 2>&1) &
  pid=$!
}
stop() {
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=
}

# 1. It starts and stays up, and the settings go to the per-user folder.
prepare plain
start
sleep 1
if kill -0 "$pid" 2>/dev/null; then
  pass "the installed program is running after 1 s"
else
  wait "$pid"
  fail "the installed program ended at once (exit status $?):"
  cat "$log" >&2
  pid=
fi
stop
if [[ -d $config/Lexorvia ]]; then
  pass "settings folder \$XDG_CONFIG_HOME/Lexorvia"
else
  fail "the program did not take \$XDG_CONFIG_HOME/Lexorvia for its settings"
fi
[[ -e $home/.config ]] && fail "the program used ~/.config although XDG_CONFIG_HOME is set"

# 2. It sees lib/lexorvia as its folder, loads its animation from the resource
# module there and sends the request through the connection module there. The
# settings send the request to a closed local port, so the request fails with
# the refused connection, shown in a message box.
prepare probe
user_dir "$config/Lexorvia"
printf '[Connection]\r\nServiceUrl=http://127.0.0.1:9\r\n' >"$config/Lexorvia/$settings_name"
[[ ${#as_user[@]} -gt 0 ]] && chown "$nobody:$nogroup" "$config/Lexorvia/$settings_name"
start LD_PRELOAD="$tmp/probe.so" ASAN_OPTIONS=verify_asan_link_order=0
for _ in $(seq 100); do
  grep -q '^install-probe: \(message box\|no animation\|translate failed\|controls\)' "$log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
stop
folder=$(sed -n 's/^install-probe: program folder //p' "$log")
if [[ $folder == "$private" ]]; then
  pass "the program's folder is lib/lexorvia"
else
  fail "started through bin/lexorvia, the program takes '$folder' for its folder, not $private"
fi
if grep -q '^install-probe: animation shown' "$log"; then
  pass "$(sed -n 's/^install-probe: \(animation shown.*\)/\1/p' "$log")"
else
  fail "pressing Translate in the installed program did not show the animation:"
  cat "$log" >&2
fi
if grep -q '^install-probe: message box: Socket Error # 10061' "$log"; then
  pass "the request went out through the connection module (connection refused)"
else
  fail "pressing Translate in the installed program did not reach the closed port:"
  cat "$log" >&2
fi

# 3. Run by the one who installed it (root, as for a package), in a folder it
# may write to, the program still keeps its settings in the per-user folder.
chmod -R u+w "$prefix"
prepare owner
saved_user=("${as_user[@]}")
as_user=()
start
for _ in $(seq 300); do
  [[ -d $config/Lexorvia ]] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
sleep 0.5
stop
help_names=$(env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$config" "$launcher" --help 2>&1 \
  | grep -F "$settings_name")
as_user=("${saved_user[@]}")
if [[ -d $config/Lexorvia && ! -e $private/$settings_name ]]; then
  pass "run by its owner ($(id -un)), the installed program keeps its settings in \$XDG_CONFIG_HOME/Lexorvia"
else
  fail "run by its owner ($(id -un)), the installed program did not take \$XDG_CONFIG_HOME/Lexorvia for its settings"
fi
[[ $help_names == *"$config/Lexorvia/$settings_name"* ]] \
  || fail "lexorvia --help names another settings file: $help_names"
chmod -R a-w "$prefix"

# 4. Nothing was written to the installation.
snapshot >"$tmp/prefix.after"
if cmp -s "$tmp/prefix.before" "$tmp/prefix.after"; then
  pass "the installation is unchanged"
else
  fail "the program changed the installation:"
  diff "$tmp/prefix.before" "$tmp/prefix.after" >&2
fi

finish
