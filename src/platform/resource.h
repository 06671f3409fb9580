// SPDX-License-Identifier: Zlib
// The embedded resources as SDL streams, for every front end.
#pragma once

#include <SDL.h>

#include "platform/platform.h"

// Resource names. The katakana font draws U+FF66-U+FF9D, which the main
// font lacks.
enum { RESOURCE_FONT = 101, RESOURCE_ICON = 102, RESOURCE_KATAKANA_FONT = 103 };

// A read-only stream over an embedded resource, or none when it is absent or
// empty. Logs nothing. Whoever opens a font or image from it hands it over.
SDL_RWops *OpenResourceStream(ModuleHandle instance, int name, int type);
