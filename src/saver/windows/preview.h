// SPDX-License-Identifier: Zlib
// What the Screen Saver settings' little picture shows: what /s will show,
// at the picture's size, and anew once the settings dialog's OK has stored
// other settings.
#pragma once

#include <windows.h>

#include "rain/settings.h"

// The stored settings for the picture `preview`, whose automatic size is the
// one /s uses scaled by the picture's width over the screen's; from now on
// Platform_SettingsChanged tells when they change.
void Preview_Load(HWND preview, RainSettings *settings);
