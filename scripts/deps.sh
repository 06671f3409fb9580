# SPDX-License-Identifier: Zlib
# Installs the Debian packages named in the arguments that are not there yet;
# a first argument --no-recommends leaves their recommendations out (for
# tools that recommend half the archive). Sourced by the other scripts.

# Whether package[:arch] is installed. Without an architecture it means the
# machine's own (or "all"): with multiarch, another's does not count.
is_installed() {
    local name=${1%%:*} arch=${1#*:}
    [ "$arch" != "$1" ] || arch=$(dpkg --print-architecture)
    dpkg-query -W -f='${Architecture} ${Status}\n' "$name" 2>/dev/null |
        grep -Eq "^($arch|all) install ok installed$"
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
    local missing=() recommends=()
    if [ "${1:-}" = --no-recommends ]; then
        recommends=(--no-install-recommends)
        shift
    fi
    for pkg in "$@"; do
        is_installed "$pkg" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    # Another script may be installing at the same time: wait for its lock.
    local wait=(-o DPkg::Lock::Timeout=900)
    as_root apt-get "${wait[@]}" update -qq &&
        DEBIAN_FRONTEND=noninteractive as_root apt-get "${wait[@]}" "${apt_options[@]}" install -y -qq \
            "${recommends[@]}" "${missing[@]}"
}
# More options for apt-get install, set by a caller.
apt_options=()

# Lets apt install packages of another architecture beside the machine's own.
add_architecture() {
    [ "$1" = "$(dpkg --print-architecture)" ] ||
        dpkg --print-foreign-architectures | grep -qx "$1" ||
        as_root dpkg --add-architecture "$1"
}

SDL_DEV_PACKAGES=(libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev)
# dpkg-dev: the release build takes its hardening flags from dpkg-buildflags.
BUILD_PACKAGES=(cmake g++ make pkg-config "${SDL_DEV_PACKAGES[@]}" libgl1-mesa-dri dpkg-dev)
# The wallpaper's Wayland side: libwayland-client, the protocols it speaks
# and wayland-scanner, which turns them into code.
WAYLAND_DEV_PACKAGES=(libwayland-dev wayland-protocols libwayland-bin)
BUILD_PACKAGES+=("${WAYLAND_DEV_PACKAGES[@]}")
TEST_PACKAGES=(libgtest-dev libbenchmark-dev libx11-dev libxtst-dev xvfb xauth weston tmux screen libvterm-dev)
# Headless sway with grim, which reads its outputs, for the wallpaper's tests.
TEST_PACKAGES+=(sway grim)
# The terminal programs bench/term.sh runs beside tevrin-term; not for CI.
TERM_BENCH_PACKAGES=(cmatrix neo-cli tmux)
LINT_PACKAGES=(clang-format clang-tidy)
# The wallpaper's X11 side: XRandR's monitors, the shape and shared-memory
# extensions (libXext) and the screen saver's; its tests run it under
# openbox, split the screen with xrandr, make a window full screen with
# wmctrl, start pcmanfm's desktop and check the autostart entry.
BUILD_PACKAGES+=(libx11-dev libxrandr-dev libxext-dev libxss-dev)
TEST_PACKAGES+=(openbox wmctrl x11-xserver-utils x11-utils pcmanfm desktop-file-utils)
# clang and its runtime: the sanitizer build and the fuzzer.
RELIABILITY_PACKAGES=(valgrind x11-utils clang libclang-rt-14-dev locales)
# x11-xserver-utils: xrandr, which splits the test screen into two monitors.
PACKAGE_PACKAGES=(desktop-file-utils libxml2-utils xvfb xauth x11-utils x11-xserver-utils openbox
    wmctrl xdotool imagemagick)
# Debian's checks of a package, and xscreensaver and MATE's saver (with
# dbus-x11 for its session) to run the saver, without what they recommend
# (half the archive); devscripts brings hardening-check.
PACKAGE_CHECK_PACKAGES=(lintian devscripts appstream man-db xscreensaver mate-screensaver dbus-x11)
WINDOWS_PACKAGES=(gcc-mingw-w64-x86-64-win32 g++-mingw-w64-x86-64-win32
    binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev ninja-build dpkg-dev xz-utils wixl python3)
WINE_PACKAGES=(wine wine64 xvfb xauth xdotool x11-utils imagemagick msitools python3 tmux)
WEB_PACKAGES=(emscripten ninja-build dpkg-dev)
# The three browser engines the pages are tested in (webkit2gtk-driver brings
# WebKitGTK's MiniBrowser).
WEB_TEST_PACKAGES=(chromium firefox-esr webkit2gtk-driver)
# dpkg-shlibdeps (dpkg-dev) and file work out a cross-built package's dependencies.
cross_packages() { # architecture
    echo cmake make pkg-config dpkg-dev file "crossbuild-essential-$1" "${SDL_DEV_PACKAGES[@]/%/:$1}" \
        "libwayland-dev:$1" wayland-protocols libwayland-bin
}

# What .ci/run's stages need, in two apt runs instead of one or two a stage.
# shellcheck disable=SC2046 # one package a word
install_ci_packages() { # the architecture that scripts/cross-test tests
    # A CI machine is thrown away after the run: dpkg need not wait for every
    # file it unpacks to reach the disk.
    local apt_options=(-o Dpkg::Options::=--force-unsafe-io)
    add_architecture "$1" &&
        install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${LINT_PACKAGES[@]}" \
            "${RELIABILITY_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" \
            "${WINE_PACKAGES[@]}" "${WEB_PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}" git \
            qemu-user-static $(cross_packages "$1") &&
        install_missing --no-recommends "${PACKAGE_CHECK_PACKAGES[@]}" &&
        { command -v npm >/dev/null || install_missing npm; }
}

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
