// The legacy encoding of a Linux system is the codeset of the user's locale.
// It is looked up without touching the process's own locale.
#include "platform/platform.h"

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

char *Platform_LegacyToUtf8(const char *text, size_t *size)
{
    locale_t loc = OpenUserLocale();
    if (!loc) {
        return NULL;
    }
    iconv_t cd = iconv_open("UTF-8", nl_langinfo_l(CODESET, loc));
    freelocale(loc);
    if (cd == (iconv_t)-1) {
        return NULL;
    }

    // No character of any codeset takes more than four bytes in UTF-8.
    size_t in_left = strlen(text);
    char *bytes = NULL;
    if (in_left < (SIZE_MAX - 1) / 4) {
        bytes = (char *)malloc(in_left * 4 + 1);
    }
    if (bytes) {
        char *in = (char *)text;
        char *out = bytes;
        size_t out_left = in_left * 4;
        if (iconv(cd, &in, &in_left, &out, &out_left) == (size_t)-1 ||
            iconv(cd, NULL, NULL, &out, &out_left) == (size_t)-1) {
            free(bytes);
            bytes = NULL;
        } else {
            *out = '\0';
            *size = (size_t)(out - bytes) + 1;
        }
    }
    iconv_close(cd);
    return bytes;
}
