// SPDX-License-Identifier: Zlib
#pragma once

// Makes SDL_CreateTexture refuse render targets, as a renderer without them
// would, until RealTargets().
void FakeNoTargets(void);
void RealTargets(void);
