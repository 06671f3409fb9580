// SPDX-License-Identifier: Zlib
// Rows of 32-bit pixels filled and added to four at a time, in the compilers'
// vector types: SSE2, NEON or WebAssembly's SIMD where the target has them,
// plain code where it has none.
#pragma once

#include <SDL.h>
#include <string.h>

typedef Uint8 RainBytes16 __attribute__((vector_size(16)));
typedef Uint32 RainPixels4 __attribute__((vector_size(16)));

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
        RainBytes16 sum = p + (RainBytes16)looked;
        sum |= (RainBytes16)(sum < p);  // a byte that wrapped is all ones
        memcpy(row + i, &sum, sizeof sum);
    }
    for (; i < n; i++) {
        const Uint32 p = row[i], t = adds[strength[i]];
        const Uint32 low = (p & 0x7F7F7F7Fu) + (t & 0x7F7F7F7Fu);
        const Uint32 sum = low ^ ((p ^ t) & 0x80808080u);
        const Uint32 over = ((p & t) | ((p | t) & ~sum)) & 0x80808080u;
        row[i] = sum | (over >> 7) * 0xFFu;
    }
}
