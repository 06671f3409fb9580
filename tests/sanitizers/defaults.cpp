// SPDX-License-Identifier: Zlib
// Linked into everything a sanitizer build makes, so that the program and the
// tests run the same way under ctest, a script or by hand.
#include <dlfcn.h>

// Mesa's software GL driver keeps two 56-byte blocks from calloc in its own
// data and never frees them; libGL unloads the driver at SDL_Quit, and then
// LeakSanitizer finds the blocks unreferenced and, the module gone, cannot
// even name it. (Seen by keeping each unloaded library in turn: only holding
// this one makes the report go.) Held for the life of the process, the
// driver keeps its blocks referenced, and any other report keeps its names.
//
// Mesa's GLX library, which libGL loads for the X server and unloads with
// itself, does the same with a 1,608-byte block now and then (about one run
// in three of the OpenGL ES 2 pixel comparisons, never under plain OpenGL).
// Held, it stops too. Its EGL library, which SDL's offscreen and Wayland
// drivers go through, keeps the same 1,608-byte block (seen in the
// deliberate offscreen run).
__attribute__((constructor)) static void HoldMesaLibraries()
{
    // Absent on machines that use other drivers: then there is nothing to hold.
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    dlopen("/usr/lib/x86_64-linux-gnu/libGLX_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
    dlopen("/usr/lib/x86_64-linux-gnu/libEGL_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
}

extern "C" {

// The end-to-end tests preload their own libraries ahead of the sanitizer
// runtime; those libraries interpose no allocation function, so the order
// does not matter to it.
//
// GCC 12's runtime follows dynamic TLS blocks through its __tls_get_addr
// interceptor and takes one that starts 16 bytes into a page for an old
// glibc's header: the leak checker's thread then scans a wild range and
// dies ("Tracer caught signal 11"), failing a clean run. LLVM's library,
// which Mesa's software driver loads, has a small block of its own there,
// and where it lands depends on all that was allocated before it: moved to
// that offset, the program's exit failed every time. Untracked, the blocks
// are still scanned as the heap blocks they are, reached from the thread's
// vector.
const char *__asan_default_options(void)
{
    return "verify_asan_link_order=0:detect_leaks=1:intercept_tls_get_addr=0";
}

const char *__ubsan_default_options(void)
{
    return "print_stacktrace=1";
}

// A run with nothing to report prints nothing: the tests read standard error.
const char *__lsan_default_options(void)
{
    return "print_suppressions=0";
}

// Leaks in other people's code, each named by its library.
const char *__lsan_default_suppressions(void)
{
    // libdbus, which SDL_Init connects to the bus through: a receive buffer
    // it grows with realloc in _dbus_read (1,032 bytes) loses its last
    // pointer inside the bus library. SDL closes and unreferences its
    // connection and shuts libdbus down at SDL_Quit; the program never sees
    // the block. The library has no frame pointers, so its frames are all the
    // report shows.
    return "leak:libdbus-1.so\n";
}

}  // extern "C"
