// SPDX-License-Identifier: Zlib
// The terminal on Windows: the console told to read escape sequences and
// UTF-8 (Windows 10 1809 and later), its input read as key events, Ctrl-C
// and the console's closing caught by a handler that wakes the wait.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include "term/platform.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

// The console event that ends the program, or -1; set by the handler's thread.
static volatile LONG caught_event = -1;
// Wakes the wait when the handler caught one.
static HANDLE wake;
// Set once the console's modes are given back: the console's closing waits
// for it, as the process ends when the handler returns.
static HANDLE restored;

struct TermPlatform {
    HANDLE out;
    HANDLE keys;  // the console's input, or NULL when standard input is none
    DWORD saved_out_mode;
    DWORD saved_keys_mode;
    UINT saved_code_page;
    int modes_set;
    int handler_set;
    int cols;  // the size last told, to notice a change no event tells
    int rows;
};

static BOOL WINAPI OnConsoleEvent(DWORD event)
{
    InterlockedExchange(&caught_event, (LONG)event);
    SetEvent(wake);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        return TRUE;
    }
    // Closed, logged off or shut down: the process ends when this returns.
    WaitForSingleObject(restored, 4000);
    return TRUE;
}

int TermPlatform_IsTerminal(void)
{
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

int TermPlatform_ShowsTrueColor(void)
{
    // Windows Terminal says so; and a console that takes escape sequences
    // (which the program needs) shows 24-bit colour, though it sets neither
    // COLORTERM nor TERM.
    const char *session = getenv("WT_SESSION");
    if (session && session[0]) {
        return 1;
    }
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    if (!GetConsoleMode(out, &mode)) {
        return 0;
    }
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) {
        return 1;
    }
    const int takes = SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    SetConsoleMode(out, mode);
    return takes;
}

static void ReportError(const char *what)
{
    fprintf(stderr, "tevrin-term: %s: error %lu\n", what, GetLastError());
}

// Keys one at a time, unechoed, with resizes among them, and with the mouse
// (quick edit off, which would take it); Ctrl-C still goes to the handler.
static int SetKeysMode(TermPlatform *platform, int mouse)
{
    const DWORD mode = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT |
                       (mouse ? ENABLE_MOUSE_INPUT | ENABLE_EXTENDED_FLAGS : 0);
    return !platform->keys || SetConsoleMode(platform->keys, mode);
}

TermPlatform *TermPlatform_Create(void)
{
    TermPlatform *platform = (TermPlatform *)calloc(1, sizeof *platform);
    if (!platform) {
        fprintf(stderr, "tevrin-term: out of memory\n");
        return NULL;
    }
    platform->out = GetStdHandle(STD_OUTPUT_HANDLE);
    platform->keys = GetStdHandle(STD_INPUT_HANDLE);
    if (!GetConsoleMode(platform->keys, &platform->saved_keys_mode)) {
        platform->keys = NULL;
    }
    wake = CreateEventW(NULL, FALSE, FALSE, NULL);
    restored = CreateEventW(NULL, TRUE, FALSE, NULL);
    if (!wake || !restored) {
        ReportError("no event to wait on");
        TermPlatform_Destroy(platform);
        return NULL;
    }
    if (!GetConsoleMode(platform->out, &platform->saved_out_mode)) {
        ReportError("the console's mode cannot be read");
        TermPlatform_Destroy(platform);
        return NULL;
    }
    platform->saved_code_page = GetConsoleOutputCP();
    platform->modes_set = 1;
    if (!SetConsoleMode(platform->out, platform->saved_out_mode | ENABLE_PROCESSED_OUTPUT |
                                           ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
        !SetConsoleOutputCP(CP_UTF8) || !SetKeysMode(platform, 0)) {
        ReportError("the console's modes cannot be set (Windows 10 1809 or later is needed)");
        TermPlatform_Destroy(platform);
        return NULL;
    }
    if (!SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
        ReportError("the console's events cannot be caught");
        TermPlatform_Destroy(platform);
        return NULL;
    }
    platform->handler_set = 1;
    return platform;
}

void TermPlatform_Destroy(TermPlatform *platform)
{
    if (!platform) {
        return;
    }
    if (platform->modes_set) {
        SetConsoleMode(platform->out, platform->saved_out_mode);
        SetConsoleOutputCP(platform->saved_code_page);
        if (platform->keys) {
            SetConsoleMode(platform->keys, platform->saved_keys_mode);
        }
    }
    const LONG event = InterlockedExchange(&caught_event, -1);
    if (platform->handler_set) {
        SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    }
    free(platform);
    if (restored) {
        SetEvent(restored);
    }
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        // Whoever started the program learns how it ended, as without the
        // handler.
        ExitProcess((UINT)STATUS_CONTROL_C_EXIT);
    }
}

int TermPlatform_Size(TermPlatform *platform, int *cols, int *rows)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(platform->out, &info)) {
        return 0;
    }
    // The window onto the buffer is what shows.
    *cols = platform->cols = info.srWindow.Right - info.srWindow.Left + 1;
    *rows = platform->rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    return 1;
}

int TermPlatform_Write(TermPlatform *platform, const char *bytes, size_t length)
{
    while (length > 0) {
        DWORD written = 0;
        const DWORD chunk = length > 0x10000000 ? 0x10000000 : (DWORD)length;
        if (!WriteFile(platform->out, bytes, chunk, &written, NULL)) {
            return 0;
        }
        bytes += written;
        length -= written;
    }
    return 1;
}

long TermPlatform_WriteSome(TermPlatform *platform, const char *bytes, size_t length)
{
    // The console has read a write by the time it returns.
    return TermPlatform_Write(platform, bytes, length) ? (long)length : -1;
}

const char *TermPlatform_Ask(TermPlatform *platform)
{
    // Nothing to ask: writes are read when they return.
    (void)platform;
    return "";
}

long TermPlatform_Answers(TermPlatform *platform)
{
    (void)platform;
    return 0;
}

int TermPlatform_Mouse(TermPlatform *platform, int on)
{
    if (!SetKeysMode(platform, on)) {
        ReportError("the console's mouse cannot be set");
        return 0;
    }
    return 1;
}

// The events waiting in the console's input: keys pressed (q, Q or Escape
// quit, space or p pause), the mouse, and resizes.
static int ReadKeys(TermPlatform *platform)
{
    int events = 0;
    DWORD count = 0;
    while (GetNumberOfConsoleInputEvents(platform->keys, &count) && count > 0) {
        INPUT_RECORD records[32];
        if (!ReadConsoleInputW(platform->keys, records, sizeof records / sizeof records[0],
                               &count)) {
            break;
        }
        for (DWORD i = 0; i < count; i++) {
            if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
                events |= TERM_EVENT_RESIZE;
            }
            if (records[i].EventType == MOUSE_EVENT) {
                events |= TERM_EVENT_INPUT;
            }
            if (records[i].EventType != KEY_EVENT || !records[i].Event.KeyEvent.bKeyDown) {
                continue;
            }
            const WCHAR key = records[i].Event.KeyEvent.uChar.UnicodeChar;
            events |= TERM_EVENT_INPUT;
            if (key == L'q' || key == L'Q' ||
                records[i].Event.KeyEvent.wVirtualKeyCode == VK_ESCAPE) {
                events |= TERM_EVENT_QUIT;
            }
            if (key == L' ' || key == L'p') {
                events |= TERM_EVENT_PAUSE;
            }
        }
    }
    return events;
}

int TermPlatform_Wait(TermPlatform *platform, int ms, int writing)
{
    // Writes never wait for the console: nothing to wait for.
    (void)writing;
    const HANDLE handles[2] = {wake, platform->keys};
    const DWORD ready = WaitForMultipleObjects(platform->keys ? 2 : 1, handles, FALSE,
                                               ms < 0 ? INFINITE : (DWORD)ms);
    int events = 0;
    if (ready == WAIT_OBJECT_0 + 1) {
        events |= ReadKeys(platform);
    }
    if (caught_event >= 0) {
        events |= TERM_EVENT_QUIT;
    }
    // A console window resized but not its buffer tells nothing: the size is
    // looked at once a wait.
    const int cols = platform->cols, rows = platform->rows;
    int now_cols = 0, now_rows = 0;
    if (TermPlatform_Size(platform, &now_cols, &now_rows) &&
        (now_cols != cols || now_rows != rows)) {
        events |= TERM_EVENT_RESIZE;
    }
    return events;
}

void TermPlatform_DropInput(TermPlatform *platform, long answers, int quiet)
{
    (void)answers;
    (void)quiet;
    if (platform->keys) {
        FlushConsoleInputBuffer(platform->keys);
    }
}

void TermPlatform_Suspend(TermPlatform *platform)
{
    // A console has no job control: nothing asks for this.
    (void)platform;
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

// Ranges of code points, first and last, in order.
typedef struct WidthRange {
    uint32_t first;
    uint32_t last;
} WidthRange;

// Combining marks and characters of no width in the scripts a rain's
// characters come from.
static const WidthRange kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A},   {0x064B, 0x065F},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},
    {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x2064}, {0x20D0, 0x20FF},   {0x3099, 0x309A},
    {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};

// East Asian wide and full-width characters, and the emoji shown two wide.
static const WidthRange kWide[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x3098},   {0x309B, 0x33FF},
    {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},
    {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

static int InRanges(uint32_t code, const WidthRange *ranges, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        if (code >= ranges[i].first && code <= ranges[i].last) {
            return 1;
        }
    }
    return 0;
}

int TermPlatform_CharWidth(uint32_t code)
{
    // The console's own widths are not to be had before drawing: a table of
    // the ranges that matter.
    if (code == 0) {
        return 0;
    }
    if (code < 0x20 || (code >= 0x7F && code < 0xA0) || (code >= 0xD800 && code <= 0xDFFF) ||
        code > 0x10FFFF) {
        return -1;
    }
    if (InRanges(code, kZeroWidth, sizeof kZeroWidth / sizeof kZeroWidth[0])) {
        return 0;
    }
    return InRanges(code, kWide, sizeof kWide / sizeof kWide[0]) ? 2 : 1;
}
