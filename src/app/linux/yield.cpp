// SPDX-License-Identifier: Zlib
// The desktop shows a frame when it is presented: nothing to hand back.
#include "app/platform.h"

void Platform_Yield(void) {}
