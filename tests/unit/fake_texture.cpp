// SPDX-License-Identifier: Zlib
// Stands in front of SDL_CreateTexture for the program's own calls, so that
// tests can take away render targets.
#include <SDL.h>
#include <dlfcn.h>

#include "fake_texture.h"

static bool no_targets = false;

void FakeNoTargets(void)
{
    no_targets = true;
}

void RealTargets(void)
{
    no_targets = false;
}

extern "C" SDL_Texture *SDL_CreateTexture(SDL_Renderer *renderer, Uint32 format, int access, int w,
                                          int h)
{
    typedef SDL_Texture *(*CreateTexture)(SDL_Renderer *, Uint32, int, int, int);
    if (no_targets && access == SDL_TEXTUREACCESS_TARGET) {
        SDL_SetError("no render targets");
        return NULL;
    }
    static CreateTexture real = (CreateTexture)dlsym(RTLD_NEXT, "SDL_CreateTexture");
    return real(renderer, format, access, w, h);
}
