// SPDX-License-Identifier: Zlib
// What the Wine test of tevrin.scr needs from Windows itself:
//   tevrin_saver_probe describe FILE
//     prints the saver's name as the Screen Saver settings read it (string 1)
//     and the file version of its version resource, one per line.
//   tevrin_saver_probe host X Y W H STOPFILE
//     stands in for the settings' little picture: a grey window of W x H at
//     (X, Y) whose handle it prints in decimal, as Windows writes it on a
//     saver's command line. Once STOPFILE exists it prints the size of each
//     child window that another process laid in it ("child 400x300"), then
//     destroys the window.
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int Describe(const char *file)
{
    HMODULE module = LoadLibraryExA(file, NULL, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        fprintf(stderr, "cannot load %s: error %lu\n", file, GetLastError());
        return 1;
    }
    wchar_t name[256];
    if (LoadStringW(module, 1, name, 256) <= 0) {
        name[0] = 0;
    }
    FreeLibrary(module);
    printf("name: %ls\n", name);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(file, &ignored);
    void *info = size ? malloc(size) : NULL;
    VS_FIXEDFILEINFO *fixed = NULL;
    UINT length = 0;
    if (info && GetFileVersionInfoA(file, 0, size, info) &&
        VerQueryValueA(info, "\\", (void **)&fixed, &length) && length >= sizeof *fixed) {
        printf("version: %lu.%lu.%lu.%lu\n", fixed->dwFileVersionMS >> 16,
               fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16,
               fixed->dwFileVersionLS & 0xFFFF);
    } else {
        printf("version: none\n");
    }
    free(info);
    return 0;
}

static int Host(int x, int y, int w, int h, const char *stop_file)
{
    WNDCLASSA window_class = {};
    window_class.lpfnWndProc = DefWindowProcA;
    window_class.hInstance = GetModuleHandleA(NULL);
    window_class.hbrBackground = (HBRUSH)GetStockObject(GRAY_BRUSH);
    window_class.lpszClassName = "TevrinPreviewHost";
    if (!RegisterClassA(&window_class)) {
        return 1;
    }
    HWND window = CreateWindowExA(0, window_class.lpszClassName, "Tevrin preview host",
                                  WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y, w, h, NULL, NULL,
                                  window_class.hInstance, NULL);
    if (!window) {
        return 1;
    }
    printf("%llu\n", (unsigned long long)(uintptr_t)window);
    fflush(stdout);
    SetTimer(window, 1, 100, NULL);
    MSG message;
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        if (message.message == WM_TIMER &&
            GetFileAttributesA(stop_file) != INVALID_FILE_ATTRIBUTES) {
            for (HWND child = GetWindow(window, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                DWORD owner = 0;
                GetWindowThreadProcessId(child, &owner);
                RECT area;
                if (owner != GetCurrentProcessId() && GetClientRect(child, &area)) {
                    printf("child %ldx%ld\n", area.right, area.bottom);
                }
            }
            fflush(stdout);
            DestroyWindow(window);
            break;
        }
        DispatchMessageA(&message);
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "describe") == 0) {
        return Describe(argv[2]);
    }
    if (argc == 7 && strcmp(argv[1], "host") == 0) {
        return Host(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), argv[6]);
    }
    fprintf(stderr, "usage: %s describe FILE | host X Y W H STOPFILE\n", argv[0]);
    return 2;
}
