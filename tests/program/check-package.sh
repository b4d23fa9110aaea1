#!/bin/bash
# The Debian package builds and lintian finds no error in it.
#
# Builds the Debian package from the build tree (cpack, into a temporary folder)
# and checks it the way Debian does: lintian must report no error and no
# warning. Also checks what lintian cannot know: the version, that the manual
# page documents every option the program prints in its help and says where the
# settings live, that the compressed files carry no name or time, and that the
# package has no maintainer scripts.
#
# check-package.sh CPACK BUILD_DIR PROGRAM VERSION
# Exits 77 (skipped) where no Debian package can be built: without dpkg-deb.

set -u
cpack=$1
build=$2
program=$3
version=$4

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/checks.sh"

if ! command -v dpkg-deb >/dev/null; then
  echo "SKIP: no dpkg-deb, so no Debian package can be built or checked on this system"
  exit 77
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/lexorvia-package.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT

if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log" >&2
  fail "cpack -G DEB failed"
  finish
fi
debs=("$tmp"/out/*.deb)
if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
  fail "cpack made no single .deb: ${debs[*]}"
  finish
fi
deb=${debs[0]}
pass "built $(basename "$deb")"

# --- Control data -------------------------------------------------------------

[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] \
  || fail "package version $(dpkg-deb -f "$deb" Version), expected $version"
depends=$(dpkg-deb -f "$deb" Depends)
# libsqlite3-0: loaded by name when the history is first used, linked by nothing.
for needed in libc6 libqt6widgets6 libcurl4 qt6-qpa-plugins ca-certificates libsqlite3-0; do
  [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
# Under a Wayland desktop the window is a Wayland one.
# Speaking needs espeak-ng, recommended, never depended on.
for recommended in qt6-wayland libespeak-ng1 espeak-ng-data; do
  [[ $(dpkg-deb -f "$deb" Recommends) == *"$recommended"* ]] \
    || fail "Recommends lacks $recommended: $(dpkg-deb -f "$deb" Recommends)"
  [[ $depends != *"$recommended"* ]] || fail "Depends names $recommended, which is only recommended: $depends"
done
mkdir "$tmp/control"
dpkg-deb -e "$deb" "$tmp/control"
scripts=0
for script in preinst postinst prerm postrm; do
  if [[ -e $tmp/control/$script ]]; then
    fail "the package has a $script script: $(cat "$tmp/control/$script")"
    scripts=1
  fi
done
((scripts)) || pass "no maintainer scripts"

# --- Documentation -------------------------------------------------------------

mkdir "$tmp/root"
dpkg-deb -x "$deb" "$tmp/root"
# The program with the modules it loads from its own folder.
for file in lexorvia MorvaneSys.DLL lexorvia-http.so lexorvia-print.so lexorvia-speech.so installed-copy; do
  [[ -f $tmp/root/usr/lib/lexorvia/$file ]] || fail "the package lacks /usr/lib/lexorvia/$file"
done
doc=$tmp/root/usr/share/doc/lexorvia
man=$tmp/root/usr/share/man/man1/lexorvia.1.gz
for file in "$doc/copyright" "$doc/changelog.gz" "$doc/README.md" "$man"; do
  [[ -f $file ]] || fail "missing ${file#"$tmp/root"}"
done
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" 2>/dev/null \
  || fail "the copyright file is not machine-readable (no Format line)"

# gzip -n: no file name (flag 0x08) and no time (bytes 4 to 7) in the header.
for gz in "$doc/changelog.gz" "$man"; do
  [[ -f $gz ]] || continue
  header=$(od -An -tu1 -N8 "$gz" | tr -s ' ')
  read -r -a bytes <<<"$header"
  if (((bytes[3] & 8) != 0 || bytes[4] + bytes[5] + bytes[6] + bytes[7] != 0)); then
    fail "${gz#"$tmp/root"} keeps a name or a time in its gzip header (use gzip -9n)"
  fi
done

if [[ -f $man ]]; then
  page=$(zcat "$man")
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES; do
    grep -q "^\.SH $section\$" <<<"$page" || fail "the manual page has no $section section"
  done
  # Every option the program lists in its help, in the manual page too.
  options=$("$program" --help | sed -n 's/^ *\(-[^ ,]*\(, -[^ ,]*\)*\) .*/\1/p' | tr ',' '\n' | tr -d ' ')
  [[ -n $options ]] || fail "no options found in lexorvia --help"
  for option in $options; do
    roff=${option//-/\\\\-}
    grep -q -- "$roff" <<<"$page" || fail "the manual page does not document $option"
  done
  for word in Zudadir2Evidivezav.ini XDG_CONFIG_HOME .config/Lexorvia English.ini Direction AutoPaste AutoCopy \
    NoProxy Address Port UserName Password ServiceUrl MaxRequestChars /usr/lib/lexorvia/lexorvia Esc \
    'lexorvia\-http.so' 'lexorvia\-print.so' /usr/share/doc/lexorvia/README.md; do
    grep -qF -- "$word" <<<"$page" || fail "the manual page does not mention $word"
  done
  # The 8-bit encodings a file is read in, named by the help and the page alike.
  for encoding in TCVN3 VISCII Windows-1258 Windows-1252; do
    grep -qF -- "$encoding" <<<"$("$program" --help)" || fail "lexorvia --help does not name $encoding"
    grep -qF -- "${encoding//-/\\-}" <<<"$page" || fail "the manual page does not name $encoding"
  done
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "man reports: $warnings"
  fi
  pass "manual page: sections, options ($(echo $options)), settings and files"
fi

# --- lintian -----------------------------------------------------------------

if ! command -v lintian >/dev/null; then
  fail "lintian is not installed (apt-get install lintian); the package cannot be checked"
  finish
fi
# Errors and warnings fail; the informational tags are shown.
if out=$(lintian --fail-on error,warning --display-info "$deb" 2>&1); then
  [[ -n $out ]] && echo "$out"
  pass "lintian: no error, no warning"
else
  fail "lintian:"$'\n'"$out"
fi

finish
