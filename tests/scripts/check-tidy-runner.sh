#!/bin/bash
# What scripts/check-tidy.py, the clang-tidy step of ./test, does with a small
# tree of its own: it fails on a finding in the program's code and names the
# file, leaves the tests' code alone, reads compile commands that carry
# CMake's precompiled-header flags, and checks again a file remembered as
# clean once a header it includes changes.
#
# check-tidy-runner.sh SOURCE_DIR

set -u
source_dir=$1

source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

if ! command -v clang-tidy >/dev/null; then
  echo "clang-tidy is not installed (./test installs it)" >&2
  exit 1
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/lexorvia-tidy.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT

tree=$tmp/tree
mkdir -p "$tree/platform" "$tree/tests" "$tree/build"
cp "$source_dir/.clang-tidy" "$tree/"
printf 'inline int twice(int n) { return 2 * n; }\n' >"$tree/platform/Twice.h"
printf '#include "platform/Twice.h"\nint four() { return twice(2); }\n' >"$tree/platform/Clean.cpp"
printf 'int *none() { int *p = 0; return p; }\n' >"$tree/platform/Finding.cpp"
printf 'int *none() { int *p = 0; return p; }\n' >"$tree/tests/TestCode.cpp"

# As CMake writes them for a build with precompiled headers: the compiled
# header is the building compiler's, and this one is not even there.
{
  echo '['
  sep=
  for file in platform/Clean.cpp platform/Finding.cpp tests/TestCode.cpp; do
    printf '%s{"directory": "%s", "file": "%s", "command": "/usr/bin/c++ -I%s -std=c++20 -Winvalid-pch -include %s/CMakeFiles/x.dir/cmake_pch.hxx -o %s.o -c %s"}\n' \
      "$sep" "$tree/build" "$tree/$file" "$tree" "$tree/build" "$file" "$tree/$file"
    sep=,
  done
  echo ']'
} >"$tree/build/compile_commands.json"

run() { "$source_dir/scripts/check-tidy.py" "$tree" "$tree/build" "$tmp/tidy" >"$tmp/out" 2>&1; }

run
status=$?
if [[ $status -eq 1 ]] && grep -q 'Finding.cpp.*modernize-use-nullptr' "$tmp/out"; then
  pass "a finding fails the run and is shown"
else
  fail "a finding: status $status, output: $(cat "$tmp/out")"
fi
if grep -q 'TestCode.cpp\|Clean.cpp\|cmake_pch' "$tmp/out"; then
  fail "reported more than the one finding: $(cat "$tmp/out")"
else
  pass "the tests' code, the clean file and the precompiled header are left out"
fi

printf 'int *none() { return nullptr; }\n' >"$tree/platform/Finding.cpp"
if run; then
  pass "the run passes once the finding is fixed"
else
  fail "after the fix: $(cat "$tmp/out")"
fi
if run && grep -q '2 unchanged since found clean' "$tmp/out"; then
  pass "files found clean are not checked again"
else
  fail "a second run: $(cat "$tmp/out")"
fi

# A change in a header alone makes the file that includes it be checked again.
printf 'inline int twice(int n) { int *p = 0; return p ? n : 2 * n; }\n' >"$tree/platform/Twice.h"
run
status=$?
if [[ $status -eq 1 ]] && grep -q 'Twice.h.*modernize-use-nullptr' "$tmp/out"; then
  pass "a finding in a changed header is found"
else
  fail "a changed header: status $status, output: $(cat "$tmp/out")"
fi

finish
