# SPDX-License-Identifier: Zlib
# What scripts/windows-deps and scripts/web-deps share: the source packages of
# the library versions the Linux build uses, fetched into a cache outside the
# checkout, and build steps that rerun only when their options change.
# Sourced. The caller sets `cache`, `prefix`, `jobs`, `host` (for configure),
# `cmake_args` (toolchain options for CMake) and optionally `wrap` (a command
# that configure and make run under) and `answers` (see cmake_build).

# The source package and version of each installed Linux library, by binary
# package, into the array `sources`.
list_sources() {
    local binaries=(libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev libfreetype6
        libwebp7 libogg0 libopus0 libopusfile0 libmodplug1)
    sources=()
    local b s
    for b in "${binaries[@]}"; do
        # With multiarch a package can be installed for several architectures:
        # ask for this machine's own.
        s=$(dpkg-query -W -f='${source:Package}=${source:Version}' "$b:$(dpkg --print-architecture)") || {
            echo "$b is not installed" >&2
            return 1
        }
        sources+=("$s")
    done
}

# Empties the cache and downloads `sources` into it unless it already belongs
# to `key`.
fetch_sources() { # key
    local key=$1
    [ "$(cat "$cache/key" 2>/dev/null)" = "$key" ] && return 0
    rm -rf "$cache"
    mkdir -p "$prefix" "$cache/build" "$cache/src" "$cache/apt/sources.list.d" "$cache/apt/lists/partial"
    # A private apt configuration whose deb-src entries mirror the machine's deb ones.
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        if [ -f "$f" ]; then sed -n 's/^deb \(.*\)/deb-src \1/p' "$f"; fi
    done >"$cache/apt/sources.list.d/mirror.list"
    for f in /etc/apt/sources.list.d/*.sources; do
        if [ -f "$f" ]; then
            sed 's/^Types:.*/Types: deb-src/' "$f" >"$cache/apt/sources.list.d/$(basename "$f")"
        fi
    done
    local apt_opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$cache/apt/sources.list.d"
        -o "Dir::State::Lists=$cache/apt/lists" -o "Dir::Cache=$cache/apt/cache" -o "APT::Sandbox::User=$(id -un)" -q)
    apt-get "${apt_opts[@]}" update >&2
    (cd "$cache/src" && apt-get "${apt_opts[@]}" source "${sources[@]}") >&2
    echo "$key" >"$cache/key"
}

srcdir() { find "$cache/src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n 1; }
# What a library's build stamps (a DLL's header, an archive's members) carries
# the date of its source package's last changelog entry, not the time it ran.
source_date() { dpkg-parsechangelog -l "$(srcdir "$1")/debian/changelog" -STimestamp; }

dirty=
# Runs a step unless it last ran with the same options and nothing before it ran.
fresh() { # name, options...
    local stamp=$cache/build/$1.stamp
    if [ -z "$dirty" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$*" ]; then
        return 0
    fi
    dirty=1
    rm -rf "$cache/build/$1" "$stamp"
    return 1
}

# Builds a library with CMake. Where every configure check is slow (under
# emscripten each one compiles and links a program, seconds apiece), `answers`
# names a folder of what the checks of each library found for this very
# toolchain: <name>.cmake, given to CMake as its first cache, so it asks only
# what is not in it. TEVRIN_RECORD_ANSWERS=1 runs every check instead and
# writes what they found there.
cmake_build() { # name, options...
    fresh "$@" && return 0
    local name=$1 step="$*" first=()
    shift
    local answered=${answers:+$answers/$name.cmake}
    if [ -n "$answered" ] && [ -f "$answered" ] && [ -z "${TEVRIN_RECORD_ANSWERS:-}" ]; then
        first=(-C "$answered")
    fi
    cmake "${first[@]}" -S "$(srcdir "$name")" -B "$cache/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        "${cmake_args[@]}" -DCMAKE_FIND_ROOT_PATH="$prefix" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@"
    if [ -n "$answered" ] && [ -n "${TEVRIN_RECORD_ANSWERS:-}" ]; then
        local found
        found=$(record_answers "$cache/build/$name/CMakeCache.txt" "$name with $(basename "$answers")")
        rm -f "$answered"
        if grep -q '^set(' <<<"$found"; then
            mkdir -p "$answers"
            echo "$found" >"$answered"
        fi
    fi
    SOURCE_DATE_EPOCH=$(source_date "$name") cmake --build "$cache/build/$name" -j "$jobs"
    cmake --install "$cache/build/$name"
    echo "$step" >"$cache/build/$name.stamp"
}

# What CMake's checks (check_include_file, check_symbol_exists,
# check_c_source_compiles and the like) found, from a build's cache, as
# commands for a first cache.
record_answers() { # CMakeCache.txt, what they are for
    echo "# SPDX-License-Identifier: Zlib"
    echo "# What the configure checks of $2 found, written by"
    echo "# TEVRIN_RECORD_ANSWERS=1 scripts/$(basename "$0") (see cmake_build in scripts/source-deps.sh)."
    awk '/^\/\/(Have (include|includes|symbol|function|library)|Test|CHECK_TYPE_SIZE:|Result of (TEST_BIG_ENDIAN|TRY_COMPILE))/ { doc = substr($0, 3); next }
        doc != "" && /^[A-Za-z0-9_]+:INTERNAL=/ {
            split($0, kv, ":INTERNAL=")
            printf "set(%s \"%s\" CACHE INTERNAL \"%s\")\n", kv[1], kv[2], doc
        }
        { doc = "" }' "$1" | LC_ALL=C sort
}

# From an autoconf cache file, what its checks found about the compiler and
# the target's C library: not the paths of tools, nor the environment, nor
# the machine's limits.
record_configure_answers() { # config.cache, what they are for
    echo "# SPDX-License-Identifier: Zlib"
    echo "# What the configure checks of $2 found, written by"
    echo "# TEVRIN_RECORD_ANSWERS=1 scripts/$(basename "$0") (see configure_build in scripts/source-deps.sh)."
    grep -E '^(ac_cv_(c|func|header|lib|search|sizeof|sys|type|member)_|ac_cv_safe_to_define|ac_cv_objext=|ac_cv_prog_c(c|xx)_(g|c89|c99|c11)=|ac_cv_(c|cxx)_compiler_gnu=|cc_cv_|[a-z]+_cv_gcc_|lt_cv_prog_compiler_)' "$1" |
        LC_ALL=C sort
}

# Configures and builds a library with autotools. What its checks found about
# the compiler and the C library goes to a file the next library's configure
# starts its cache from: a check one library made is not made again in the
# same run. The first starts from `answers`/config.cache when there is one
# (see cmake_build). Each keeps a cache of its own: the flags a library is
# given differ, and configure refuses a cache made with others.
configure_build() { # name, options...
    fresh "$@" && return 0
    local name=$1 step="$*" shared=$cache/build/config.cache
    local own=$cache/build/$name/config.cache
    shift
    mkdir -p "$cache/build/$name"
    if [ -n "${answers:-}" ] && [ -f "$answers/config.cache" ] && [ ! -f "$shared" ] &&
        [ -z "${TEVRIN_RECORD_ANSWERS:-}" ]; then
        cp "$answers/config.cache" "$shared"
    fi
    if [ -f "$shared" ]; then cp "$shared" "$own"; fi
    (cd "$cache/build/$name" &&
        # emconfigure sets its own pkg-config path, with EM_PKG_CONFIG_PATH in it.
        PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH='' \
            EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig" \
            ${wrap:+"$wrap"} "$(srcdir "$name")/configure" --host="$host" --prefix="$prefix" \
            --cache-file="$own" --disable-shared --enable-static "$@" &&
        SOURCE_DATE_EPOCH=$(source_date "$name") ${wrap:+"$wrap"} make -j "$jobs" && make install)
    # What this one found, and what the ones before found that it did not ask.
    {
        record_configure_answers "$own" "the autotools libraries"
        if [ -f "$shared" ]; then grep -v '^#' "$shared"; fi
    } | awk -F= '/^#/ || !seen[$1]++' >"$shared.new"
    mv "$shared.new" "$shared"
    if [ -n "${answers:-}" ] && [ -n "${TEVRIN_RECORD_ANSWERS:-}" ]; then
        mkdir -p "$answers"
        record_configure_answers "$shared" "the autotools libraries with $(basename "$answers")" \
            >"$answers/config.cache"
    fi
    echo "$step" >"$cache/build/$name.stamp"
}

# SDL2_image's package file asks for libjpeg and libpng even when stb decodes them.
drop_image_codec_deps() {
    sed -i 's/^if(SDL2IMAGE_\(JPG\|PNG\) AND NOT SDL2IMAGE_VENDORED/& AND NOT SDL2IMAGE_BACKEND_STB/' \
        "$prefix/lib/cmake/SDL2_image/SDL2_imageConfig.cmake"
}

# SDL2_mixer's package file links its static library with opusfile but does
# not look for it. The arguments are what opusfile needs after it on the link
# line, where the linker asks for that (mingw's does; emscripten's does not).
find_mixer_opusfile() { # libraries...
    local config=$prefix/lib/cmake/SDL2_mixer/SDL2_mixerConfig.cmake libraries
    grep -q 'find_dependency(opusfile)' "$config" && return 0
    libraries=$(IFS=';' && echo "$*")
    sed -i "s|^include(CMakeFindDependencyMacro)\$|&\nset(opusfile_LINK_LIBRARIES \"$libraries\")\nfind_dependency(opusfile)|" \
        "$config"
}

# Copies each source package's copyright file to $prefix/share/licences: the
# libraries end up inside what we ship, and several ask that it carry their
# notices.
collect_notices() {
    local s name
    mkdir -p "$prefix/share/licences"
    for s in "${sources[@]}"; do
        name=${s%%=*}
        cp "$(srcdir "$name")/debian/copyright" "$prefix/share/licences/$name.txt"
    done
}
