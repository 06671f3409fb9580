// SPDX-License-Identifier: Zlib
// The saver as a page that fills the browser's window. Its settings come from
// the page's address as options (the page makes ?speed=20 --speed=20), the
// window program's words, read as the settings the page hands it later are
// (rain/live.h); a setting it cannot take is told on the page.
#include <emscripten.h>

#include "rain/live.h"
#include "saver/saver.h"

// EM_JS rather than EM_ASM: EM_ASM's $0 is no C++ a pedantic build takes.
EM_JS(void, tevrin_page_refuse, (const char *text), { Module.tell(UTF8ToString(text), 1); });

int main(int argc, char **argv)
{
    RainSettings settings;
    RainSettings_Default(&settings, 0);
    RainLive_Start(&settings);
    char line[512];
    if (!RainLive_Hand(argc - 1, argv + 1, line, sizeof line)) {
        tevrin_page_refuse(line);
        return 2;
    }
    RainLive_Take(&settings);
    // The page's canvas is the window it is handed: no input ends it.
    return Saver_Main("#canvas", &settings);
}
