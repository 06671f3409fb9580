// SPDX-License-Identifier: Zlib
// rand() and srand() as the Windows C runtime (msvcrt.dll, which mingw-w64
// links, and Wine's) has them, so that the field here takes the same values,
// tick for tick, as the one in the Windows program: a 32-bit linear
// congruential generator of the calling thread whose state starts at 1, or at
// the seed, giving 15 bits.
#include <stdint.h>

static uint32_t state = 1;

extern "C" int rand(void);
extern "C" void srand(unsigned seed);

extern "C" void srand(unsigned seed)
{
    state = seed;
}

extern "C" int rand(void)
{
    state = state * 214013u + 2531011u;
    return (int)((state >> 16) & 0x7FFF);
}
