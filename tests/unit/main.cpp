// SPDX-License-Identifier: Zlib
// Counts SDL's allocations, so that a test can tell whether a drawing call did
// any work even where every pixel it drew was clipped away.
#include <SDL.h>
#include <gtest/gtest.h>

#include "alloc_count.h"
#include "test_renderer.h"

static SDL_malloc_func real_malloc;
static SDL_calloc_func real_calloc;
static SDL_realloc_func real_realloc;
static SDL_free_func real_free;
static SDL_atomic_t allocations;

static void *CountMalloc(size_t size)
{
    SDL_AtomicAdd(&allocations, 1);
    return real_malloc(size);
}

static void *CountCalloc(size_t n, size_t size)
{
    SDL_AtomicAdd(&allocations, 1);
    return real_calloc(n, size);
}

static void *CountRealloc(void *p, size_t size)
{
    SDL_AtomicAdd(&allocations, 1);
    return real_realloc(p, size);
}

long SdlAllocations(void)
{
    return SDL_AtomicGet(&allocations);
}

int main(int argc, char **argv)
{
    // Must come before SDL allocates anything.
    SDL_GetMemoryFunctions(&real_malloc, &real_calloc, &real_realloc, &real_free);
    SDL_SetMemoryFunctions(CountMalloc, CountCalloc, CountRealloc, real_free);
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; i++) {
        if (SDL_strcmp(argv[i], "--renderer=default") == 0) {
            UseDefaultRenderer = true;
        }
    }
    return RUN_ALL_TESTS();
}
