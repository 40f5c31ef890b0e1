# Shared by scripts/run and scripts/test: installs the Debian packages the project needs and
# configures and builds one build folder incrementally.
set -euo pipefail

KORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

KORVANE_PACKAGES=(
  cmake ninja-build g++ pkg-config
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

# korvane_build <build-dir> [extra cmake args...]
korvane_build() {
  local dir="$1"; shift
  local jobs
  jobs="$(nproc)"
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$KORVANE_ROOT" -B "$dir" -G Ninja "$@"
  fi
  cmake --build "$dir" --parallel "$jobs"
}
