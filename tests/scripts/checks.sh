# The counting of passed and failed checks shared by the test scripts.
#
# The counting of checks shared by the test scripts: fail and pass report one
# check each; finish exits 1 when any failed, 0 otherwise.

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() {
  echo "ok: $*"
}
finish() {
  if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  exit 0
}
