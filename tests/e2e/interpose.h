// SPDX-License-Identifier: Zlib
// What the preloaded test libraries share: reaching the real function behind
// the one they put in its place.
#pragma once

#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

// The next definition of `name` after the calling library's own.
template <typename Fn> Fn Real(const char *name)
{
    void *sym = dlsym(RTLD_NEXT, name);
    if (!sym) {
        // Without the real function there is nothing sensible to return.
        abort();
    }
    Fn fn;
    static_assert(sizeof fn == sizeof sym, "function and object pointers differ in size");
    memcpy(&fn, &sym, sizeof fn);
    return fn;
}

// Each wrapper looks its real function up once, on first use.
#define REAL(name) static const auto real = Real<decltype(&(name))>(#name)
