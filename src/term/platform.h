// SPDX-License-Identifier: Zlib
// What the terminal front end needs of the operating system: the terminal's
// modes, its size, writes that never wait, keys, the mouse, signals and the
// time. One file a platform
// (src/term/<platform>/terminal.cpp), chosen by the build, beside the entry
// point there that hands Term_Main its arguments in UTF-8.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef struct TermPlatform TermPlatform;

// What happened while waiting, as bits.
enum {
    TERM_EVENT_QUIT = 1,        // a quit key, or a signal that ends the program
    TERM_EVENT_RESIZE = 2,      // the terminal's size changed
    TERM_EVENT_SUSPEND = 4,     // the user asked to suspend (Ctrl-Z)
    TERM_EVENT_REDRAW = 8,      // the program was continued: the screen may be lost
    TERM_EVENT_INPUT = 16,      // any key, mouse button, wheel or mouse move
    TERM_EVENT_PAUSE = 32,      // space or p
    TERM_EVENT_WRITABLE = 64,   // the terminal takes more bytes
    TERM_EVENT_ANSWERED = 128,  // the terminal answered TERM_ASK
};

// Whether standard output is a terminal.
int TermPlatform_IsTerminal(void);
// Whether the console is known to show 24-bit colour whatever the
// environment says (a Windows console that reads escape sequences).
int TermPlatform_ShowsTrueColor(void);
// Takes the terminal's keys one at a time, unechoed, and catches the signals
// that end, suspend or resize; none, after one line on standard error, when
// that fails.
TermPlatform *TermPlatform_Create(void);
// Gives the terminal its modes back and, when a signal ended the program,
// ends it as that signal would have. Accepts none.
void TermPlatform_Destroy(TermPlatform *platform);
// The terminal's size in cells; 0 when it cannot be had.
int TermPlatform_Size(TermPlatform *platform, int *cols, int *rows);
// Writes all of `bytes` to the terminal, in one write when it takes them,
// waiting for it as long as it takes.
int TermPlatform_Write(TermPlatform *platform, const char *bytes, size_t length);
// Writes what the terminal takes of `bytes` without waiting: the count
// taken, -1 when the write failed.
long TermPlatform_WriteSome(TermPlatform *platform, const char *bytes, size_t length);
// TERM_ASK when the terminal's answers can be read, else "".
const char *TermPlatform_Ask(TermPlatform *platform);
// The answers to TERM_ASK read so far.
long TermPlatform_Answers(TermPlatform *platform);
// Turns the report of mouse buttons, wheel and motion on or off.
int TermPlatform_Mouse(TermPlatform *platform, int on);
// Waits up to `ms` milliseconds (or until an event, for ms < 0), and while
// `writing` until the terminal takes more bytes, and returns the events that
// came.
int TermPlatform_Wait(TermPlatform *platform, int ms, int writing);
// Before the terminal is given back: waits, a moment at most, until `answers`
// answers have come, and with `quiet` until no input has come for a moment,
// and drops all the input that is left, so that none of it reaches whoever
// reads the terminal next.
void TermPlatform_DropInput(TermPlatform *platform, long answers, int quiet);
// Stops the program with the terminal's modes given back, until continued.
void TermPlatform_Suspend(TermPlatform *platform);
// A monotonic counter and its steps a second.
uint64_t TermPlatform_Counter(void);
uint64_t TermPlatform_Frequency(void);
// How many terminal columns a character takes: 1, 2 (wide), 0 (combining or
// no width) or -1 (a control or unassigned).
int TermPlatform_CharWidth(uint32_t code);
