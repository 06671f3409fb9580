// SPDX-License-Identifier: Zlib
#include "app/app.h"
#include "app/platform.h"

// Takes the program from its arguments to its exit code; a status of 0 or more from the options
// ends it before App_Create.
int App_Main(ModuleHandle instance, int argc, char **argv)
{
    RainSettings settings;
    const int status = App_ReadOptions(argc, argv, &settings);
    if (status >= 0) {
        return status;
    }
    App *app = App_Create(instance, &settings);
    if (!app) {
        return -1;
    }
    App_Run(app);  // releases everything itself
    return 0;
}
