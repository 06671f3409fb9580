// SPDX-License-Identifier: Zlib
// The page decides where text goes: the console, and a complaint in place of
// the rain, which never starts.
#include <emscripten.h>

#include "app/app.h"

// EM_JS rather than EM_ASM: EM_ASM's $0 is no C++ a pedantic build takes.
EM_JS(void, tevrin_page_tell, (const char *text, int is_error),
      { Module.tell(UTF8ToString(text), is_error); });

void App_Tell(const char *text, int is_error)
{
    tevrin_page_tell(text, is_error);
}
