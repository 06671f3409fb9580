// SPDX-License-Identifier: Zlib
// The few things the program needs from the operating system: its embedded
// resources, the conversion of the legacy-encoded title, and the entry point.
// One file per platform implements this; the build picks which.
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

// Reads `text` in the system's legacy encoding and returns a malloc'd UTF-8
// copy, with `*size` counting its bytes and the terminator; none on any
// failure. The caller frees it.
char *Platform_LegacyToUtf8(const char *text, size_t *size);

// Called once after each frame is presented: gives the platform its turn
// when it needs one to show the frame; does nothing where it does not.
void Platform_Yield(void);

// How many pixels the display shows for each of an unscaled display's: 1
// unless the desktop says otherwise. Asked only for sizes that follow it.
float Platform_DisplayScale(void);

// The program's entry, called by the platform's start-up code with the
// executable's module and its arguments in UTF-8. Returns the exit code: 0,
// 2 for options it cannot take, or -1 when start-up failed.
int App_Main(ModuleHandle instance, int argc, char **argv);
