// SPDX-License-Identifier: Zlib
// What the terminal front end needs of the operating system: the terminal's
// modes, its size, writes, keys, signals and the time. One file a platform
// (src/term/<platform>/terminal.cpp), chosen by the build, beside the entry
// point there that hands Term_Main its arguments in UTF-8.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef struct TermPlatform TermPlatform;

// What happened while waiting, as bits.
enum {
    TERM_EVENT_QUIT = 1,     // a quit key, or a signal that ends the program
    TERM_EVENT_RESIZE = 2,   // the terminal's size changed
    TERM_EVENT_SUSPEND = 4,  // the user asked to suspend (Ctrl-Z)
    TERM_EVENT_REDRAW = 8,   // the program was continued: the screen may be lost
};

// Whether standard output is a terminal.
int TermPlatform_IsTerminal(void);
// Takes the terminal's keys one at a time, unechoed, and catches the signals
// that end, suspend or resize; none, after one line on standard error, when
// that fails.
TermPlatform *TermPlatform_Create(void);
// Gives the terminal its modes back and, when a signal ended the program,
// ends it as that signal would have. Accepts none.
void TermPlatform_Destroy(TermPlatform *platform);
// The terminal's size in cells; 0 when it cannot be had.
int TermPlatform_Size(TermPlatform *platform, int *cols, int *rows);
// Writes all of `bytes` to the terminal, in one write when it takes them.
int TermPlatform_Write(TermPlatform *platform, const char *bytes, size_t length);
// Waits up to `ms` milliseconds (or until an event, for ms < 0) and returns
// the events that came.
int TermPlatform_Wait(TermPlatform *platform, int ms);
// Stops the program with the terminal's modes given back, until continued.
void TermPlatform_Suspend(TermPlatform *platform);
// A monotonic counter and its steps a second.
uint64_t TermPlatform_Counter(void);
uint64_t TermPlatform_Frequency(void);
// How many terminal columns a character takes: 1, 2 (wide), 0 (combining or
// no width) or -1 (a control or unassigned).
int TermPlatform_CharWidth(uint32_t code);
