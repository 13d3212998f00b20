# Shared by run.sh and test.sh: install the Debian packages the build needs when they are
# missing, then configure and build a given build folder.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Packages needed to build and run the program (libpq-dev: the laboratory server's client
# library).
required_packages=(g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
                   qt6-base-dev qt6-serialport-dev libqcustomplot-dev fonts-dejavu-core fonts-dejavu-extra
                   libsqlite3-dev xvfb xauth poppler-utils qt6-translations-l10n fonts-liberation
                   libpq-dev)
# Packages only the tests need: postgresql, the server programs the laboratory tests start
# a server of their own with; the MinGW-w64 compiler and Wine for the station logic built
# and tested for Windows.
test_packages=(postgresql g++-mingw-w64-x86-64-posix wine64)

install_missing_packages() {
    local missing=()
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# build_tree <folder> [cmake options...]
build_tree() {
    local dir="$1"
    shift
    cmake -S "$repo_root" -B "$repo_root/$dir" "$@" >/dev/null
    cmake --build "$repo_root/$dir" -j"$(nproc)"
}
