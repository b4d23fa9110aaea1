#!/bin/bash
# Every C++ file is as clang-format writes it.
#
# The code style: every C++ file of the project is as clang-format (with the
# repository's .clang-format) would write it. Prints the files that differ and
# fails when there is one; `clang-format -i FILE` puts a file right.
#
# check-format.sh SOURCE_DIR

set -u
source_dir=$1
cd "$source_dir" || exit 1
if ! command -v clang-format >/dev/null; then
  echo "clang-format is not installed (./test installs it)" >&2
  exit 1
fi

files=()
while IFS= read -r -d '' file; do
  files+=("$file")
done < <(find bench forms lang modules panes platform resources settings shell tests translate \
           -path tests/data -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0)

# One clang-format for all the files (starting one per file took most of the
# time): it reports every place that differs as "FILE:LINE:COLUMN: error: ...",
# file after file, and fails when there is any.
tmp=$(mktemp "${TMPDIR:-/tmp}/lexorvia-format.XXXXXX") || exit 1
trap 'rm -f "$tmp"' EXIT
status=0
clang-format --style=file --dry-run --Werror "${files[@]}" >/dev/null 2>"$tmp" || status=$?
failures=0
while IFS= read -r file; do
  echo "not formatted: $file"
  failures=$((failures + 1))
done < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' "$tmp" | sort -u)

echo "${#files[@]} files checked, $failures not formatted"
if [ "$status" -ne 0 ] && [ "$failures" -eq 0 ]; then
  # A failure that is no difference (a file clang-format could not read).
  cat "$tmp" >&2
  exit 1
fi
[ "$failures" -eq 0 ]
