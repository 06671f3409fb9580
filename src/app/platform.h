// SPDX-License-Identifier: Zlib
// What the window program needs from the operating system beyond the
// resources: the conversion of the legacy-encoded title, its turn after each
// frame, and the entry point. One folder per platform implements it; the
// build picks which.
#pragma once

#include <stddef.h>

#include "platform/platform.h"

// Reads `text` in the system's legacy encoding and returns a malloc'd UTF-8
// copy, with `*size` counting its bytes and the terminator; none on any
// failure. The caller frees it.
char *Platform_LegacyToUtf8(const char *text, size_t *size);

// Called once after each frame is presented: gives the platform its turn
// when it needs one to show the frame; does nothing where it does not.
void Platform_Yield(void);

// The program's entry, called by the platform's start-up code with the
// executable's module and its arguments in UTF-8. Returns the exit code: 0,
// 2 for options it cannot take, or -1 when start-up failed.
int App_Main(ModuleHandle instance, int argc, char **argv);
