// SPDX-License-Identifier: Zlib
#pragma once

// Makes SDL_CreateTexture refuse render targets, as a renderer without them
// would, until RealTargets().
void FakeNoTargets(void);
void RealTargets(void);

// Makes SDL_RenderReadPixels fail while a render target is set, so that what
// is drawn into textures cannot be read back, until RealReadback().
void FakeNoReadback(void);
void RealReadback(void);
