// SPDX-License-Identifier: Zlib
#include "app/platform.h"
#include "platform/linux/module.h"

int main(int argc, char **argv)
{
    // The process ends with the entry's result: -1 becomes status 255.
    return App_Main(&Platform_Executable, argc, argv);
}
