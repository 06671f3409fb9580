// SPDX-License-Identifier: Zlib
// The embedded resources, found the operating system's way, for the rain and
// every front end. One file per platform implements this; the build picks
// which.
#pragma once

#include <stddef.h>

// The module whose resources are searched. None means the executable itself.
typedef const struct Platform_Module *ModuleHandle;

// Resource types, numbered as the program has always numbered them.
enum { RESOURCE_TYPE_ICON = 3, RESOURCE_TYPE_FONT = 8 };

// Finds resource `name` of `type` in `module` and hands out its bytes, which
// live as long as the process. Returns 0 when it is absent or empty.
int Platform_FindResource(ModuleHandle module, int name, int type, const void **bytes,
                          size_t *size);

// How many pixels the display shows for each of an unscaled display's: 1
// unless the desktop says otherwise. Asked only for sizes that follow it.
float Platform_DisplayScale(void);
