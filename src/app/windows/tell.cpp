// SPDX-License-Identifier: Zlib
// A Windows program without a console of its own: started from one, it
// writes there; started from Explorer or a shortcut, it shows a message box.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/app.h"

static wchar_t *Wide(const char *text)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, NULL, 0);
    wchar_t *wide = length > 0 ? (wchar_t *)calloc((size_t)length, sizeof *wide) : NULL;
    if (wide) {
        MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, length);
    }
    return wide;
}

void App_Tell(const char *text, int is_error)
{
    wchar_t *wide = Wide(text);
    if (!wide) {
        return;
    }
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE to = GetStdHandle(is_error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
        DWORD written;
        // A console shows UTF-16; a redirected handle takes UTF-8 bytes.
        if (!WriteConsoleW(to, wide, (DWORD)wcslen(wide), &written, NULL)) {
            WriteFile(to, text, (DWORD)strlen(text), &written, NULL);
        }
        if (!*text || text[strlen(text) - 1] != '\n') {
            WriteFile(to, "\r\n", 2, &written, NULL);
        }
    } else {
        MessageBoxW(NULL, wide, L"Tevrin", MB_OK | (is_error ? MB_ICONERROR : MB_ICONINFORMATION));
    }
    free(wide);
}
