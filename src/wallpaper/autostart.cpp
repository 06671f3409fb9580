// SPDX-License-Identifier: Zlib
#include "wallpaper/autostart.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// What the Exec rules reserve: an argument with any of them is quoted.
static const char kReserved[] = " \t\n\"'\\><~|&;$*?#()`";

// Appends one byte, counting it whether or not it fits.
static void Put(char *out, size_t size, size_t *at, char c)
{
    // One byte is held back for the terminator, so at size 0 nothing is stored and `out` may be
    // NULL. The count goes on regardless, which is how a caller learns the length the whole text
    // needs.
    if (*at + 1 < size) {
        out[*at] = c;
    }
    (*at)++;
}

// The file's own escapes of a string, which a reader undoes before it reads
// the Exec value's quoting.
static void PutEscaped(char *out, size_t size, size_t *at, char c)
{
    // Each pair is the byte to look for and the letter that stands for it after a backslash.
    static const char kEscapes[][2] = {{'\\', '\\'}, {'\n', 'n'}, {'\t', 't'}, {'\r', 'r'}};
    for (const char *escape : kEscapes) {
        if (c == escape[0]) {
            Put(out, size, at, '\\');
            Put(out, size, at, escape[1]);
            return;
        }
    }
    Put(out, size, at, c);
}

// Two layers are written in one pass, the Exec quoting inside and the file's string escapes around
// it. Inside quotes `$` comes out as `\\$`, and a single backslash as four: its quoting backslash
// and itself, each doubled by PutEscaped.
size_t Wallpaper_ExecArgument(const char *arg, char *out, size_t size)
{
    size_t at = 0;
    // An empty argument needs the quotes too, or nothing of it would be left between the spaces.
    const int quoted = !*arg || strpbrk(arg, kReserved) != NULL;
    if (quoted) {
        Put(out, size, &at, '"');
    }
    for (const char *c = arg; *c; c++) {
        // A lone `%` would start a field code in an Exec value. This is the first of the two; the
        // PutEscaped below writes the second.
        if (*c == '%') {
            Put(out, size, &at, '%');
        } else if (quoted && strchr("\"`$\\", *c)) {
            PutEscaped(out, size, &at, '\\');
        }
        PutEscaped(out, size, &at, *c);
    }
    if (quoted) {
        Put(out, size, &at, '"');
    }
    if (size > 0) {
        // `at` leaves the terminator out. When the text was cut it lands in the last byte: 6 bytes
        // of text with size 4 leave 3 and the terminator at out[3].
        out[at < size ? at : size - 1] = '\0';
    }
    return at;
}

int Wallpaper_AutostartPath(char *out, size_t size)
{
    const char *config = getenv("XDG_CONFIG_HOME");
    int n;
    // A relative one is to be ignored.
    if (config && config[0] == '/') {
        n = snprintf(out, size, "%s/autostart/tevrin-wallpaper.desktop", config);
    } else {
        const char *home = getenv("HOME");
        if (!home || !*home) {
            return 0;
        }
        n = snprintf(out, size, "%s/.config/autostart/tevrin-wallpaper.desktop", home);
    }
    // A result equal to `size` is already cut, as the terminator had no room. A cut path would
    // name another file, so it counts as no path.
    return n > 0 && (size_t)n < size;
}

// Makes each folder of `path` up to its last slash.
static int MakeFolders(const char *path)
{
    char folder[4096];
    snprintf(folder, sizeof folder, "%s", path);
    // The search starts after the leading slash, so the root is never cut to an empty name. The
    // file's own name has no slash behind it and is not made: `/a/b/c.desktop` makes `/a` and
    // `/a/b`.
    for (char *slash = strchr(folder + 1, '/'); slash; slash = strchr(slash + 1, '/')) {
        *slash = '\0';
        // Most often the folder is there already, and that is no failure.
        if (mkdir(folder, 0700) != 0 && errno != EEXIST) {
            return -1;
        }
        *slash = '/';
    }
    return 0;
}

static void PutArgument(FILE *file, const char *arg)
{
    // The first pass only measures; the second fills a block of exactly that length and its
    // terminator.
    const size_t length = Wallpaper_ExecArgument(arg, NULL, 0);
    char *text = (char *)malloc(length + 1);
    if (text) {
        Wallpaper_ExecArgument(arg, text, length + 1);
        fputs(text, file);
        free(text);
    }
}

int Wallpaper_WriteAutostart(const char *program, int count, char *const *args)
{
    char path[4096], temporary[4200];
    if (!Wallpaper_AutostartPath(path, sizeof path)) {
        fprintf(stderr, "Could not write the autostart entry: neither XDG_CONFIG_HOME nor HOME "
                        "is set\n");
        return -1;
    }
    // The temporary file lies beside the entry, so that rename stays within one file system and
    // replaces it in one step. The process id keeps two writers apart.
    snprintf(temporary, sizeof temporary, "%s.%ld", path, (long)getpid());
    FILE *file = MakeFolders(path) == 0 ? fopen(temporary, "w") : NULL;
    if (!file) {
        fprintf(stderr, "Could not write %s: %s\n", path, strerror(errno));
        return -1;
    }
    fputs("[Desktop Entry]\n"
          "Type=Application\n"
          "Name=Tevrin wallpaper\n"
          "Comment=Digital rain as the desktop's background\n"
          "Icon=tevrin\n"
          "Exec=",
          file);
    PutArgument(file, program);
    for (int i = 0; i < count; i++) {
        fputc(' ', file);
        PutArgument(file, args[i]);
    }
    fputs("\nTerminal=false\n", file);
    // Written whole, then put in place: a session never reads half of one.
    const int written = ferror(file) == 0;
    // The order matters: fclose comes first, as it flushes what is still buffered and can fail in
    // doing so, and it must run whatever ferror said. Only a file that passed both is renamed.
    if (fclose(file) != 0 || !written || rename(temporary, path) != 0) {
        fprintf(stderr, "Could not write %s: %s\n", path, strerror(errno));
        // An entry that was there before is still whole, as only the rename would have replaced
        // it.
        unlink(temporary);
        return -1;
    }
    return 0;
}

int Wallpaper_RemoveAutostart(void)
{
    char path[4096];
    if (!Wallpaper_AutostartPath(path, sizeof path)) {
        return 0;
    }
    if (unlink(path) == 0) {
        return 1;
    }
    // A missing file or folder means there is nothing to remove, which callers tell apart from a
    // failure.
    if (errno == ENOENT) {
        return 0;
    }
    fprintf(stderr, "Could not remove %s: %s\n", path, strerror(errno));
    return -1;
}
