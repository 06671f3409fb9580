// SPDX-License-Identifier: Zlib
// The command lines Windows starts a screen saver with, read as tevrin.scr
// reads them.
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "saver/windows/arguments.h"

// Runs tables of arguments through Saver_ReadCommandLine and compares both the command it returns
// and the window handle it stores. Each row gets the program's name put in front, as the reader
// expects a whole argv. The switch may begin with a slash or a dash and be of either case. A
// preview must have a window, after a colon or as the next word, while settings may go without one
// and take it only after a colon.
TEST(WindowsSaverArguments, ReadAsWindowsWritesThem)
{
    struct Case {
        std::vector<const char *> arguments;  // after the program's name
        SaverCommand request;
        // 0 where no window is given and for every refusal.
        uintptr_t window;
    } cases[] = {
        {{"/s"}, SAVER_RUN_FULL_SCREEN, 0},
        {{"-s"}, SAVER_RUN_FULL_SCREEN, 0},
        {{"/S"}, SAVER_RUN_FULL_SCREEN, 0},
        {{"/p", "1234"}, SAVER_RUN_PREVIEW, 1234},
        {{"/p:1234"}, SAVER_RUN_PREVIEW, 1234},
        {{"-P", "65538"}, SAVER_RUN_PREVIEW, 65538},
        {{"/p", "4294967295"}, SAVER_RUN_PREVIEW, 4294967295u},
        {{}, SAVER_SHOW_SETTINGS, 0},
        {{"/c"}, SAVER_SHOW_SETTINGS, 0},
        {{"/c:4321"}, SAVER_SHOW_SETTINGS, 4321},
        {{"-C"}, SAVER_SHOW_SETTINGS, 0},
        // Everything else is refused.
        {{""}, SAVER_REFUSE, 0},
        {{"/"}, SAVER_REFUSE, 0},
        {{"s"}, SAVER_REFUSE, 0},
        {{"/x"}, SAVER_REFUSE, 0},
        {{"/save"}, SAVER_REFUSE, 0},
        {{"/s", "/p"}, SAVER_REFUSE, 0},
        {{"/s", "1234"}, SAVER_REFUSE, 0},
        {{"/p"}, SAVER_REFUSE, 0},  // no window
        {{"/p:"}, SAVER_REFUSE, 0},
        {{"/p1234"}, SAVER_REFUSE, 0},
        {{"/p", "0"}, SAVER_REFUSE, 0},  // no window has handle 0
        {{"/p", "12a"}, SAVER_REFUSE, 0},
        {{"/p", "0x1234"}, SAVER_REFUSE, 0},  // Windows writes decimal
        {{"/p", "-1234"}, SAVER_REFUSE, 0},
        {{"/p", "+1234"}, SAVER_REFUSE, 0},
        {{"/p", " 1234"}, SAVER_REFUSE, 0},
        {{"/p", "18446744073709551616"}, SAVER_REFUSE, 0},  // past 64 bits
        {{"/p", "1234", "5"}, SAVER_REFUSE, 0},
        {{"/p:1234", "5"}, SAVER_REFUSE, 0},
        {{"/c:"}, SAVER_REFUSE, 0},
        {{"/c:x"}, SAVER_REFUSE, 0},
        {{"/c", "1234"}, SAVER_REFUSE, 0},
    };
    for (const Case &c : cases) {
        std::vector<const char *> argv = {"tevrin.scr"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // No row expects 99, so the reader has to store a handle each time, even when it refuses.
        uintptr_t window = 99;
        std::string line;
        for (const char *a : c.arguments) {
            // Quoted, so that an empty argument or one with a leading space shows in a failure.
            line += std::string(" \"") + a + "\"";
        }
        EXPECT_EQ(Saver_ReadCommandLine((int)argv.size(), argv.data(), &window), c.request) << line;
        EXPECT_EQ(window, c.window) << line;
    }
}
