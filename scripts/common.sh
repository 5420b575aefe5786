# Shared by scripts/test and scripts/demo: packages, configure and build.
# shellcheck shell=bash

ZENDREL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages the build and the tests need.
ZENDREL_BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache git
  qt6-base-dev qt6-multimedia-dev qt6-qpa-plugins
  libcurl4-openssl-dev libpng-dev zlib1g-dev libx11-dev libssl-dev libfontconfig-dev
  libcpp-httplib-dev libgtest-dev
  fonts-liberation2 fonts-dejavu-core xdg-utils xdg-user-dirs util-linux openssl curl
)
# clang and its libFuzzer runtime, for the fuzz targets.
ZENDREL_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
ZENDREL_TEST_PACKAGES=(
  xvfb xauth xdotool x11-utils openbox trayer python3-pyftpdlib
  desktop-file-utils appstream groff-base file binutils clang-format python3
  lighttpd
)
# Windows quibbits run through Wine (wine64 for 64-bit programs, wine32 for
# 32-bit ones); the tests and the demo build Windows programs with mingw-w64
# and makensis.
ZENDREL_WINE_PACKAGES=(mingw-w64 nsis wine wine64 wine32:i386)
# The Debian package: its build (debhelper) and its check (lintian).
ZENDREL_PACKAGE_PACKAGES=(dpkg-dev debhelper lintian)

log() { printf '== %s\n' "$*"; }

# Installs the listed packages that are missing, quietly.
need_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  # Packages of another architecture ("wine32:i386") need it added first.
  local arch
  for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/.*:\(.*\)$/\1/p' | sort -u); do
    [ "$arch" = "$(dpkg --print-architecture)" ] && continue
    dpkg --print-foreign-architectures | grep -qx "$arch" ||
      "${sudo[@]}" dpkg --add-architecture "$arch" ||
      { echo "could not add the $arch architecture" >&2; return 1; }
  done
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq >/dev/null &&
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
    { echo "could not install: ${missing[*]}" >&2; return 1; }
}

# configure DIR [cmake options...]
configure() {
  local dir=$1
  shift
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/zendrel-ccache}
  # Paths relative to the clone, so another clone or work tree of the project
  # on this machine reuses what this one compiled.
  export CCACHE_BASEDIR=$ZENDREL_ROOT CCACHE_NOHASHDIR=true
  cmake -S "$ZENDREL_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log" >&2; return 1; }
}

# build DIR [targets...]
build() {
  local dir=$1
  shift
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$dir" "${targets[@]}" -- -j"$(nproc)" >"$dir.build.log" 2>&1 ||
    { grep -E 'error|FAILED' -A5 "$dir.build.log" | head -80 >&2; echo "build failed: see $dir.build.log" >&2; return 1; }
}

# first_start PROGRAM HOME: starts an installed PROGRAM once under a private
# Xvfb with HOME as its home, no program folder given and the servers on
# loopback where nothing answers. Succeeds when the window comes up with the
# shipped list in HOME/.local/share/zendrel; otherwise prints the program's
# output and fails.
first_start() {
  # A script of its own: xvfb-run's shell does not pass on bash functions.
  local script
  script=$(
    cat <<'SCRIPT'
"$program" >"$HOME/zendrel.log" 2>&1 &
pid=$!
for ((i = 0; i < 200; i++)); do
  if [ -f "$HOME/.local/share/zendrel/gnames.txt" ] &&
    xdotool search --onlyvisible --name '^Zendrel$' >/dev/null 2>&1; then
    kill "$pid"
    wait "$pid"
    exit 0
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill "$pid" 2>/dev/null
wait "$pid"
cat "$HOME/zendrel.log" >&2
exit 1
SCRIPT
  )
  mkdir -p "$2" &&
    env -u ZENDREL_HOME -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u DISPLAY -u WAYLAND_DISPLAY \
      HOME="$2" program="$1" QT_QPA_PLATFORM=xcb \
      ZENDREL_SERVER=http://127.0.0.1:9 ZENDREL_STORE=http://127.0.0.1:9 ZENDREL_FTP=127.0.0.1:9 \
      xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" bash -c "$script"
}

configure_and_build() {
  local dir=$1
  shift
  configure "$dir" "$@" && build "$dir"
}
