// SPDX-License-Identifier: Zlib
// The saver's settings as Windows keeps a user's: under
// HKEY_CURRENT_USER\Software\Tevrin\Saver, a value a setting, named as the
// setting is. color, charset and chars are REG_SZ, as their text on a
// command line; speed, density, size and glow REG_DWORD, size 0 meaning
// auto. A value that is absent means its default.
#pragma once

#include <wchar.h>

#include "rain/settings.h"

#define SAVER_STORE_KEY L"Software\\Tevrin\\Saver"

// The defaults (the size following the display), then every stored value
// the saver can use. A saver has nobody to tell, so a value it cannot use (of
// the wrong type, out of range, a colour it cannot read, characters no face
// has) is logged in one line and its default kept; the others still apply.
void SaverStore_Load(RainSettings *settings);

// Writes every setting but the seed. 0 on success, else -1 after logging why.
int SaverStore_Save(const RainSettings *settings);
