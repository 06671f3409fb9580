// SPDX-License-Identifier: Zlib
#include "app/platform.h"
#include "platform/linux/module.h"

int main(void)
{
    // The process ends with the entry's result: -1 becomes status 255.
    return App_Main(&Platform_Executable);
}
