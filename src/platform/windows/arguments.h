// SPDX-License-Identifier: Zlib
// The command line in UTF-8, whatever the system's code page: the C
// runtime's argv would lose the characters that page lacks. For the window
// program and the terminal one; needs shell32.
#pragma once

// The arguments, *argc of them and a NULL after; none when memory runs out.
char **Windows_Utf8Arguments(int *argc);
// Accepts none.
void Windows_FreeArguments(int argc, char **argv);
