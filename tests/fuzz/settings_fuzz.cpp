// SPDX-License-Identifier: Zlib
// Feeds arbitrary command lines to the settings' reader: the input's bytes,
// split at NULs, are the arguments. Whatever comes in, every option is taken,
// refused with one printable line, or left to the caller; the reader always
// moves on; and the record holds only values the settings allow.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "rain/settings.h"

static void Check(bool ok)
{
    if (!ok) {
        abort();
    }
}

static void CheckRecord(const RainSettings &s)
{
    Check(s.speed >= 1 && s.speed <= 120);
    Check(s.density >= 1 && s.density <= 100);
    Check(s.size == 0 || (s.size >= 6 && s.size <= 96));
    Check(s.charset >= RAIN_CHARSET_ASCII && s.charset <= RAIN_CHARSET_HEX);
    Check(s.char_count >= 0 && s.char_count <= RAIN_SET_MAX);
    uint32_t set[RAIN_SET_MAX];
    const int n = RainSettings_Glyphs(&s, set);
    Check(n >= 1 && n <= RAIN_SET_MAX);
    for (int i = 0; i < n; i++) {
        Check(set[i] <= 0x10FFFF && (set[i] < 0xD800 || set[i] > 0xDFFF));
        for (int k = 0; k < i; k++) {
            Check(set[k] != set[i]);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> words(1, "tevrin");
    words.emplace_back();
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0) {
            words.emplace_back();
        } else {
            words.back() += (char)data[i];
        }
    }
    std::vector<char *> argv;
    for (std::string &word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    const int argc = (int)words.size();

    RainSettings s;
    RainSettings_Default(&s, 16);
    char line[512];
    for (int at = 1; at < argc;) {
        const int was = at;
        memset(line, 0x55, sizeof line);
        switch (RainSettings_ReadOption(&s, argc, argv.data(), &at, line, sizeof line)) {
        case RAIN_OPTION_TAKEN:
            Check(at > was && at <= argc);
            break;
        case RAIN_OPTION_BAD:
            Check(at == was);
            Check(memchr(line, '\0', sizeof line) != nullptr);
            for (const char *c = line; *c; c++) {
                Check((unsigned char)*c >= 0x20 && *c != 0x7F);
            }
            at++;
            break;
        case RAIN_OPTION_OTHER:
            Check(at == was);
            at++;
            break;
        }
        CheckRecord(s);
    }
    return 0;
}
