// SPDX-License-Identifier: Zlib
// Sixteen bytes at a time, in the compilers' vector types, with the one
// operation that plain vector arithmetic cannot say in a single instruction:
// the processor's own saturating addition where it has one (SSE2, NEON,
// WebAssembly's SIMD), the same sum in three operations where it has none.
#pragma once

#include <stdint.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

typedef uint8_t PlatformBytes16 __attribute__((vector_size(16)));

// Each byte of `p` plus that of `t`, at most 255.
static inline PlatformBytes16 PlatformBytes_AddSaturated(PlatformBytes16 p, PlatformBytes16 t)
{
#if defined(__SSE2__)
    return (PlatformBytes16)_mm_adds_epu8((__m128i)p, (__m128i)t);
#elif defined(__ARM_NEON)
    return (PlatformBytes16)vqaddq_u8((uint8x16_t)p, (uint8x16_t)t);
#elif defined(__wasm_simd128__)
    return (PlatformBytes16)wasm_u8x16_add_sat((v128_t)p, (v128_t)t);
#else
    // The smaller of `t` and the room left.
    const PlatformBytes16 room = ~p;
    return p + (t < room ? t : room);
#endif
}
