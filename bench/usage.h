// SPDX-License-Identifier: Zlib
// What this process has used, by the system's own accounts.
#pragma once

// Processor time of all the process's threads so far, in seconds.
double Usage_ProcessorSeconds(void);

// The most resident memory the process has had, in KiB.
long Usage_PeakKiB(void);
