// SPDX-License-Identifier: Zlib
#include "test_renderer.h"

// Gives the drawing tests one renderer, over either a plain ARGB surface or a real window, as
// UseDefaultRenderer says when Create runs. Create sets only the handles its path needs; Destroy
// releases them and resets the struct, so that it can be created again.
bool UseDefaultRenderer = false;

bool TestRenderer::Create(int w, int h)
{
    if (UseDefaultRenderer) {
        window = SDL_CreateWindow("tests", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
        renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    } else {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    }
    return renderer != nullptr;
}

void TestRenderer::Destroy()
{
    // The renderer goes first, because it draws into the window or surface released after it.
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_FreeSurface(surface);
    *this = TestRenderer();
}

const char *TestRenderer::Name() const
{
    SDL_RendererInfo info;
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0) {
        return "none";
    }
    return info.name;
}

const char *TestRenderer::Driver() const
{
    enum { GL_RENDERER_STRING = 0x1F01 };  // GL_RENDERER, without GL's headers
    using GetString = const unsigned char *(SDLCALL *)(unsigned int);
    // With no current GL context there is no implementation to ask: the software path ends here.
    if (!window || !SDL_GL_GetCurrentContext()) {
        return "";
    }
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char *name = get_string ? get_string(GL_RENDERER_STRING) : nullptr;
    return name ? reinterpret_cast<const char *>(name) : "";
}
