// SPDX-License-Identifier: Zlib
// The saver's settings dialog: its resource and the numbers of its controls,
// shared by the resource script, the dialog and the Wine test's helper.
#pragma once

#define SAVER_DIALOG 200

#define SAVER_COLOR         1001
#define SAVER_SPEED         1002
#define SAVER_SPEED_VALUE   1003
#define SAVER_DENSITY       1004
#define SAVER_DENSITY_VALUE 1005
#define SAVER_SIZE          1006
#define SAVER_SIZE_VALUE    1007
#define SAVER_CHARSET       1008
#define SAVER_CHARS         1009
#define SAVER_DEFAULTS      1010
#define SAVER_GLOW          1011
#define SAVER_GLOW_VALUE    1012

#ifndef RC_INVOKED
#include <windows.h>

// Shows the settings over `owner` (or none) until OK, Cancel or its close:
// OK stores what it shows. 0, or 1 when it could not be shown.
int SaverDialog_Run(HINSTANCE instance, HWND owner);
#endif
