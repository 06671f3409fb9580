// SPDX-License-Identifier: Zlib
// Stands in front of the font library's TTF_SizeText, so that tests can give
// the program a font that measures nothing, or fails to measure.
#include <SDL_ttf.h>
#include <dlfcn.h>

#include "fake_ttf.h"

enum Mode { REAL, FAKE_SIZE, FAKE_FAILURE };
static Mode mode = REAL;
static int fake_w, fake_h;

void FakeTextSize(int w, int h)
{
    mode = FAKE_SIZE;
    fake_w = w;
    fake_h = h;
}

void FakeTextSizeFailure(void)
{
    mode = FAKE_FAILURE;
}

void RealTextSize(void)
{
    mode = REAL;
}

extern "C" int TTF_SizeText(TTF_Font *font, const char *text, int *w, int *h)
{
    typedef int (*SizeText)(TTF_Font *, const char *, int *, int *);
    switch (mode) {
    case FAKE_SIZE:
        *w = fake_w;
        *h = fake_h;
        return 0;
    case FAKE_FAILURE:
        SDL_SetError("measuring failed");
        return -1;
    case REAL:
        break;
    }
    static SizeText real = (SizeText)dlsym(RTLD_NEXT, "TTF_SizeText");
    return real(font, text, w, h);
}
