// SPDX-License-Identifier: Zlib
// What a user may choose of the rain: one record for every front end, and the
// reading of each choice from its text, which gives a value or says what the
// setting accepts. The C library only: each front end turns its own source
// (a command line, a page's address, the registry) into names and texts.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Characters a set may hold.
enum { RAIN_SET_MAX = 256 };

typedef enum RainCharset {
    RAIN_CHARSET_ASCII,     // '!' to '}'
    RAIN_CHARSET_KATAKANA,  // the half-width katakana U+FF66 to U+FF9D
    RAIN_CHARSET_DIGITS,    // 0 to 9
    RAIN_CHARSET_BINARY,    // 0 and 1
    RAIN_CHARSET_HEX,       // 0 to 9 and A to F
    RAIN_CHARSET_FILM       // mirrored half-width katakana, digits and a few symbols
} RainCharset;

// Glow at its most.
enum { RAIN_GLOW_MAX = 100 };

typedef struct RainSettings {
    unsigned char color[3];        // the fade's full colour, red, green, blue
    int speed;                     // ticks a second, 1..120
    int density;                   // per cent of launches that show, 1..100
    int size;                      // the characters' points, 6..96; 0 follows the display
    RainCharset charset;           // the set drawn when there is none of one's own
    uint32_t chars[RAIN_SET_MAX];  // a set of one's own, as code points, in its order
    int char_count;                // how many; 0 for none
    int seeded;                    // whether the rain starts from srand(seed)
    uint32_t seed;
    int glow;  // the halo's strength around each glyph, 0..100; 0 for none
} RainSettings;

// Points that size 0 stands for at a display scale of 1.
enum { RAIN_POINTS = 16 };

// The rain as it falls with nothing chosen, at `size` points (0: the
// display's scale).
void RainSettings_Default(RainSettings *settings, int size);

// How a setting's text was taken.
typedef enum RainSettingResult {
    RAIN_SETTING_SET,      // the value is in the record
    RAIN_SETTING_BAD,      // the text is no value of the setting; the record is as it was
    RAIN_SETTING_UNKNOWN,  // no setting has that name
} RainSettingResult;

// Sets `name` ("color", "speed" ...) from `value`. On RAIN_SETTING_BAD,
// `accepts` gets what the setting takes, as words that follow "use":
// "a whole number from 1 to 120 (ticks a second)".
RainSettingResult RainSettings_Set(RainSettings *settings, const char *name, const char *value,
                                   char *accepts, size_t accepts_size);

// The text of setting `name` as a command line gives it, into `out`: a
// colour by its name when it has one, else #rrggbb; size 0 as auto. 0 when
// the record holds none (no characters of one's own, no seed) or no setting
// has that name.
int RainSettings_Text(const RainSettings *settings, const char *name, char *out, size_t size);

// `value` as a line about it may quote it: cut short after about 40 bytes,
// and with control bytes as '?', so nothing in it steers a terminal.
void RainSettings_Quote(const char *value, char out[48]);

// What the option at argv[*at] did to the settings.
typedef enum RainOptionResult {
    RAIN_OPTION_TAKEN,  // a setting, now in the record; *at is past it
    RAIN_OPTION_OTHER,  // not one of the settings: the caller's to read
    RAIN_OPTION_BAD,    // a setting without its value, or with a bad one: `line` says which
} RainOptionResult;

// Reads one setting from a command line, as "--name value" or "--name=value".
// On RAIN_OPTION_BAD `line` gets one line for the user (no line break) that
// names the option and what it accepts.
RainOptionResult RainSettings_ReadOption(RainSettings *settings, int argc, char *const *argv,
                                         int *at, char *line, size_t line_size);

// Takes every setting out of a command line, leaving its other arguments in
// order (argv[0] among them) in argv and their count in `*argc`: what is left
// is the program's own to read. RAIN_OPTION_BAD with its line at the first
// setting it cannot take, else RAIN_OPTION_TAKEN.
RainOptionResult RainSettings_TakeOptions(RainSettings *settings, int *argc, char **argv,
                                          char *line, size_t line_size);

// The settings as a command line's help shows them: a line each, with what
// each takes and its default.
const char *RainSettings_Help(void);

// The characters the rain draws, in their order, into `set`: one's own when
// there are any, else the character set's. Returns how many.
int RainSettings_Glyphs(const RainSettings *settings, uint32_t set[RAIN_SET_MAX]);
// How many of those, from the first, are drawn mirrored left to right.
int RainSettings_Mirrored(const RainSettings *settings);

// The points `settings` asks for on a display of `scale` (1 for an unscaled
// one): its size, or for size 0 16 points times the scale, rounded, within
// what a size may be.
int RainSettings_Points(const RainSettings *settings, float scale);

// Decodes one UTF-8 character of `text` into `*code`; returns its length in
// bytes, or 0 for a byte sequence that is not one (or the end of the text).
int RainUtf8_Decode(const char *text, uint32_t *code);
// Writes `code` as UTF-8 and a terminator into `out` (at least 5 bytes).
void RainUtf8_Encode(uint32_t code, char out[5]);
