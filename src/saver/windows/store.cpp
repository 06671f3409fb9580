// SPDX-License-Identifier: Zlib
#include "saver/windows/store.h"

#include <windows.h>

#include <SDL.h>
#include <stdlib.h>
#include <string.h>

#include "saver/windows/values.h"

// Text as the registry keeps it (UTF-16) and as the settings read it (UTF-8).
// A text that is no UTF-16 gives none.
static char *ToUtf8(const wchar_t *text, int length)
{
    const int size =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, NULL, 0, NULL, NULL);
    char *utf8 = (char *)malloc((size_t)size + 1);
    if (!utf8 || (size > 0 && WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, utf8,
                                                  size, NULL, NULL) != size)) {
        free(utf8);
        return NULL;
    }
    // The length given leaves out any terminator, so the conversion writes none and it is added
    // here.
    utf8[size] = '\0';
    return utf8;
}

// The length of -1 makes the size count the terminator, so the result is a complete string. Null
// for text that is not UTF-8 or when memory runs out; otherwise the caller frees it.
static wchar_t *ToUtf16(const char *text)
{
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, NULL, 0);
    wchar_t *wide = size > 0 ? (wchar_t *)malloc((size_t)size * sizeof(wchar_t)) : NULL;
    if (wide && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, size) != size) {
        free(wide);
        return NULL;
    }
    return wide;
}

// The table's names must fit 15 characters and a terminator; "density", the longest, has 7.
static void ValueName(int index, wchar_t name[16])
{
    MultiByteToWideChar(CP_UTF8, 0, SAVER_VALUE[index].name, -1, name, 16);
}

// Reads one value into `settings`, or leaves its default with a line.
static void LoadValue(HKEY key, int index, RainSettings *settings)
{
    wchar_t name[16];
    ValueName(index, name);
    DWORD type = 0, bytes = 0;
    // Without a buffer this asks only for the type and the size in bytes.
    LONG result = RegQueryValueExW(key, name, NULL, &type, NULL, &bytes);
    if (result == ERROR_FILE_NOT_FOUND) {
        return;
    }
    // Room for a terminator the registry may not have kept.
    BYTE *data =
        result == ERROR_SUCCESS ? (BYTE *)calloc((size_t)bytes + sizeof(wchar_t), 1) : NULL;
    if (data) {
        // The value may have changed since it was measured. One that grew fails with
        // ERROR_MORE_DATA and keeps its default; otherwise type and bytes are set again to match
        // what was read.
        result = RegQueryValueExW(key, name, NULL, &type, data, &bytes);
    }
    if (!data || result != ERROR_SUCCESS) {
        SDL_Log("Stored %s ignored for its default: it could not be read (error %ld)\n",
                SAVER_VALUE[index].name, (long)result);
        free(data);
        return;
    }
    // A REG_DWORD that is not 4 bytes long counts as OTHER, like any other registry type. No entry
    // of SAVER_VALUE has that type, so SaverValue_Take refuses it.
    const SaverValueType kind = type == REG_SZ                    ? SAVER_VALUE_TEXT
                                : type == REG_DWORD && bytes == 4 ? SAVER_VALUE_NUMBER
                                                                  : SAVER_VALUE_OTHER;
    char *text = NULL;
    DWORD number = 0;
    if (kind == SAVER_VALUE_TEXT) {
        const wchar_t *wide = (const wchar_t *)data;
        int length = (int)(bytes / sizeof(wchar_t));
        // Strips every terminator that was stored, be it none, one or several: "red" kept in 8
        // bytes is 4 units, and 3 remain.
        while (length > 0 && wide[length - 1] == L'\0') {
            length--;
        }
        text = ToUtf8(wide, length);
        if (!text) {
            SDL_Log("Stored %s ignored for its default: it is no Unicode text\n",
                    SAVER_VALUE[index].name);
            free(data);
            return;
        }
    } else if (kind == SAVER_VALUE_NUMBER) {
        memcpy(&number, data, sizeof number);
    }
    char line[512];
    if (!SaverValue_Take(settings, index, kind, text ? text : "", number, line, sizeof line)) {
        SDL_Log("%s\n", line);
    }
    free(text);
    free(data);
}

void SaverStore_Load(RainSettings *settings)
{
    // Defaults come first, so each value that is absent or refused needs no further handling.
    RainSettings_Default(settings, 0);
    HKEY key;
    // No key: nothing was ever stored, and every default stands.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SAVER_STORE_KEY, 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
        return;
    }
    for (int i = 0; i < SAVER_VALUES; i++) {
        LoadValue(key, i, settings);
    }
    RegCloseKey(key);
}

static LONG SaveValue(HKEY key, int index, const RainSettings *settings)
{
    wchar_t name[16];
    ValueName(index, name);
    char text[RAIN_SET_MAX * 4 + 1];
    uint32_t number = 0;
    // Nothing to write means the value must go: left in place, an earlier one would come back at
    // the next load. One that was never there counts as success.
    if (!SaverValue_Give(settings, index, text, sizeof text, &number)) {
        const LONG result = RegDeleteValueW(key, name);
        return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
    }
    if (SAVER_VALUE[index].type == SAVER_VALUE_NUMBER) {
        const DWORD value = number;
        return RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE *)&value, sizeof value);
    }
    wchar_t *wide = ToUtf16(text);
    if (!wide) {
        return ERROR_INVALID_DATA;
    }
    // The size is in bytes and includes the terminator, as REG_SZ expects: "red" is written as 8
    // bytes.
    const LONG result = RegSetValueExW(key, name, 0, REG_SZ, (const BYTE *)wide,
                                       (DWORD)((wcslen(wide) + 1) * sizeof(wchar_t)));
    free(wide);
    return result;
}

int SaverStore_Save(const RainSettings *settings)
{
    HKEY key;
    // Opens the key or creates it on the first save. KEY_SET_VALUE is enough for writing values
    // and for deleting them.
    LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, SAVER_STORE_KEY, 0, NULL, 0, KEY_SET_VALUE,
                                  NULL, &key, NULL);
    if (result != ERROR_SUCCESS) {
        SDL_Log("Could not open HKEY_CURRENT_USER\\Software\\Tevrin\\Saver: error %ld\n",
                (long)result);
        return -1;
    }
    int status = 0;
    for (int i = 0; i < SAVER_VALUES; i++) {
        result = SaveValue(key, i, settings);
        // One failure does not stop the rest, so after -1 the store may hold new values beside old
        // ones.
        if (result != ERROR_SUCCESS) {
            SDL_Log("Could not store %s: error %ld\n", SAVER_VALUE[i].name, (long)result);
            status = -1;
        }
    }
    RegCloseKey(key);
    return status;
}
