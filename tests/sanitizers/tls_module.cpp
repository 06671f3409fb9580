// SPDX-License-Identifier: Zlib
// A library with a small thread-local block, which the dynamic loader
// allocates with malloc on the first access from each thread, as it does for
// the GL driver's and LLVM's blocks in the program.
thread_local char block[40];

extern "C" char *TlsBlock()
{
    return block;
}
