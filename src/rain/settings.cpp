// SPDX-License-Identifier: Zlib
#include "rain/settings.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Turns text into rain settings and back, and turns finished settings into what a field is built
// from. A table ties each name to its setter and to the wording shown for a refused value; setting
// by name, printing and reading the command line all look names up there. A setter stores nothing
// until the whole text has passed, so a refused value leaves the settings as they were. The
// settings need their defaults first, since options overwrite just their own fields. Afterwards
// the character set, the mirrored count and the point size are worked out from the stored fields
// without changing them.
enum { SPEED_MIN = 1, SPEED_MAX = 120, SIZE_MIN = 6, SIZE_MAX_POINTS = 96 };

// `size` is stored unchecked, and 0 stands for auto, which RainSettings_Points resolves later.
void RainSettings_Default(RainSettings *settings, int size)
{
    // Zeroing also means no glow, no seed and no characters of one's own; with the other two
    // colour bytes at 0, the 255 below gives pure green.
    memset(settings, 0, sizeof *settings);
    settings->color[1] = 255;
    settings->speed = 30;
    settings->density = 100;
    settings->size = size;
    settings->charset = RAIN_CHARSET_ASCII;
}

// Returns how many bytes the character takes, or 0 both at the end of the text and for malformed
// bytes, so a caller that must tell the two apart checks for the terminator first. `*code` is left
// alone when the bytes are malformed.
int RainUtf8_Decode(const char *text, uint32_t *code)
{
    // Unsigned, because plain char may be signed and bytes from 0x80 up would then compare as
    // negative.
    const unsigned char *s = (const unsigned char *)text;
    int length;
    uint32_t c, least;
    if (s[0] < 0x80) {
        *code = s[0];
        return s[0] ? 1 : 0;
    }
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII. `least` is
    // the smallest code that needs this many bytes: E0 80 80 decodes to 0, below 0x800, and is
    // refused further down.
    if (s[0] >= 0xC2 && s[0] <= 0xDF) {
        length = 2, c = s[0] & 0x1Fu, least = 0x80;
    } else if (s[0] >= 0xE0 && s[0] <= 0xEF) {
        length = 3, c = s[0] & 0x0Fu, least = 0x800;
    } else if (s[0] >= 0xF0 && s[0] <= 0xF4) {
        length = 4, c = s[0] & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    for (int i = 1; i < length; i++) {
        // The terminator fails this test too, so a character cut short by the end of the text is
        // refused without reading past it.
        if ((s[i] & 0xC0) != 0x80) {
            return 0;
        }
        // Each following byte adds six bits: EF BD A6 gives 0xF, then 0x3FD, then 0xFF66.
        c = c << 6 | (s[i] & 0x3Fu);
    }
    // Overlong forms, surrogates and what lies past Unicode are no characters.
    if (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        return 0;
    }
    *code = c;
    return length;
}

// Needs room for four bytes and the terminator. The code is not checked, so it should be one that
// RainUtf8_Decode would give; 0 comes out as an empty string. 0xA6 becomes C2 A6.
void RainUtf8_Encode(uint32_t code, char out[5])
{
    unsigned char *o = (unsigned char *)out;
    if (code < 0x80) {
        *o++ = (unsigned char)code;
    } else if (code < 0x800) {
        *o++ = (unsigned char)(0xC0 | code >> 6);
        *o++ = (unsigned char)(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *o++ = (unsigned char)(0xE0 | code >> 12);
        *o++ = (unsigned char)(0x80 | (code >> 6 & 0x3F));
        *o++ = (unsigned char)(0x80 | (code & 0x3F));
    } else {
        *o++ = (unsigned char)(0xF0 | code >> 18);
        *o++ = (unsigned char)(0x80 | (code >> 12 & 0x3F));
        *o++ = (unsigned char)(0x80 | (code >> 6 & 0x3F));
        *o++ = (unsigned char)(0x80 | (code & 0x3F));
    }
    *o = '\0';
}

// A whole number in plain decimal digits, nothing around it, within [low, high].
static int ReadWhole(const char *text, unsigned long long low, unsigned long long high,
                     unsigned long long *value)
{
    // strtoull alone would accept leading spaces and a sign, so the digits are counted first. Ten
    // are enough for 4294967295, the largest limit in use, and cannot overflow the 64-bit value;
    // leading zeros count towards the ten.
    const size_t digits = strspn(text, "0123456789");
    if (digits == 0 || digits > 10 || text[digits] != '\0') {
        return 0;
    }
    // strtoull reports overflow through errno but does not clear it on success, so an older error
    // would look like a failure here.
    errno = 0;
    *value = strtoull(text, NULL, 10);
    return errno == 0 && *value >= low && *value <= high;
}

// Searched both ways: by name when a colour is set, by bytes when it is printed, so #ffb000 reads
// back as "amber".
static const struct {
    const char *name;
    unsigned char rgb[3];
} kColours[] = {
    {"green", {0x00, 0xff, 0x00}},  {"amber", {0xff, 0xb0, 0x00}}, {"red", {0xff, 0x00, 0x00}},
    {"blue", {0x00, 0x00, 0xff}},   {"cyan", {0x00, 0xff, 0xff}},  {"magenta", {0xff, 0x00, 0xff}},
    {"yellow", {0xff, 0xff, 0x00}}, {"white", {0xff, 0xff, 0xff}},
};

// The position of a name is its RainCharset value: SetCharset casts the index and
// RainSettings_Text indexes with it, so the order must follow that enum.
static const char *const kCharsets[] = {"ascii", "katakana", "digits", "binary", "hex", "film"};

// The value of one hex digit in either case, or -1, which SetColor tests before combining two of
// them.
static int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Tries the names first, in exact lower case, then '#' with exactly six hex digits.
static int SetColor(RainSettings *settings, const char *text)
{
    for (size_t i = 0; i < sizeof kColours / sizeof kColours[0]; i++) {
        if (strcmp(text, kColours[i].name) == 0) {
            memcpy(settings->color, kColours[i].rgb, 3);
            return 1;
        }
    }
    if (text[0] != '#' || strlen(text) != 7) {
        return 0;
    }
    // Collected apart from the settings, so that a bad digit in the last pair does not leave the
    // first two already changed.
    unsigned char rgb[3];
    for (int i = 0; i < 3; i++) {
        // The length check above keeps both indexes inside the text, the last being 6. For
        // "#ffb000" the pairs give 255, 11 * 16 + 0 = 176, and 0.
        const int high = HexDigit(text[1 + 2 * i]), low = HexDigit(text[2 + 2 * i]);
        if (high < 0 || low < 0) {
            return 0;
        }
        rgb[i] = (unsigned char)(high * 16 + low);
    }
    memcpy(settings->color, rgb, 3);
    return 1;
}

static int SetSpeed(RainSettings *settings, const char *text)
{
    unsigned long long value;
    if (!ReadWhole(text, SPEED_MIN, SPEED_MAX, &value)) {
        return 0;
    }
    settings->speed = (int)value;
    return 1;
}

static int SetDensity(RainSettings *settings, const char *text)
{
    unsigned long long value;
    if (!ReadWhole(text, 1, 100, &value)) {
        return 0;
    }
    settings->density = (int)value;
    return 1;
}

// Auto is kept as 0, which no number can collide with because the smallest accepted is 6.
static int SetSize(RainSettings *settings, const char *text)
{
    unsigned long long value;
    if (strcmp(text, "auto") == 0) {
        settings->size = 0;
        return 1;
    }
    if (!ReadWhole(text, SIZE_MIN, SIZE_MAX_POINTS, &value)) {
        return 0;
    }
    settings->size = (int)value;
    return 1;
}

// Leaves any characters of one's own in place, and those win over the charset whichever was set
// last.
static int SetCharset(RainSettings *settings, const char *text)
{
    for (size_t i = 0; i < sizeof kCharsets / sizeof kCharsets[0]; i++) {
        if (strcmp(text, kCharsets[i]) == 0) {
            settings->charset = (RainCharset)i;
            return 1;
        }
    }
    return 0;
}

// Refuses the whole text if it is empty, malformed, repeats a character or has more than
// RAIN_SET_MAX of them. The order given is the order kept, and a new set replaces the former one
// entirely.
static int SetChars(RainSettings *settings, const char *text)
{
    uint32_t set[RAIN_SET_MAX];
    int count = 0;
    while (*text) {
        uint32_t code;
        const int length = RainUtf8_Decode(text, &code);
        // The count is tested before storing, so a full set is accepted when the text ends there
        // and refused when one more character follows.
        if (length == 0 || count == RAIN_SET_MAX) {
            return 0;
        }
        for (int i = 0; i < count; i++) {
            if (set[i] == code) {
                return 0;
            }
        }
        set[count++] = code;
        text += length;
    }
    if (count == 0) {
        return 0;
    }
    memcpy(settings->chars, set, (size_t)count * sizeof set[0]);
    settings->char_count = count;
    return 1;
}

// 0 is a valid seed, so `seeded` records separately that one was given; Rain_CreateWith calls
// srand only then.
static int SetSeed(RainSettings *settings, const char *text)
{
    unsigned long long value;
    if (!ReadWhole(text, 0, 4294967295u, &value)) {
        return 0;
    }
    settings->seed = (uint32_t)value;
    settings->seeded = 1;
    return 1;
}

static int SetGlow(RainSettings *settings, const char *text)
{
    unsigned long long value;
    if (!ReadWhole(text, 0, RAIN_GLOW_MAX, &value)) {
        return 0;
    }
    settings->glow = (int)value;
    return 1;
}

// The wording in `accepts` repeats the limits as plain text, so a changed limit has to be changed
// here and in RainSettings_Help as well. A new row also needs its own branch in RainSettings_Text,
// whose last branch prints the seed for any setter it does not recognise.
static const struct {
    const char *name;
    int (*set)(RainSettings *, const char *);
    const char *accepts;
} kSettings[] = {
    {"color", SetColor, "green, amber, red, blue, cyan, magenta, yellow, white or #rrggbb"},
    {"speed", SetSpeed, "a whole number from 1 to 120 (ticks a second)"},
    {"density", SetDensity, "a whole number from 1 to 100 (per cent)"},
    {"size", SetSize, "a whole number from 6 to 96 (points), or auto"},
    {"charset", SetCharset, "ascii, katakana, digits, binary, hex or film"},
    {"chars", SetChars, "1 to 256 different characters, in UTF-8"},
    {"seed", SetSeed, "a whole number from 0 to 4294967295"},
    {"glow", SetGlow, "a whole number from 0 to 100"},
};
enum { SETTINGS = sizeof kSettings / sizeof kSettings[0] };

// Takes a length because in "speed=20" the name ends at the '=' and not at a terminator. Comparing
// lengths first keeps "char" from matching "chars" or "charset".
static int FindSetting(const char *name, size_t length)
{
    for (int i = 0; i < SETTINGS; i++) {
        if (strlen(kSettings[i].name) == length && strncmp(name, kSettings[i].name, length) == 0) {
            return i;
        }
    }
    return -1;
}

// `accepts` is written only for a bad value; for an unknown name it keeps whatever it held.
RainSettingResult RainSettings_Set(RainSettings *settings, const char *name, const char *value,
                                   char *accepts, size_t accepts_size)
{
    const int i = FindSetting(name, strlen(name));
    if (i < 0) {
        return RAIN_SETTING_UNKNOWN;
    }
    if (kSettings[i].set(settings, value)) {
        return RAIN_SETTING_SET;
    }
    snprintf(accepts, accepts_size, "%s", kSettings[i].accepts);
    return RAIN_SETTING_BAD;
}

// Writes a value in a form its setter reads back, provided `out` is large enough. Returns 0 for an
// unknown name or no room at all, and also when there are no characters of one's own or no seed
// was given, though `out` is then still written.
int RainSettings_Text(const RainSettings *settings, const char *name, char *out, size_t size)
{
    const int i = FindSetting(name, strlen(name));
    if (i < 0 || size == 0) {
        return 0;
    }
    // The setter identifies the setting, so the branches do not depend on the order of the table's
    // rows.
    int (*const set)(RainSettings *, const char *) = kSettings[i].set;
    if (set == SetColor) {
        for (size_t c = 0; c < sizeof kColours / sizeof kColours[0]; c++) {
            if (memcmp(settings->color, kColours[c].rgb, 3) == 0) {
                snprintf(out, size, "%s", kColours[c].name);
                return 1;
            }
        }
        snprintf(out, size, "#%02x%02x%02x", settings->color[0], settings->color[1],
                 settings->color[2]);
    } else if (set == SetSpeed) {
        snprintf(out, size, "%d", settings->speed);
    } else if (set == SetDensity) {
        snprintf(out, size, "%d", settings->density);
    } else if (set == SetSize && settings->size == 0) {
        snprintf(out, size, "auto");
    } else if (set == SetSize) {
        snprintf(out, size, "%d", settings->size);
    } else if (set == SetCharset) {
        snprintf(out, size, "%s", kCharsets[settings->charset]);
    } else if (set == SetChars) {
        // Whole characters only: a text cut inside one would read as another.
        size_t used = 0;
        for (int c = 0; c < settings->char_count; c++) {
            char utf8[5];
            RainUtf8_Encode(settings->chars[c], utf8);
            const size_t length = strlen(utf8);
            // Leaves a byte for the terminator. With a size of 8 and three-byte characters, two
            // fit in 6 bytes and the third would reach 9, so it stops there.
            if (used + length >= size) {
                break;
            }
            memcpy(out + used, utf8, length);
            used += length;
        }
        out[used] = '\0';
        return settings->char_count > 0;
    } else if (set == SetGlow) {
        snprintf(out, size, "%d", settings->glow);
    } else {
        snprintf(out, size, "%u", (unsigned)settings->seed);
        return settings->seeded;
    }
    return 1;
}

// Makes a value fit to print inside a one-line message: control bytes become '?', and a long value
// is cut and ends in "...". Exactly 40 plain characters pass whole; with 41, the first 40 are
// kept.
void RainSettings_Quote(const char *value, char out[48])
{
    size_t n = 0;
    for (const unsigned char *s = (const unsigned char *)value; *s; s++) {
        // Cut before a character's first byte, or wherever bytes that are
        // no UTF-8 run on.
        if (n >= 40 && ((*s & 0xC0) != 0x80 || n >= 44)) {
            // `n` is at most 44 here, so the three dots and their terminator just fit in 48.
            memcpy(out + n, "...", 4);
            return;
        }
        out[n++] = (char)(*s < 0x20 || *s == 0x7F ? '?' : *s);
    }
    out[n] = '\0';
}

// Reads one option at `*at`, as --name=value or --name value. `*at` moves past it only when it is
// taken, and `line` is written only when it is bad; an argument that names no setting is left to
// the caller.
RainOptionResult RainSettings_ReadOption(RainSettings *settings, int argc, char *const *argv,
                                         int *at, char *line, size_t line_size)
{
    const char *arg = argv[*at];
    if (strncmp(arg, "--", 2) != 0) {
        return RAIN_OPTION_OTHER;
    }
    const char *name = arg + 2;
    const char *equals = strchr(name, '=');
    const int i = FindSetting(name, equals ? (size_t)(equals - name) : strlen(name));
    if (i < 0) {
        return RAIN_OPTION_OTHER;
    }
    // "--speed=" gives an empty value, which is refused, and does not fall through to the next
    // argument.
    const char *value = equals ? equals + 1 : NULL;
    int next = *at + 1;
    if (!value) {
        if (next >= argc) {
            snprintf(line, line_size, "--%s needs a value: use %s", kSettings[i].name,
                     kSettings[i].accepts);
            return RAIN_OPTION_BAD;
        }
        // Taken as it is, even if it begins with "--": in "--speed --glow" the value of speed is
        // "--glow", which is refused.
        value = argv[next++];
    }
    if (!kSettings[i].set(settings, value)) {
        char quoted[48];
        // The message shows the shortened copy, while the setter was given the full value.
        RainSettings_Quote(value, quoted);
        snprintf(line, line_size, "Bad value \"%s\" for --%s: use %s", quoted, kSettings[i].name,
                 kSettings[i].accepts);
        return RAIN_OPTION_BAD;
    }
    *at = next;
    return RAIN_OPTION_TAKEN;
}

// Removes the options it takes from `argv` and keeps the rest in order, starting after the
// program's name. For prog --speed 20 file, what remains is prog file, with `*argc` 2. A bad
// option stops the reading at once: settings taken before it stay, and `*argc` is not updated.
RainOptionResult RainSettings_TakeOptions(RainSettings *settings, int *argc, char **argv,
                                          char *line, size_t line_size)
{
    int kept = 1;
    for (int at = 1; at < *argc;) {
        switch (RainSettings_ReadOption(settings, *argc, argv, &at, line, line_size)) {
        case RAIN_OPTION_TAKEN:
            break;
        case RAIN_OPTION_BAD:
            return RAIN_OPTION_BAD;
        case RAIN_OPTION_OTHER:
            // `kept` never passes `at`, so the move overwrites only entries already read. The step
            // forward has to happen here, because RainSettings_ReadOption leaves `at` alone for
            // such an argument and the loop would not end.
            argv[kept++] = argv[at++];
            break;
        }
    }
    *argc = kept;
    // Keeps the list ended by a null pointer, as argv is by convention, at its new and possibly
    // shorter length.
    argv[kept] = NULL;
    return RAIN_OPTION_TAKEN;
}

// The defaults in brackets are those of RainSettings_Default, written out by hand.
const char *RainSettings_Help(void)
{
    return "  --color NAME|#rrggbb  the fade's colour: green (the default), amber, red, blue,\n"
           "                        cyan, magenta, yellow, white, or any #rrggbb\n"
           "  --speed N             ticks a second, 1 to 120 (30)\n"
           "  --density N           the share of columns that show, 1 to 100 per cent (100)\n"
           "  --size N|auto         the characters' size, 6 to 96 points, or auto: 16 times\n"
           "                        the display's scale\n"
           "  --charset NAME        ascii (the default), katakana, digits, binary, hex, or\n"
           "                        film: mirrored katakana, digits and a few symbols\n"
           "  --chars TEXT          characters of one's own, 1 to 256, in place of the set\n"
           "  --seed N              start the rain from this number, 0 to 4294967295\n"
           "  --glow N              a halo around every character, 0 (none, the default)\n"
           "                        to 100\n";
}

// Fills `set` in drawing order and returns how many were written. Characters of one's own come
// before any charset.
int RainSettings_Glyphs(const RainSettings *settings, uint32_t set[RAIN_SET_MAX])
{
    if (settings->char_count > 0) {
        memcpy(set, settings->chars, (size_t)settings->char_count * sizeof set[0]);
        return settings->char_count;
    }
    static const char kHex[] = "0123456789ABCDEF";
    int n = 0;
    switch (settings->charset) {
    case RAIN_CHARSET_KATAKANA:
    case RAIN_CHARSET_FILM:
        // The katakana must come first, 56 of them, because RainSettings_Mirrored gives only a
        // count from the start of the set. Film adds 23 more, 79 in all.
        for (uint32_t c = 0xFF66; c <= 0xFF9D; c++) {
            set[n++] = c;
        }
        if (settings->charset == RAIN_CHARSET_FILM) {
            static const uint32_t kFilm[] = {'0', '1', '2', '3', '4',  '5', '6', '7',
                                             '8', '9', 'Z', ':', '.',  '"', '=', '*',
                                             '+', '-', '<', '>', 0xA6, '|', '_'};
            for (size_t i = 0; i < sizeof kFilm / sizeof kFilm[0]; i++) {
                set[n++] = kFilm[i];
            }
        }
        break;
    case RAIN_CHARSET_DIGITS:
    case RAIN_CHARSET_BINARY:
    case RAIN_CHARSET_HEX: {
        // All three sets are the beginning of the hex digits: the first 2, the first 10 or all 16.
        const int count = settings->charset == RAIN_CHARSET_DIGITS   ? 10
                          : settings->charset == RAIN_CHARSET_BINARY ? 2
                                                                     : 16;
        for (; n < count; n++) {
            set[n] = (unsigned char)kHex[n];
        }
        break;
    }
    case RAIN_CHARSET_ASCII:
    default:
        // These are 93 characters, from 33 to 125, matching RAIN_FIRST_GLYPH and RAIN_GLYPHS; a
        // charset value not listed above gets them too.
        for (uint32_t c = '!'; c <= '}'; c++) {
            set[n++] = c;
        }
        break;
    }
    return n;
}

int RainSettings_Mirrored(const RainSettings *settings)
{
    // The film set's katakana, which come first.
    return settings->char_count == 0 && settings->charset == RAIN_CHARSET_FILM ? 0xFF9D - 0xFF66 + 1
                                                                               : 0;
}

// A size the user chose is used as it is, whatever the scale.
int RainSettings_Points(const RainSettings *settings, float scale)
{
    if (settings->size > 0) {
        return settings->size;
    }
    // A scale that is zero, negative or not a number counts as 1. With 16 points as the base, 1.5
    // gives 24, while 0.25 gives 4 and is raised to 6, and 8 gives 128 and is lowered to 96.
    const int points = (int)lroundf((float)RAIN_POINTS * (scale > 0.0f ? scale : 1.0f));
    return points < SIZE_MIN ? SIZE_MIN : points > SIZE_MAX_POINTS ? SIZE_MAX_POINTS : points;
}
