// SPDX-License-Identifier: Zlib
#pragma once

// Makes TTF_SizeText report a given size, or fail, until RealTextSize().
void FakeTextSize(int w, int h);
void FakeTextSizeFailure(void);
void RealTextSize(void);
