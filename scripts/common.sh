# Shared by scripts/run and scripts/test: installs the Debian packages the project needs and
# configures and builds one build folder incrementally.
set -euo pipefail

KORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

KORVANE_PACKAGES=(
  cmake ninja-build g++ pkg-config mold
  qt6-base-dev qt6-svg-dev qt6-charts-dev qt6-positioning-dev qt6-multimedia-dev
  qt6-webengine-dev qtkeychain-qt6-dev libgl-dev
  libsqlite3-dev libsimdjson-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  dbus dbus-x11 gnome-keyring xvfb xauth xdg-utils
  fonts-dejavu-core locales
)

korvane_install_packages() {
  local missing=()
  local pkg
  for pkg in "${KORVANE_PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Korvane needs these Debian packages. Run as root:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# The build that scripts/run and scripts/test share: optimised, with line tables only (-g1), so
# backtraces and profiles still name file and line. Full debug information would make it about
# 40% slower to build and nearly three times its size on disk; configure a Debug build of your
# own to inspect variables in a debugger.
KORVANE_RELEASE_ARGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")

# korvane_build <build-dir> [extra cmake args...]
# Builds every target, or only the targets named in KORVANE_BUILD_TARGETS (space-separated).
korvane_build() {
  local dir="$1"; shift
  local jobs start targets=()
  jobs="$(nproc)"
  start=$(date +%s)
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$KORVANE_ROOT" -B "$dir" -G Ninja "$@"
  fi
  if [ -n "${KORVANE_BUILD_TARGETS:-}" ]; then
    # shellcheck disable=SC2206
    targets=(--target ${KORVANE_BUILD_TARGETS})
  fi
  cmake --build "$dir" --parallel "$jobs" "${targets[@]}"
  echo "Building ${dir#"$KORVANE_ROOT"/} took $(( $(date +%s) - start )) s on $jobs cores"
}
