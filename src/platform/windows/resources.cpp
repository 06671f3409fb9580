// SPDX-License-Identifier: Zlib
// The resources live in the module's resource section, compiled from
// resources/tevrin.rc. A module handle here is the HMODULE itself.
#include <windows.h>

#include "platform/platform.h"

int Platform_FindResource(ModuleHandle module, int name, int type, const void **bytes, size_t *size)
{
    HMODULE handle = (HMODULE)module;
    // No language asked for: whatever the build tagged them with is found.
    HRSRC info = FindResourceW(handle, MAKEINTRESOURCEW(name), MAKEINTRESOURCEW(type));
    if (!info) {
        return 0;
    }
    DWORD length = SizeofResource(handle, info);
    if (length == 0) {
        return 0;
    }
    HGLOBAL loaded = LoadResource(handle, info);
    if (!loaded) {
        return 0;
    }
    const void *locked = LockResource(loaded);
    if (!locked) {
        return 0;
    }
    *bytes = locked;
    *size = length;
    return 1;
}
