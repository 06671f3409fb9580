// SPDX-License-Identifier: Zlib
// The legacy encoding of a Windows system is its ANSI code page; the text goes
// through UTF-16 on its way to UTF-8.
#include <windows.h>

#include <stdlib.h>

#include "app/platform.h"

static char *WideToUtf8(const wchar_t *wide, size_t *size)
{
    int count = WideCharToMultiByte(CP_UTF8, 0, wide, -1, NULL, 0, NULL, NULL);
    if (count == 0) {
        return NULL;
    }
    char *bytes = (char *)malloc((size_t)count);
    if (bytes && WideCharToMultiByte(CP_UTF8, 0, wide, -1, bytes, count, NULL, NULL) == 0) {
        free(bytes);
        return NULL;
    }
    if (bytes) {
        *size = (size_t)count;
    }
    return bytes;
}

char *Platform_LegacyToUtf8(const char *text, size_t *size)
{
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, NULL, 0);
    if (length == 0) {
        return NULL;
    }
    wchar_t *wide = (wchar_t *)malloc((size_t)length * sizeof *wide);
    if (!wide) {
        return NULL;
    }
    char *bytes = NULL;
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, length) != 0) {
        bytes = WideToUtf8(wide, size);
    }
    free(wide);
    return bytes;
}
