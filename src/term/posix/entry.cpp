// SPDX-License-Identifier: Zlib
// The arguments come in the locale's bytes: UTF-8 on any current system.
#include "term/term.h"

int main(int argc, char **argv)
{
    return Term_Main(argc, argv);
}
