#!/bin/bash
# What ./run and ./test install, build, run and start.
#
# What ./run and ./test ask the build for, with cmake, ctest and dpkg-query
# replaced by stand-ins that record their calls: ./run builds the program and
# its modules (resource, connection, print) and nothing else (no tests, benchmarks or fuzz drivers)
# and then starts the program with the user's arguments; ./test builds the
# whole tree, runs ctest and then clang-tidy (on the plain build only).
#
# check-scripts.sh SOURCE_DIR

set -u
source_dir=$1

source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/lexorvia-scripts.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT

# A copy of the scripts, so that their build folder is a scratch one.
tree=$tmp/tree
mkdir -p "$tree/scripts"
cp "$source_dir/run" "$source_dir/test" "$tree/"
cp "$source_dir/scripts/common.sh" "$tree/scripts/"
# The clang-tidy step: a stand-in that records the build folder it was given.
printf '#!/bin/sh\necho "$2" >>"$LEXORVIA_FAKE_LOG/tidy"\n' >"$tree/scripts/check-tidy.py"
chmod +x "$tree/scripts/check-tidy.py"

fake=$tmp/bin
mkdir -p "$fake"
# Every package counts as installed.
printf '#!/bin/sh\nprintf "ii "\n' >"$fake/dpkg-query"
# cmake: a configure call is only logged; a build call logs the targets it was
# asked for ("all" when none) and leaves a program that logs how it was started.
cat >"$fake/cmake" <<'FAKE'
#!/bin/bash
log=$LEXORVIA_FAKE_LOG
[[ ${1:-} == --build ]] || { echo "configure" >>"$log/cmake"; exit 0; }
dir=$2
shift 2
targets=()
while [[ $# -gt 0 ]]; do
  if [[ $1 == --target ]]; then
    shift
    while [[ $# -gt 0 && $1 != -* ]]; do targets+=("$1"); shift; done
  else
    shift
  fi
done
((${#targets[@]})) || targets=(all)
echo "build ${targets[*]}" >>"$log/cmake"
mkdir -p "$dir"
printf '#!/bin/sh\necho "$@" >>"%s/started"\n' "$log" >"$dir/lexorvia"
chmod +x "$dir/lexorvia"
FAKE
printf '#!/bin/sh\necho "ctest $*" >>"$LEXORVIA_FAKE_LOG/ctest"\n' >"$fake/ctest"
chmod +x "$fake"/*

run_script() { # NAME ARGS...: runs the copy's script with the stand-ins first on PATH
  local name=$1
  shift
  rm -rf "$tmp/log" "$tree/build"
  mkdir -p "$tmp/log"
  (cd "$tree" && PATH=$fake:$PATH LEXORVIA_FAKE_LOG=$tmp/log DISPLAY=:0 XDG_RUNTIME_DIR=$tmp \
    "./$name" "$@") >"$tmp/out" 2>&1
}

# The packages each script installs, on a machine that has none of them:
# dpkg-query finds nothing, apt-get and sudo log what they are asked.
packages_of() { # NAME: the sorted list of packages the script installs
  rm -rf "$tmp/log" "$tree/build"
  mkdir -p "$tmp/log" "$tmp/bare"
  printf '#!/bin/sh\nexit 1\n' >"$tmp/bare/dpkg-query"
  printf '#!/bin/sh\necho "$@" >>"$LEXORVIA_FAKE_LOG/apt-get"\n' >"$tmp/bare/apt-get"
  printf '#!/bin/sh\nexec "$@"\n' >"$tmp/bare/sudo"
  chmod +x "$tmp/bare"/*
  (cd "$tree" && PATH=$tmp/bare:$fake:$PATH LEXORVIA_FAKE_LOG=$tmp/log DISPLAY=:0 XDG_RUNTIME_DIR=$tmp \
    "./$1") >"$tmp/out" 2>&1
  grep '^install ' "$tmp/log/apt-get" 2>/dev/null | tr ' ' '\n' | grep -v -e '^install$' -e '^-' | sort -u
}
run_packages=$(packages_of run)
test_packages=$(packages_of test)
# What only the tests and checks use.
test_tools="clang-format clang-tidy lintian openbox weston xdotool poppler-utils desktop-file-utils lld x11-utils
  at-spi2-core python3-pyatspi"
for needed in g++ cmake qt6-base-dev libcurl4-openssl-dev xvfb; do
  grep -qx "$needed" <<<"$run_packages" || fail "./run does not install $needed: $(echo $run_packages)"
done
leaked=$(for tool in $test_tools; do grep -x "$tool" <<<"$run_packages"; done)
if [[ -z $leaked && -n $run_packages ]]; then
  pass "./run installs what building and running need, no test tool"
else
  fail "./run installs test tools: $(echo $leaked)"
fi
missing=$(for pkg in $run_packages $test_tools; do grep -qx "$pkg" <<<"$test_packages" || echo "$pkg"; done)
if [[ -z $missing ]]; then
  pass "./test installs the program's packages and the test tools"
else
  fail "./test does not install: $(echo $missing)"
fi

# ./run
if ! run_script run --first "two words"; then
  fail "./run failed: $(cat "$tmp/out")"
else
  builds=$(grep '^build ' "$tmp/log/cmake" 2>/dev/null)
  targets=$(sed 's/^build //' <<<"$builds" | tr ' ' '\n' | sort -u | tr '\n' ' ')
  if [[ $targets == "MorvaneSys lexorvia lexorvia_http lexorvia_print " ]]; then
    pass "./run builds the program and its modules only"
  else
    fail "./run built: ${builds:-nothing} (expected the targets lexorvia, MorvaneSys, lexorvia_http and lexorvia_print alone)"
  fi
  if [[ $(cat "$tmp/log/started" 2>/dev/null) == "--first two words" ]]; then
    pass "./run starts the program with the user's arguments"
  else
    fail "./run started the program as: $(cat "$tmp/log/started" 2>/dev/null || echo never)"
  fi
fi

# ./test
if ! run_script test; then
  fail "./test failed: $(cat "$tmp/out")"
else
  if [[ $(grep '^build ' "$tmp/log/cmake" 2>/dev/null) == "build all" ]]; then
    pass "./test builds the whole tree"
  else
    fail "./test built: $(grep '^build ' "$tmp/log/cmake" 2>/dev/null || echo nothing) (expected all)"
  fi
  if [[ -s $tmp/log/ctest && ! -e $tmp/log/started ]]; then
    pass "./test runs ctest and does not start the program"
  else
    fail "./test: ctest run: $(cat "$tmp/log/ctest" 2>/dev/null || echo no); program started: \
$([[ -e $tmp/log/started ]] && echo yes || echo no)"
  fi
  if [[ $(cat "$tmp/log/tidy" 2>/dev/null) == "$tree/build" ]]; then
    pass "./test runs clang-tidy with the compile commands of build/"
  else
    fail "./test ran clang-tidy with: $(cat "$tmp/log/tidy" 2>/dev/null || echo nothing)"
  fi
fi

# ./test --sanitize runs no clang-tidy: the plain build's run covers the code.
if ! run_script test --sanitize; then
  fail "./test --sanitize failed: $(cat "$tmp/out")"
elif [[ -e $tmp/log/tidy ]]; then
  fail "./test --sanitize ran clang-tidy"
else
  pass "./test --sanitize runs no clang-tidy"
fi

finish
