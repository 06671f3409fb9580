// SPDX-License-Identifier: Zlib
// Rows of 32-bit pixels filled and added to four at a time, in the compilers'
// vector types: SSE2, NEON or WebAssembly's SIMD where the target has them,
// plain code where it has none.
#pragma once

#include <SDL.h>
#include <string.h>

#include "platform/bytes.h"

typedef PlatformBytes16 RainBytes16;
typedef Uint32 RainPixels4 __attribute__((vector_size(16)));

// How many rows ahead a painter asks for the rows it is about to write.
// Rows of a column lie a page or more apart, where the processor's own
// prefetching stops, and a wide field's pages are rarely in the cache.
enum { RAIN_ROWS_AHEAD = 16 };

// Asks for the cache lines of the `n` pixels from `row` to be fetched for
// writing, ahead of the loop that writes them.
static inline void RainRow_Prefetch(const Uint32 *row, int n)
{
    __builtin_prefetch(row, 1);
    __builtin_prefetch(row + n - 1, 1);
}

// Sets the `n` pixels of `row` to `value`.
static inline void RainRow_Fill(Uint32 *row, Uint32 value, int n)
{
    const RainPixels4 four = {value, value, value, value};
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        memcpy(row + i, &four, sizeof four);
    }
    for (; i < n; i++) {
        row[i] = value;
    }
}

// Gathers into `acc` the bits in which each of the `n` pixels of `row` differs
// from `value`: rows gathered one after another leave a 0 only where every
// one of them was `value`.
static inline void RainRow_OrDifference(Uint32 *acc, const Uint32 *row, Uint32 value, int n)
{
    const RainPixels4 four = {value, value, value, value};
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        RainPixels4 a, p;
        memcpy(&a, acc + i, sizeof a);
        memcpy(&p, row + i, sizeof p);
        a |= p ^ four;
        memcpy(acc + i, &a, sizeof a);
    }
    for (; i < n; i++) {
        acc[i] |= row[i] ^ value;
    }
}

typedef Uint8 RainBytes8 __attribute__((vector_size(8)));
typedef Uint16 RainShorts8 __attribute__((vector_size(16)));

// The same for one pixel, in plain integers.
static inline Uint32 RainPixel_AddSaturated(Uint32 p, Uint32 t)
{
    const Uint32 low = (p & 0x7F7F7F7Fu) + (t & 0x7F7F7F7Fu);
    const Uint32 sum = low ^ ((p ^ t) & 0x80808080u);
    const Uint32 over = ((p & t) | ((p | t) & ~sum)) & 0x80808080u;
    return sum | (over >> 7) * 0xFFu;
}

// Each byte of the `n` pixels of `row` plus that of `adds[strength[i]]`, at
// most 255. The four looked up go straight into a vector: stored one by one
// and loaded as one, they would wait for the stores.
static inline void RainRow_AddSaturated(Uint32 *row, const Uint8 *strength, const Uint32 *adds,
                                        int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const RainPixels4 looked = {adds[strength[i]], adds[strength[i + 1]], adds[strength[i + 2]],
                                    adds[strength[i + 3]]};
        RainBytes16 p;
        memcpy(&p, row + i, sizeof p);
        p = PlatformBytes_AddSaturated(p, (RainBytes16)looked);
        memcpy(row + i, &p, sizeof p);
    }
    for (; i < n; i++) {
        row[i] = RainPixel_AddSaturated(row[i], adds[strength[i]]);
    }
}

// A colour that adds the same ⌊a × c / 255⌋ to each byte in which `mask` has
// a 1, and nothing to the others: white, or a colour of one channel.
typedef struct RainShade {
    Uint16 c;
    Uint32 mask;
} RainShade;

// ⌊t / 255⌋, exactly, for t up to 255 × 255: of one value or of each lane.
template <typename T> static inline T RainShade_Divide(T t)
{
    return (t + 1 + (t >> 8)) >> 8;
}

// What a shade adds to eight pixels of strengths `bytes`, as two vectors.
static inline void RainShade_Adds8(RainShade shade, RainBytes8 bytes, RainBytes16 adds[2])
{
    const RainShorts8 t = __builtin_convertvector(bytes, RainShorts8) * shade.c;
    const RainShorts8 q = RainShade_Divide(t);
    const RainShorts8 lo = q * (Uint16)shade.mask, hi = q * (Uint16)(shade.mask >> 16);
    // Each pixel's two halves side by side.
    adds[0] = (RainBytes16)__builtin_shufflevector(lo, hi, 0, 8, 1, 9, 2, 10, 3, 11);
    adds[1] = (RainBytes16)__builtin_shufflevector(lo, hi, 4, 12, 5, 13, 6, 14, 7, 15);
}

// RainRow_AddSaturated for a shade's table, its additions worked out eight
// at a time instead of looked up one by one.
static inline void RainRow_AddShade(Uint32 *row, const Uint8 *strength, RainShade shade, int n)
{
    int i = 0;
    RainBytes8 bytes;
    RainBytes16 adds[2], p;
    for (; i + 8 <= n; i += 8) {
        memcpy(&bytes, strength + i, sizeof bytes);
        RainShade_Adds8(shade, bytes, adds);
        for (int half = 0; half < 2; half++) {
            memcpy(&p, row + i + 4 * half, sizeof p);
            p = PlatformBytes_AddSaturated(p, adds[half]);
            memcpy(row + i + 4 * half, &p, sizeof p);
        }
    }
    if (i + 4 <= n) {
        bytes = RainBytes8{};
        memcpy(&bytes, strength + i, 4);
        RainShade_Adds8(shade, bytes, adds);
        memcpy(&p, row + i, sizeof p);
        p = PlatformBytes_AddSaturated(p, adds[0]);
        memcpy(row + i, &p, sizeof p);
        i += 4;
    }
    for (; i < n; i++) {
        row[i] = RainPixel_AddSaturated(row[i], RainShade_Divide<Uint32>(strength[i] * shade.c) *
                                                    shade.mask);
    }
}
