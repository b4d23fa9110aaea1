#!/bin/bash
# No include reaches beyond its layer's links, and no folder's files include one another in a circle.
#
# The layers' include rule, which the link check cannot see for what lives in
# headers alone (constants, templates, inline functions): a file under one of
# the code folders includes, of the code folders, only its own and what its
# library links, directly or through the libraries it links. Prints each
# include that reaches beyond them and fails when there is one.
#
# The rule is not written here: the build writes each code folder's links
# into LINKS_FILE (see tests/CMakeLists.txt), one line a folder,
#   FOLDER: ENTRY...
# where an entry is another code folder (a layer, or a module's folder
# modules/NAME) or a single header, and the links run down from the folder.
#
# check-layers.sh SOURCE_DIR LINKS_FILE

set -u
source_dir=$1
links_file=$2

declare -A links=()
while IFS= read -r line; do
  [[ $line == *:* ]] || continue
  links[${line%%:*}]=${line#*:}
done <"$links_file"
if [ "${#links[@]}" -eq 0 ]; then
  echo "FAIL: no links in $links_file" >&2
  exit 1
fi

# What a folder may include: itself and, through its links, everything they
# may include (a single header stands for itself alone).
declare -A allowed=()
reachable() { # FOLDER: sets `reached` to its closure
  local -a queue=("$1")
  reached=" "
  while ((${#queue[@]})); do
    local next=${queue[0]}
    queue=("${queue[@]:1}")
    [[ $reached == *" $next "* ]] && continue
    reached+="$next "
    if [ -n "${links[$next]+set}" ]; then
      local entry
      for entry in ${links[$next]}; do queue+=("$entry"); done
    fi
  done
}
for folder in "${!links[@]}"; do
  reachable "$folder"
  allowed[$folder]=$reached
done

# Sets `target` to the code folder an included path lies in (modules/NAME for
# a module's files); false when it lies in none.
folder_of() {
  target=${1%%/*}
  if [ "$target" = modules ]; then
    local rest=${1#modules/}
    target=modules/${rest%%/*}
  fi
  [ -n "${links[$target]+set}" ]
}

failures=0
checked=0
for folder in "${!links[@]}"; do
  for file in "$source_dir/$folder"/*.cpp "$source_dir/$folder"/*.h; do
    [ -e "$file" ] || continue
    checked=$((checked + 1))
    while IFS= read -r line; do
      path=${line#*\"}
      path=${path%%\"*}
      folder_of "$path" || continue # not a code folder
      if [[ ${allowed[$folder]} != *" $target "* && ${allowed[$folder]} != *" $path "* ]]; then
        echo "FAIL: ${file#"$source_dir"/} reaches beyond what its layer links: $line" >&2
        failures=$((failures + 1))
      fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$file")
  done
done

# Inside a folder the files stand on one another without a circle: a file (a
# header and its source counted as one) that includes another of its folder
# is not included by it, directly or through others, so that each can be read
# and changed knowing only what lies beneath it.
for folder in "${!links[@]}"; do
  edges=""
  for file in "$source_dir/$folder"/*.cpp "$source_dir/$folder"/*.h; do
    [ -e "$file" ] || continue
    unit=$(basename "${file%.*}")
    edges+="$unit $unit"$'\n'
    while IFS= read -r path; do
      [[ $path == "$folder/"* && ${path#"$folder"/} != */* ]] || continue
      included=$(basename "${path%.*}")
      [ "$included" = "$unit" ] || edges+="$unit $included"$'\n'
    done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file")
  done
  if ! loop=$(tsort <<<"$edges" 2>&1 >/dev/null) || [ -n "$loop" ]; then
    echo "FAIL: the files of $folder/ include one another in a circle:" >&2
    grep -v 'input contains a loop' <<<"$loop" | sed "s|^tsort: |  $folder/|" >&2
    failures=$((failures + 1))
  fi
done

if [ "$checked" -eq 0 ]; then
  echo "FAIL: no source files under $source_dir" >&2
  exit 1
fi
echo "$checked files checked, $failures includes reaching beyond the links or circles"
[ "$failures" -eq 0 ]
