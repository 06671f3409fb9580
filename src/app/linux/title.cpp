// SPDX-License-Identifier: Zlib
// The legacy encoding of a Linux system is the codeset of the user's locale.
// It is looked up without touching the process's own locale.
#include "app/platform.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static locale_t OpenUserLocale(void)
{
    locale_t loc = newlocale(LC_CTYPE_MASK, "", (locale_t)0);
    // An unknown locale leaves a process in "C", so read the text as that.
    return loc ? loc : newlocale(LC_CTYPE_MASK, "C", (locale_t)0);
}

// Converts `in_len` bytes of `in` with `cd` into a malloc'd buffer of
// `out_cap` bytes plus a NUL; none on any failure.
static char *Convert(iconv_t cd, const char *in, size_t in_len, size_t out_cap, size_t *out_len)
{
    char *bytes = (char *)malloc(out_cap + 1);
    if (!bytes) {
        return NULL;
    }
    char *src = (char *)in;
    char *out = bytes;
    size_t out_left = out_cap;
    if (iconv(cd, &src, &in_len, &out, &out_left) == (size_t)-1 ||
        iconv(cd, NULL, NULL, &out, &out_left) == (size_t)-1) {
        free(bytes);
        return NULL;
    }
    *out = '\0';
    *out_len = (size_t)(out - bytes);
    return bytes;
}

// Converts `in` from `from` to `to`, with room for `growth` output bytes per
// input byte.
static char *ConvertWith(const char *to, const char *from, const char *in, size_t in_len,
                         size_t growth, size_t *out_len)
{
    if (in_len >= (SIZE_MAX - 1) / growth) {
        return NULL;
    }
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) {
        return NULL;
    }
    char *out = Convert(cd, in, in_len, in_len * growth, out_len);
    iconv_close(cd);
    return out;
}

char *Platform_LegacyToUtf8(const char *text, size_t *size)
{
    locale_t loc = OpenUserLocale();
    if (!loc) {
        return NULL;
    }
    // By way of UTF-16, which holds nothing past U+10FFFF and no lone
    // surrogate: glibc reads such sequences from "UTF-8" and writes them
    // back out, and they are not UTF-8.
    size_t wide_len = 0;
    char *wide =
        ConvertWith("UTF-16LE", nl_langinfo_l(CODESET, loc), text, strlen(text), 4, &wide_len);
    freelocale(loc);
    if (!wide) {
        return NULL;
    }
    // Each 2-byte unit becomes at most 3 bytes, a surrogate pair 4.
    size_t utf8_len = 0;
    char *utf8 = ConvertWith("UTF-8", "UTF-16LE", wide, wide_len, 2, &utf8_len);
    free(wide);
    if (utf8) {
        *size = utf8_len + 1;
    }
    return utf8;
}
