// SPDX-License-Identifier: Zlib
// tevrin.scr: the saver as Windows runs one. The Screen Saver settings start
// it with /p and the handle of their little picture, which belongs to their
// own process: the saver draws into a child window of its own laid over it,
// and ends when the picture goes, taking the child with it.
#include <windows.h>

#include <SDL.h>
#include <stdint.h>
#include <stdlib.h>

#include "saver/platform.h"
#include "saver/saver.h"
#include "saver/windows/arguments.h"
#include "saver/windows/dialog.h"
#include "saver/windows/preview.h"
#include "saver/windows/store.h"

static const wchar_t PREVIEW_CLASS[] = L"TevrinPreview";

static HWND CreatePreview(HINSTANCE instance, HWND picture)
{
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = instance;
    window_class.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    window_class.lpszClassName = PREVIEW_CLASS;
    if (!RegisterClassW(&window_class)) {
        return NULL;
    }
    RECT area;
    if (!GetClientRect(picture, &area)) {
        return NULL;
    }
    return CreateWindowExW(0, PREVIEW_CLASS, L"Tevrin", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0,
                           area.right, area.bottom, picture, NULL, instance, NULL);
}

int Platform_GuardWindow(const void *)
{
    // A window that goes away costs a failed call here, not the process.
    return 0;
}

int Platform_FollowWindow(SDL_Window *)
{
    // SDL hooks the window procedure of a window it is handed, and so sees
    // its WM_SIZE.
    return 0;
}

int Platform_WindowGone(const void *native_window)
{
    // The picture's end destroys the child too; asking after both does not
    // lean on when that reaches this process.
    const HWND window = (HWND)native_window;
    return !IsWindow(window) || !IsWindow(GetParent(window));
}

static int Preview(HINSTANCE instance, HWND picture)
{
    const HWND preview = CreatePreview(instance, picture);
    if (!preview) {
        SDL_Log("Could not create the preview window: error %lu\n", GetLastError());
        return 1;
    }
    RainSettings settings;
    Preview_Load(preview, &settings);
    const int status = Saver_Main(preview, &settings);
    if (IsWindow(preview)) {
        DestroyWindow(preview);
    }
    return status;
}

// SDL's main wrapper is not used (SDL_MAIN_HANDLED): the C runtime calls this
// and turns its result into the exit code.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    uintptr_t window = 0;
    switch (Saver_ReadCommandLine(__argc, __argv, &window)) {
    case SAVER_RUN_FULL_SCREEN: {
        RainSettings settings;
        SaverStore_Load(&settings);
        return Saver_Main(NULL, &settings);
    }
    case SAVER_RUN_PREVIEW:
        if (!IsWindow((HWND)window)) {
            SDL_Log("No window has the handle %llu: use tevrin.scr with %s\n",
                    (unsigned long long)window, SAVER_COMMAND_FORMS);
            return 2;
        }
        return Preview(instance, (HWND)window);
    case SAVER_SHOW_SETTINGS:
        return SaverDialog_Run(instance, IsWindow((HWND)window) ? (HWND)window : NULL);
    case SAVER_REFUSE:
        break;
    }
    SDL_Log("Use tevrin.scr with %s\n", SAVER_COMMAND_FORMS);
    return 2;
}
