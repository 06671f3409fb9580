// SPDX-License-Identifier: Zlib
// Feeds arbitrary bytes to the title conversion under the locale the process
// runs in. Whatever comes in, the title stays a NUL-terminated UTF-8 string
// inside its 512 bytes (the sanitizers watch every write), and where the
// locale's codeset says what the result must be, it is that.
//
//   FUZZ_CODESET  the codeset the locale must have (the run is worthless
//                 under another): ANSI_X3.4-1968, UTF-8 or ISO-8859-1
#include <langinfo.h>
#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "app/app.h"

namespace {

const char kFallback[] = "TuqWin";
std::string codeset;

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(const unsigned char *s, size_t n)
{
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        size_t extra;
        unsigned long cp;
        if (c < 0x80) {
            i++;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07u;
        } else {
            return false;
        }
        if (n - i <= extra) {
            return false;
        }
        for (size_t k = 1; k <= extra; k++) {
            if ((s[i + k] & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (s[i + k] & 0x3Fu);
        }
        const unsigned long least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// The title the conversion must give for `text` in this codeset, or the
// fallback when it must fail or not fit.
std::string Expected(const std::string &text)
{
    std::string out;
    for (char byte : text) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (codeset == "ISO-8859-1") {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (codeset == "UTF-8") {
            out += static_cast<char>(c);
        } else {
            return kFallback;  // ASCII has no such byte
        }
    }
    if (codeset == "UTF-8" &&
        !IsUtf8(reinterpret_cast<const unsigned char *>(out.data()), out.size())) {
        return kFallback;
    }
    return out.size() + 1 <= APP_TITLE_SIZE ? out : kFallback;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    locale_t loc = newlocale(LC_CTYPE_MASK, "", (locale_t)0);
    codeset = loc ? nl_langinfo_l(CODESET, loc) : "(no locale)";
    if (loc) {
        freelocale(loc);
    }
    const char *wanted = getenv("FUZZ_CODESET");
    if (!wanted || codeset != wanted) {
        fprintf(stderr, "the locale's codeset is %s, not %s\n", codeset.c_str(),
                wanted ? wanted : "(FUZZ_CODESET unset)");
        abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The title text is a C string: it ends at the first NUL.
    const std::string text(reinterpret_cast<const char *>(data), strnlen((const char *)data, size));
    char *title = static_cast<char *>(malloc(APP_TITLE_SIZE));
    memset(title, 0, APP_TITLE_SIZE);
    memcpy(title, kFallback, sizeof kFallback);

    App_ConvertTitle(title, text.c_str());

    const void *end = memchr(title, 0, APP_TITLE_SIZE);
    if (!end) {
        fprintf(stderr, "the title has no terminator\n");
        abort();
    }
    const size_t length = static_cast<size_t>(static_cast<const char *>(end) - title);
    if (!IsUtf8(reinterpret_cast<const unsigned char *>(title), length)) {
        fprintf(stderr, "the title is not UTF-8\n");
        abort();
    }
    if (std::string(title, length) != Expected(text)) {
        fprintf(stderr, "under %s the title is \"%.*s\", not the expected form of the input\n",
                codeset.c_str(), static_cast<int>(length), title);
        abort();
    }
    free(title);
    return 0;
}
