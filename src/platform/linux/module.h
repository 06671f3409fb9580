// SPDX-License-Identifier: Zlib
// How a module carries its resources on a platform without resource sections:
// a table of (name, type, bytes) compiled into it.
#pragma once

#include "platform/platform.h"

struct Platform_Resource {
    int name;
    int type;
    const unsigned char *bytes;
    size_t size;
};

struct Platform_Module {
    const struct Platform_Resource *resources;
    size_t count;
};

// The executable's own table, generated from resources/ at build time.
extern const struct Platform_Module Platform_Executable;
