// SPDX-License-Identifier: Zlib
// The page decides where text goes: the console, and a complaint in place of
// the rain, which never starts.
#include <emscripten.h>

#include "app/app.h"

void App_Tell(const char *text, int is_error)
{
    EM_ASM({ Module.tell(UTF8ToString($0), $1); }, text, is_error);
}
