// SPDX-License-Identifier: Zlib
#include "platform/linux/module.h"

// Scans the module's table in order, and the first entry that matches both name and type decides
// the result.
int Platform_FindResource(ModuleHandle module, int name, int type, const void **bytes, size_t *size)
{
    if (!module) {
        module = &Platform_Executable;
    }
    for (size_t i = 0; i < module->count; i++) {
        const Platform_Resource *r = &module->resources[i];
        if (r->name == name && r->type == type) {
            // An empty entry ends the search as absent, with the caller's outputs left unwritten.
            if (r->size == 0) {
                return 0;
            }
            *bytes = r->bytes;
            *size = r->size;
            return 1;
        }
    }
    return 0;
}
