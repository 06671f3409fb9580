// SPDX-License-Identifier: Zlib
#include "app/app.h"
#include "app/platform.h"

int App_Main(ModuleHandle instance)
{
    App *app = App_Create(instance);
    if (!app) {
        return -1;
    }
    App_Run(app);  // releases everything itself
    return 0;
}
