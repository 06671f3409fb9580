// SPDX-License-Identifier: Zlib
// Settings handed to a program while it runs, as a page's address changes:
// read in full each time, over the settings no option gives and as the
// program's start reads them, then taken by its loop, which starts the rain
// afresh with them.
#pragma once

#include <stddef.h>

#include "rain/settings.h"

// The settings no option gives, which every hand reads its options over.
void RainLive_Start(const RainSettings *defaults);

// Reads `count` options ("--name=value") over the defaults as a start reads
// them: every one a setting with a value it takes, and one's own characters
// a face has. 1 with the settings waiting to be taken; else 0 with one line
// for the user in `line`, and the running settings as they were.
int RainLive_Hand(int count, char *const *options, char *line, size_t size);

// Whether settings were handed since the last call: 1 with them in
// `settings`.
int RainLive_Take(RainSettings *settings);

// The text of the default of setting `name`, as RainSettings_Text gives it.
int RainLive_DefaultText(const char *name, char *out, size_t size);
