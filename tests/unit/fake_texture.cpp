// SPDX-License-Identifier: Zlib
// Stands in front of SDL_CreateTexture and SDL_RenderReadPixels for the
// program's own calls, so that tests can take away render targets or reading
// them back.
#include <SDL.h>
#include <dlfcn.h>

#include "fake_texture.h"

static bool no_targets = false;
static bool no_readback = false;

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
    // Only target textures are refused. Static and streaming ones still reach the real function,
    // so a renderer keeps working apart from its targets.
    if (no_targets && access == SDL_TEXTUREACCESS_TARGET) {
        SDL_SetError("no render targets");
        return NULL;
    }
    // RTLD_NEXT finds the next definition after this one in the search order; a plain call by name
    // would come straight back here. The static keeps the pointer after the first forwarded call.
    static CreateTexture real = (CreateTexture)dlsym(RTLD_NEXT, "SDL_CreateTexture");
    return real(renderer, format, access, w, h);
}

void FakeNoReadback(void)
{
    no_readback = true;
}

void RealReadback(void)
{
    no_readback = false;
}

extern "C" int SDL_RenderReadPixels(SDL_Renderer *renderer, const SDL_Rect *rect, Uint32 format,
                                    void *pixels, int pitch)
{
    typedef int (*ReadPixels)(SDL_Renderer *, const SDL_Rect *, Uint32, void *, int);
    // With no target set the read goes through, so the final picture can still be read.
    // SDL_SetError returns -1, which gives the caller the failure code along with the message.
    if (no_readback && SDL_GetRenderTarget(renderer)) {
        return SDL_SetError("no reading back");
    }
    static ReadPixels real = (ReadPixels)dlsym(RTLD_NEXT, "SDL_RenderReadPixels");
    return real(renderer, rect, format, pixels, pitch);
}
