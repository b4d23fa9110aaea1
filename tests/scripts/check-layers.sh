#!/bin/bash
# The layers' include rule, which the link check cannot see for what lives in
# headers alone (constants, templates, inline functions): a file under one of
# the code folders includes, of the code folders, only its own and those
# beneath it. Prints each include that reaches up and fails when there is one.
#
# check-layers.sh SOURCE_DIR

set -u
source_dir=$1

# What each layer may include, itself first.
declare -A allowed=(
  [platform]="platform"
  [lang]="lang platform"
  [panes]="panes platform"
  [forms]="forms platform"
  [settings]="settings forms lang platform"
  [translate]="translate lang panes platform"
  [shell]="shell translate settings forms lang panes platform"
)

failures=0
checked=0
for layer in "${!allowed[@]}"; do
  for file in "$source_dir/$layer"/*.cpp "$source_dir/$layer"/*.h; do
    [ -e "$file" ] || continue
    checked=$((checked + 1))
    while IFS= read -r line; do
      target=${line#*\"}
      target=${target%%/*}
      [ -n "${allowed[$target]+set}" ] || continue # not a code folder
      if [[ " ${allowed[$layer]} " != *" $target "* ]]; then
        echo "FAIL: ${file#"$source_dir"/} reaches up: $line" >&2
        failures=$((failures + 1))
      fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$file")
  done
done

if [ "$checked" -eq 0 ]; then
  echo "FAIL: no source files under $source_dir" >&2
  exit 1
fi
echo "$checked files checked, $failures includes reaching up"
[ "$failures" -eq 0 ]
