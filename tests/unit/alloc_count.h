// SPDX-License-Identifier: Zlib
#pragma once

// How many allocations SDL and its companions have asked for so far.
long SdlAllocations(void);
