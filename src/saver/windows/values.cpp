// SPDX-License-Identifier: Zlib
#include "saver/windows/values.h"

#include <stdio.h>
#include <string.h>

#include "rain/rain.h"

// Lists the stored settings with their types and carries one at a time between the store's form
// and RainSettings. SaverValue_Take checks the type, writes a number out as text and reads it into
// a copy, which replaces the settings only after the last check. SaverValue_Give goes the other
// way. Both use the index unchecked, so it must lie below SAVER_VALUES.
const SaverValue SAVER_VALUE[SAVER_VALUES] = {
    {"color", SAVER_VALUE_TEXT},  {"speed", SAVER_VALUE_NUMBER}, {"density", SAVER_VALUE_NUMBER},
    {"size", SAVER_VALUE_NUMBER}, {"charset", SAVER_VALUE_TEXT}, {"chars", SAVER_VALUE_TEXT},
    {"glow", SAVER_VALUE_NUMBER},
};

int SaverValue_Take(RainSettings *settings, int index, SaverValueType type, const char *text,
                    uint32_t number, char *line, size_t line_size)
{
    const SaverValue *value = &SAVER_VALUE[index];
    if (type != value->type) {
        snprintf(line, line_size, "Stored %s ignored for its default: it must be a %s", value->name,
                 value->type == SAVER_VALUE_TEXT ? "REG_SZ" : "REG_DWORD");
        return 0;
    }
    // A number goes through the same reading as the command line's text.
    char digits[16];
    if (type == SAVER_VALUE_NUMBER) {
        // A stored 0 becomes "auto", while 24 becomes "24".
        if (strcmp(value->name, "size") == 0 && number == 0) {
            snprintf(digits, sizeof digits, "auto");
        } else {
            // A 32-bit number has at most 10 digits, so 16 bytes always hold it.
            snprintf(digits, sizeof digits, "%lu", (unsigned long)number);
        }
        text = digits;
    }
    char quoted[48], accepts[200];
    RainSettings_Quote(text, quoted);
    RainSettings taken = *settings;
    if (RainSettings_Set(&taken, value->name, text, accepts, sizeof accepts) != RAIN_SETTING_SET) {
        snprintf(line, line_size, "Stored %s %s%s%s ignored for its default: use %s", value->name,
                 type == SAVER_VALUE_TEXT ? "\"" : "", quoted, type == SAVER_VALUE_TEXT ? "\"" : "",
                 accepts);
        return 0;
    }
    char faces[300];
    // Has to follow RainSettings_Set, since the faces are checked against the characters just read
    // into the copy.
    if (strcmp(value->name, "chars") == 0 &&
        !RainSettings_CheckFaces(&taken, faces, sizeof faces)) {
        // The line is the command line's: what follows its first colon is why.
        const char *why = strstr(faces, ": ");
        snprintf(line, line_size, "Stored %s \"%s\" ignored for its default: %s", value->name,
                 quoted, why ? why + 2 : faces);
        return 0;
    }
    *settings = taken;
    return 1;
}

int SaverValue_Give(const RainSettings *settings, int index, char *text, size_t text_size,
                    uint32_t *number)
{
    const char *name = SAVER_VALUE[index].name;
    if (SAVER_VALUE[index].type == SAVER_VALUE_TEXT) {
        // A result of 0 makes SaveValue delete the stored value.
        return RainSettings_Text(settings, name, text, text_size);
    }
    // size 0 is auto.
    *number = (uint32_t)(strcmp(name, "speed") == 0     ? settings->speed
                         : strcmp(name, "density") == 0 ? settings->density
                         : strcmp(name, "glow") == 0    ? settings->glow
                                                        : settings->size);
    return 1;
}
