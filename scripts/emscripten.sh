# SPDX-License-Identifier: Zlib
# The environment Debian's emscripten wants, for scripts/web-deps and
# scripts/web-build. Sourced.

# It runs on Debian's node modules,
export NODE_PATH=/usr/share/nodejs
# and is packaged for Debian's Python. A python3 found first on PATH (a
# version manager's shim, say) can add a chain of shell scripts, most of a
# second, to each compiler call, and a library's configure makes hundreds.
if [ -x /usr/bin/python3 ]; then
    export EMSDK_PYTHON=/usr/bin/python3
fi
