// SPDX-License-Identifier: Zlib
// Starting with the desktop session, the freedesktop way: an entry in the
// user's autostart folder whose Exec line runs the program with the settings
// it was given.
#pragma once

#include <stddef.h>

// `arg` as one argument of a desktop entry's Exec value, as the file holds
// it: in double quotes when it has a character the Exec rules reserve, with
// `"`, `` ` ``, `$` and `\` escaped inside them, `%` doubled, then the file's
// own escapes of a string. Writes at most `size` bytes with the terminator
// and gives the length the whole text needs, as snprintf does.
size_t Wallpaper_ExecArgument(const char *arg, char *out, size_t size);

// Where the entry goes: $XDG_CONFIG_HOME/autostart, else ~/.config/autostart,
// into `out`. 0 when neither is known.
int Wallpaper_AutostartPath(char *out, size_t size);

// Writes the entry, running `program` with the `count` arguments of `args`.
// 0 on success, else -1 after one line on standard error.
int Wallpaper_WriteAutostart(const char *program, int count, char *const *args);
// Removes it: 1 when there was one, 0 when not, -1 after one line on
// standard error when it could not.
int Wallpaper_RemoveAutostart(void);
