// SPDX-License-Identifier: Zlib
// The saver's settings as registry values: what each value is called, how it
// is kept, and the reading and writing of one. Free of windows.h: the unit
// tests give it values as the registry would.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "rain/settings.h"

// How the registry holds a value.
enum SaverValueType {
    SAVER_VALUE_TEXT,    // REG_SZ
    SAVER_VALUE_NUMBER,  // REG_DWORD
    SAVER_VALUE_OTHER    // any other type, or a number of another length
};

typedef struct SaverValue {
    const char *name;  // the setting's and the value's
    SaverValueType type;
} SaverValue;

// color, charset and chars as text, as on a command line; speed, density,
// size and glow as numbers, size 0 meaning auto. The seed is not kept.
enum { SAVER_VALUES = 7 };
extern const SaverValue SAVER_VALUE[SAVER_VALUES];

// Takes value `index` as the registry holds it, of `type`, into `settings`:
// `text` (UTF-8) for text, `number` for a number. 1 when taken; else 0, the
// record as it was, and one line for the log in `line`: a wrong type, a value
// out of range or unreadable, characters that no embedded face has.
int SaverValue_Take(RainSettings *settings, int index, SaverValueType type, const char *text,
                    uint32_t number, char *line, size_t line_size);

// What value `index` of `settings` is stored as: its text (of its type's) or
// its number. 0 when there is nothing to store (no characters of one's own),
// so that the value is removed.
int SaverValue_Give(const RainSettings *settings, int index, char *text, size_t text_size,
                    uint32_t *number);
