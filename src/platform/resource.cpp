// SPDX-License-Identifier: Zlib
#include <limits.h>

#include "platform/resource.h"

// Wraps a resource's bytes in an SDL stream without copying them; a size beyond INT_MAX would not
// survive the cast to int.
SDL_RWops *OpenResourceStream(ModuleHandle instance, int name, int type)
{
    const void *bytes;
    size_t size;
    if (!Platform_FindResource(instance, name, type, &bytes, &size) || size > INT_MAX) {
        return NULL;
    }
    return SDL_RWFromConstMem(bytes, (int)size);
}
