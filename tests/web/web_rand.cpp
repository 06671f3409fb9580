// SPDX-License-Identifier: Zlib
// rand() and srand() as the web build's C library has them, so that the field
// here takes the same values, tick for tick, as the one in the page: a 64-bit
// linear congruential generator whose state starts at 0 when nothing seeds it
// and at the seed less one when something does.
#include <stdint.h>

static uint64_t state;

extern "C" int rand(void);
extern "C" void srand(unsigned seed);

extern "C" void srand(unsigned seed)
{
    state = seed - 1;
}

extern "C" int rand(void)
{
    state = 6364136223846793005ULL * state + 1;
    return (int)(state >> 33);
}
