// SPDX-License-Identifier: Zlib
// The leak check at exit must survive a dynamic TLS block that starts 16
// bytes into a page. GCC 12's sanitizer runtime, when it tracks such blocks
// through its __tls_get_addr interceptor, takes one there for an old glibc's
// header, reads a size and a start from the allocator's own chunk header and
// has the leak checker's thread scan that: "Tracer caught signal 11" and a
// failed run, however clean the program. Blocks of this size land on that
// offset one time in 64, so the programs under test met it now and then;
// here it is made to happen every time. Exit 0 when the check survived it.
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
        return 2;
    }
    void *library = dlopen(argv[1], RTLD_NOW);
    if (!library) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto tls_block = reinterpret_cast<char *(*)()>(dlsym(library, "TlsBlock"));
    if (!tls_block) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    // Chunks of the block's size come one after another from the allocator:
    // take them until the next one starts 16 bytes into a page, for the
    // loader to allocate the block in.
    std::vector<void *> taken;
    taken.reserve(10000);
    uintptr_t previous = 0;
    for (int i = 0; i < 10000; i++) {
        const auto chunk = reinterpret_cast<uintptr_t>(malloc(40));
        taken.push_back(reinterpret_cast<void *>(chunk));
        if (previous && ((2 * chunk - previous) & 4095) == 16) {
            break;
        }
        previous = chunk;
    }
    char *block = tls_block();
    block[0] = 1;
    for (void *chunk : taken) {
        free(chunk);
    }
    const auto at = reinterpret_cast<uintptr_t>(block) & 4095;
    if (at != 16) {
        // Another allocator's layout: the case is not reached, and the
        // test would prove nothing.
        fprintf(stderr, "the TLS block starts %u bytes into its page, not 16\n",
                static_cast<unsigned>(at));
        return 1;
    }
    return 0;
}
