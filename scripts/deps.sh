# SPDX-License-Identifier: Zlib
# Installs the Debian packages named in the arguments that are not there yet;
# a first argument --no-recommends leaves their recommendations out (for
# tools that recommend half the archive). Sourced by the other scripts.
install_missing() {
    local missing=() recommends=()
    if [ "${1:-}" = --no-recommends ]; then
        recommends=(--no-install-recommends)
        shift
    fi
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    echo "Installing: ${missing[*]}"
    # Another script may be installing at the same time: wait for its lock.
    local wait=(-o DPkg::Lock::Timeout=900)
    $sudo apt-get "${wait[@]}" update -qq &&
        DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait[@]}" install -y -qq "${recommends[@]}" "${missing[@]}"
}

# dpkg-dev: the release build takes its hardening flags from dpkg-buildflags.
BUILD_PACKAGES=(cmake g++ make pkg-config libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
    libsdl2-mixer-dev libgl1-mesa-dri dpkg-dev)
TEST_PACKAGES=(libgtest-dev libbenchmark-dev libx11-dev libxtst-dev xvfb xauth)

# Reproducible builds stamp what they make (the package's files, the zip's
# entries, the Windows executable's header) with the time of the last commit.
export_source_date_epoch() {
    if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
        SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || {
            echo "Not a git checkout: the build carries today's date" >&2
            return 0
        }
    fi
    export SOURCE_DATE_EPOCH
}
