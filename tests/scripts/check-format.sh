#!/bin/bash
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

failures=0
checked=0
while IFS= read -r -d '' file; do
  checked=$((checked + 1))
  if ! clang-format --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "not formatted: $file"
    failures=$((failures + 1))
  fi
done < <(find bench forms lang modules panes platform resources settings shell tests translate \
           -path tests/data -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0)

echo "$checked files checked, $failures not formatted"
[ "$failures" -eq 0 ]
