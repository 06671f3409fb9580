// SPDX-License-Identifier: Zlib
// The terminal on Windows: the console with virtual-terminal processing and
// UTF-8 output (Windows 10 1809 and later), its input records for keys and
// size changes, and a handler for Ctrl-C and the console's closing.
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include "term/platform.h"

struct TermPlatform {
    HANDLE out;
    HANDLE in;
    DWORD out_mode;  // as they were, given back at the end
    DWORD in_mode;
    UINT code_page;
    int in_set;
    COORD size;  // the window's size when last asked
};

static volatile LONG ended;  // Ctrl-C, Ctrl-Break or the console closing

static BOOL WINAPI OnControl(DWORD event)
{
    (void)event;
    InterlockedExchange(&ended, 1);
    return TRUE;
}

int TermPlatform_IsTerminal(void)
{
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

TermPlatform *TermPlatform_Create(void)
{
    TermPlatform *platform = (TermPlatform *)calloc(1, sizeof *platform);
    if (!platform) {
        fprintf(stderr, "tevrin-term: out of memory\n");
        return NULL;
    }
    platform->out = GetStdHandle(STD_OUTPUT_HANDLE);
    platform->in = GetStdHandle(STD_INPUT_HANDLE);
    platform->code_page = GetConsoleOutputCP();
    if (!GetConsoleMode(platform->out, &platform->out_mode) ||
        !SetConsoleMode(platform->out, platform->out_mode | ENABLE_PROCESSED_OUTPUT |
                                           ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        fprintf(stderr, "tevrin-term: the console takes no escape sequences (error %lu)\n",
                GetLastError());
        free(platform);
        return NULL;
    }
    SetConsoleOutputCP(CP_UTF8);
    // Keys one at a time, unechoed, and size changes as records.
    if (GetConsoleMode(platform->in, &platform->in_mode)) {
        platform->in_set = SetConsoleMode(platform->in, ENABLE_WINDOW_INPUT) != 0;
    }
    SetConsoleCtrlHandler(OnControl, TRUE);
    return platform;
}

void TermPlatform_Destroy(TermPlatform *platform)
{
    if (!platform) {
        return;
    }
    SetConsoleCtrlHandler(OnControl, FALSE);
    if (platform->in_set) {
        SetConsoleMode(platform->in, platform->in_mode);
    }
    SetConsoleOutputCP(platform->code_page);
    SetConsoleMode(platform->out, platform->out_mode);
    free(platform);
}

int TermPlatform_Size(TermPlatform *platform, int *cols, int *rows)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(platform->out, &info)) {
        return 0;
    }
    *cols = info.srWindow.Right - info.srWindow.Left + 1;
    *rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    platform->size.X = (SHORT)*cols;
    platform->size.Y = (SHORT)*rows;
    return 1;
}

int TermPlatform_Write(TermPlatform *platform, const char *bytes, size_t length)
{
    while (length > 0) {
        DWORD written = 0;
        if (!WriteFile(platform->out, bytes, (DWORD)length, &written, NULL)) {
            return 0;
        }
        bytes += written;
        length -= written;
    }
    return 1;
}

// The events in the console's input records: quit keys and size changes.
static int ReadRecords(TermPlatform *platform)
{
    int events = 0;
    DWORD count = 0;
    while (GetNumberOfConsoleInputEvents(platform->in, &count) && count > 0) {
        INPUT_RECORD records[32];
        DWORD read = 0;
        if (!ReadConsoleInputW(platform->in, records, 32, &read)) {
            break;
        }
        for (DWORD i = 0; i < read; i++) {
            const INPUT_RECORD *record = &records[i];
            if (record->EventType == KEY_EVENT && record->Event.KeyEvent.bKeyDown) {
                const WCHAR c = record->Event.KeyEvent.uChar.UnicodeChar;
                if (c == L'q' || c == L'Q' || record->Event.KeyEvent.wVirtualKeyCode == VK_ESCAPE) {
                    events |= TERM_EVENT_QUIT;
                }
            } else if (record->EventType == WINDOW_BUFFER_SIZE_EVENT) {
                // The buffer's size changes with the window's only in some
                // consoles: the window's own size decides.
                const COORD before = platform->size;
                int cols, rows;
                if (TermPlatform_Size(platform, &cols, &rows) &&
                    (cols != before.X || rows != before.Y)) {
                    events |= TERM_EVENT_RESIZE;
                }
            }
        }
    }
    return events;
}

int TermPlatform_Wait(TermPlatform *platform, int ms)
{
    int events = 0;
    if (platform->in_set) {
        if (WaitForSingleObject(platform->in, ms < 0 ? INFINITE : (DWORD)ms) == WAIT_OBJECT_0) {
            events |= ReadRecords(platform);
        }
    } else {
        Sleep(ms < 0 ? 100 : (DWORD)ms);
    }
    // Windows Terminal resizes without a record: the window's size is asked.
    const COORD before = platform->size;
    int cols, rows;
    if (TermPlatform_Size(platform, &cols, &rows) && (cols != before.X || rows != before.Y)) {
        events |= TERM_EVENT_RESIZE;
    }
    if (InterlockedCompareExchange(&ended, 0, 0)) {
        events |= TERM_EVENT_QUIT;
    }
    return events;
}

void TermPlatform_Suspend(TermPlatform *platform)
{
    (void)platform;  // a console has no job control
}

uint64_t TermPlatform_Counter(void)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (uint64_t)now.QuadPart;
}

uint64_t TermPlatform_Frequency(void)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return (uint64_t)frequency.QuadPart;
}

int TermPlatform_CharWidth(uint32_t code)
{
    // Windows has no wcwidth: its character types tell wide and zero-width
    // ones apart, within the basic plane.
    if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code > 0xFFFF) {
        return code > 0xFFFF ? 2 : -1;
    }
    const WCHAR c = (WCHAR)code;
    WORD type3 = 0;
    if (!GetStringTypeW(CT_CTYPE3, &c, 1, &type3)) {
        return -1;
    }
    if (type3 & (C3_NONSPACING | C3_DIACRITIC | C3_VOWELMARK)) {
        return 0;
    }
    if (type3 & C3_HALFWIDTH) {
        return 1;
    }
    if (type3 & (C3_FULLWIDTH | C3_IDEOGRAPH | C3_HIRAGANA | C3_KATAKANA)) {
        return 2;
    }
    return 1;
}
