// SPDX-License-Identifier: Zlib
// Runs the end-to-end tests. Besides GoogleTest's own flags it takes
//   --tevrin=PATH        the program under test
//   --saver=PATH         the screen saver under test
//   --saver-xml=PATH     its entry for xscreensaver's settings dialog
//   --wallpaper=PATH     the wallpaper under test
//   --fail-preload=PATH  the library that breaks chosen calls
//   --probe-preload=PATH the library that watches the frame loop
//   --artifact-dir=DIR   where the window's screenshot is saved
// which become TEVRIN_EXE, TEVRIN_SAVER_EXE, TEVRIN_SAVER_XML, TEVRIN_WALLPAPER_EXE,
// FAIL_PRELOAD, PROBE_PRELOAD and E2E_ARTIFACT_DIR, so that a developer can also set those
// directly.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    static const struct {
        const char *flag;
        const char *variable;
    } kFlags[] = {
        {"--tevrin=", "TEVRIN_EXE"},
        {"--saver=", "TEVRIN_SAVER_EXE"},
        {"--saver-xml=", "TEVRIN_SAVER_XML"},
        {"--wallpaper=", "TEVRIN_WALLPAPER_EXE"},
        {"--fail-preload=", "FAIL_PRELOAD"},
        {"--probe-preload=", "PROBE_PRELOAD"},
        {"--artifact-dir=", "E2E_ARTIFACT_DIR"},
    };
    for (int i = 1; i < argc; ++i) {
        bool known = false;
        for (const auto &f : kFlags) {
            const size_t n = strlen(f.flag);
            if (strncmp(argv[i], f.flag, n) == 0) {
                setenv(f.variable, argv[i] + n, 1);
                known = true;
            }
        }
        if (!known) {
            fprintf(stderr, "unknown argument: %s\n", argv[i]);
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
