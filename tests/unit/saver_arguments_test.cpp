// SPDX-License-Identifier: Zlib
// What the X11 saver makes of its command line and XSCREENSAVER_WINDOW.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "saver/linux/window.h"

namespace {

// Runs a table of command lines through Saver_ReadArguments, each with a value for the variable,
// and checks the choice returned together with the window id or the text it objects to. The
// variable goes in as a plain string, so the process's own environment plays no part. Each row
// gets a fresh argv, id and bad pointer, so rows can be added or reordered freely.
struct Row {
    std::vector<std::string> args;
    const char *env_window;
    SaverWhere where;
    unsigned long id;  // for SAVER_GIVEN_WINDOW
    const char *bad;   // for the two refusals
};

TEST(SaverArguments, WhereItDraws)
{
    // Ids run from 1 to 0xFFFFFFFF; 0 and 0x100000000 lie just outside. Blanks and signs have rows
    // of their own because strtoul by itself would accept " 12", "+12" and "-12". An empty
    // variable counts as unset, and a bad argument is refused even when the variable holds a good
    // id.
    const Row rows[] = {
        {{}, nullptr, SAVER_OWN_WINDOW, 0, nullptr},
        {{}, "", SAVER_OWN_WINDOW, 0, nullptr},
        {{"-root"}, nullptr, SAVER_ROOT_WINDOW, 0, nullptr},
        {{"--root"}, nullptr, SAVER_ROOT_WINDOW, 0, nullptr},
        // xscreensaver's own way: --root, and the window it made in hex.
        {{"--root"}, "0x60000C", SAVER_GIVEN_WINDOW, 0x60000C, nullptr},
        {{}, "0x60000c", SAVER_GIVEN_WINDOW, 0x60000C, nullptr},
        {{}, "6291468", SAVER_GIVEN_WINDOW, 6291468, nullptr},
        {{"-window-id", "0X1A"}, nullptr, SAVER_GIVEN_WINDOW, 0x1A, nullptr},
        {{"--window-id", "4242"}, nullptr, SAVER_GIVEN_WINDOW, 4242, nullptr},
        {{"-window-id", "0xFFFFFFFF"}, nullptr, SAVER_GIVEN_WINDOW, 0xFFFFFFFFul, nullptr},
        // The argument wins over the variable, and either over -root.
        {{"-window-id", "7", "-root"}, "0x60000C", SAVER_GIVEN_WINDOW, 7, nullptr},
        {{"-window-id", "0x100000000"}, nullptr, SAVER_BAD_WINDOW_ID, 0, "0x100000000"},
        {{"-window-id", "0"}, nullptr, SAVER_BAD_WINDOW_ID, 0, "0"},
        {{"-window-id", "0x"}, nullptr, SAVER_BAD_WINDOW_ID, 0, "0x"},
        {{"-window-id", " 12"}, nullptr, SAVER_BAD_WINDOW_ID, 0, " 12"},
        {{"-window-id", "+12"}, nullptr, SAVER_BAD_WINDOW_ID, 0, "+12"},
        {{"-window-id", "-12"}, nullptr, SAVER_BAD_WINDOW_ID, 0, "-12"},
        {{"-window-id", "12g"}, nullptr, SAVER_BAD_WINDOW_ID, 0, "12g"},
        {{"-window-id", "99999999999999999999999"},
         nullptr,
         SAVER_BAD_WINDOW_ID,
         0,
         "99999999999999999999999"},
        {{"--root"}, "window", SAVER_BAD_WINDOW_ID, 0, "window"},
        {{"-window-id"}, nullptr, SAVER_BAD_ARGUMENTS, 0, "-window-id"},
        {{"-root", "-fps"}, nullptr, SAVER_BAD_ARGUMENTS, 0, "-fps"},
        {{"root"}, "0x60000C", SAVER_BAD_ARGUMENTS, 0, "root"},
    };
    for (const Row &row : rows) {
        // The first entry stands for the program's name. No null pointer follows the last
        // argument, unlike in main's argv, so the count alone marks the end.
        std::vector<char *> argv = {const_cast<char *>("tevrin-saver")};
        std::string shown;
        for (const std::string &arg : row.args) {
            // The pointers borrow the row's own strings, which outlive the call. The cast only
            // fits argv's type; the strings are const and must not be written to.
            argv.push_back(const_cast<char *>(arg.c_str()));
            shown += " " + arg;
        }
        // A null pointer must not be added to a std::string, and "(unset)" also tells that case
        // from an empty variable.
        SCOPED_TRACE("args:" + shown +
                     " XSCREENSAVER_WINDOW=" + (row.env_window ? row.env_window : "(unset)"));
        unsigned long id = 0;
        const char *bad = nullptr;
        const SaverWhere where = Saver_ReadArguments(static_cast<int>(argv.size()), argv.data(),
                                                     row.env_window, &id, &bad);
        EXPECT_EQ(where, row.where);
        // In other rows the 0 is only a filler, and id is not checked.
        if (row.where == SAVER_GIVEN_WINDOW) {
            EXPECT_EQ(id, row.id);
        }
        if (row.bad) {
            ASSERT_NE(bad, nullptr);
            EXPECT_STREQ(bad, row.bad);
        }
    }
}

}  // namespace
