# Shared by ./run and ./test: installs the Debian packages the project needs
# when any is missing, and configures and builds a build folder.

# What building and running the program need: ./run installs these alone.
LEXORVIA_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins libxcb1-dev
  libcurl4-openssl-dev libssl-dev ca-certificates libsqlite3-dev
  libespeak-ng-dev espeak-ng-data
  xvfb xauth qt6-wayland
  fonts-liberation2 fonts-wine
)

# What the tests and checks need besides: ./test adds these (a window manager,
# X clients that drive the program, a Wayland compositor, the accessibility
# bus and its Python reader, the PDF reader of the print tests, the package
# and desktop-file checkers, the code checkers, a faster linker).
LEXORVIA_TEST_PACKAGES=(
  openbox x11-utils xdotool weston
  at-spi2-core python3-pyatspi dbus
  poppler-utils
  lintian desktop-file-utils
  clang-format clang-tidy
  lld
)

lexorvia_missing_packages() {
  local missing=() pkg status
  for pkg in "${LEXORVIA_PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null || true)
    [[ $status == ii* ]] || missing+=("$pkg")
  done
  echo "${missing[@]}"
}

lexorvia_install_packages() {
  local missing
  missing=$(lexorvia_missing_packages)
  [[ -z $missing ]] && return 0
  echo "Installing missing packages: $missing"
  local sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "Need root or sudo to install: $missing" >&2; return 1; }
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q || return 1
  # shellcheck disable=SC2086
  "${sudo[@]}" apt-get install -y -q --no-install-recommends $missing || return 1
}

# lexorvia_build DIR [cmake configure arguments...] [-- build arguments...]
lexorvia_build() {
  local dir=$1
  shift
  local configure=() build=()
  while [[ $# -gt 0 && $1 != -- ]]; do configure+=("$1"); shift; done
  [[ ${1:-} == -- ]] && shift
  build=("$@")
  # A build from scratch compiles each layer as a unity build (CMakeLists.txt).
  cmake -S "$LEXORVIA_ROOT" -B "$LEXORVIA_ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLEXORVIA_UNITY_BUILD=ON "${configure[@]}" >/dev/null || return 1
  cmake --build "$LEXORVIA_ROOT/$dir" --parallel "$(nproc)" "${build[@]}"
}

lexorvia_runtime_dir() {
  # Qt wants a private runtime folder; give it one when the session has none.
  if [[ -z ${XDG_RUNTIME_DIR:-} || ! -d ${XDG_RUNTIME_DIR:-} ]]; then
    export XDG_RUNTIME_DIR="$LEXORVIA_ROOT/build/xdg-runtime"
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
  fi
}
