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
//   tevrin_saver_probe dialog ACTION...
//     waits for the saver's settings dialog and works its controls as a user
//     would, with the messages their clicks and keys make, in order:
//       pick CONTROL LABEL   chooses the item LABEL of a drop-down
//       colour R G B         types a colour into the colour picker that
//                            "Custom..." opened, and clicks its OK
//       key CONTROL KEY N    presses KEY (home, end, left, right, return,
//                            escape) N times on a control
//       type CONTROL TEXT    types TEXT into a text box
//       press CONTROL        clicks a button
//       close                clicks the title bar's close box
//       show                 prints what each control shows and the owner
//       alert                waits for a message box over the dialog, prints
//                            its text ("alert: ...") and clicks its OK
//     CONTROL is color, speed, density, size, charset, chars, defaults, ok or
//     cancel. Closing, Enter and Escape are posted, and a click waits two
//     seconds at most: a dialog that ends or opens another never holds the
//     probe up.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "saver/windows/dialog.h"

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

static const struct {
    const char *name;
    int id;
} kControls[] = {
    {"color", SAVER_COLOR}, {"speed", SAVER_SPEED},       {"density", SAVER_DENSITY},
    {"size", SAVER_SIZE},   {"glow", SAVER_GLOW},         {"charset", SAVER_CHARSET},
    {"chars", SAVER_CHARS}, {"defaults", SAVER_DEFAULTS}, {"ok", IDOK},
    {"cancel", IDCANCEL},
};

static const struct {
    const char *name;
    WPARAM key;
} kKeys[] = {
    {"home", VK_HOME},   {"end", VK_END},       {"left", VK_LEFT},
    {"right", VK_RIGHT}, {"return", VK_RETURN}, {"escape", VK_ESCAPE},
};

// The settings dialog, or with `alert` a message box of the saver's.
static HWND Find(bool alert)
{
    struct Search {
        bool alert;
        HWND found;
    } search = {alert, NULL};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            Search *s = (Search *)data;
            char title[16];
            if (IsWindowVisible(window) && GetWindowTextA(window, title, sizeof title) > 0 &&
                strcmp(title, "Tevrin") == 0 && !GetDlgItem(window, SAVER_COLOR) == s->alert) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&search);
    return search.found;
}

static HWND Await(bool alert)
{
    for (int i = 0; i < 120; i++) {
        if (HWND window = Find(alert)) {
            return window;
        }
        Sleep(500);
    }
    return NULL;
}

static HWND Control(HWND dialog, const char *name)
{
    for (const auto &c : kControls) {
        if (strcmp(name, c.name) == 0) {
            return GetDlgItem(dialog, c.id);
        }
    }
    fprintf(stderr, "no control %s\n", name);
    return NULL;
}

static void PrintText(const char *name, HWND control)
{
    wchar_t text[1100];
    char kind[16];
    GetClassNameA(control, kind, sizeof kind);
    const LRESULT item =
        strcmp(kind, "ComboBox") == 0 ? SendMessageW(control, CB_GETCURSEL, 0, 0) : CB_ERR;
    if (item != CB_ERR && SendMessageW(control, CB_GETLBTEXTLEN, (WPARAM)item, 0) < 1100) {
        SendMessageW(control, CB_GETLBTEXT, (WPARAM)item, (LPARAM)text);
    } else if (SendMessageW(control, WM_GETTEXT, 1100, (LPARAM)text) <= 0) {
        // Not GetWindowText, which does not ask a window of another process.
        text[0] = 0;
    }
    char utf8[4400];
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
    printf("%s: %s\n", name, utf8);
}

static void Print(HWND dialog)
{
    PrintText("color", GetDlgItem(dialog, SAVER_COLOR));
    const char *sliders[] = {"speed", "density", "size", "glow"};
    for (const char *name : sliders) {
        const HWND slider = Control(dialog, name);
        char label[32];
        snprintf(label, sizeof label, "%s %ld", name, (long)SendMessageW(slider, TBM_GETPOS, 0, 0));
        PrintText(label, GetDlgItem(dialog, GetDlgCtrlID(slider) + 1));
    }
    PrintText("charset", GetDlgItem(dialog, SAVER_CHARSET));
    PrintText("chars", GetDlgItem(dialog, SAVER_CHARS));
    printf("owner: %llu\n", (unsigned long long)(uintptr_t)GetWindow(dialog, GW_OWNER));
}

// In the colour picker the dialog opened: red, green and blue typed into
// its boxes, then its OK; back once the dialog's list shows what was chosen.
static bool Colour(HWND dialog, int red, int green, int blue)
{
    HWND picker = NULL;
    for (int i = 0; i < 120 && !(picker = FindWindowW(NULL, L"Color")); i++) {
        Sleep(500);
    }
    if (!picker) {
        fprintf(stderr, "no colour picker\n");
        return false;
    }
    // The boxes' numbers, as the system's colour dialog numbers them.
    const int boxes[3] = {706, 707, 708}, values[3] = {red, green, blue};
    for (int i = 0; i < 3; i++) {
        wchar_t text[8];
        swprintf(text, 8, L"%d", values[i]);
        SendDlgItemMessageW(picker, boxes[i], WM_SETTEXT, 0, (LPARAM)text);
    }
    PostMessageW(GetDlgItem(picker, IDOK), BM_CLICK, 0, 0);
    const HWND list = GetDlgItem(dialog, SAVER_COLOR);
    for (int i = 0; i < 120; i++) {
        wchar_t text[64] = L"";
        const LRESULT item = SendMessageW(list, CB_GETCURSEL, 0, 0);
        if (item != CB_ERR && SendMessageW(list, CB_GETLBTEXTLEN, (WPARAM)item, 0) < 64) {
            SendMessageW(list, CB_GETLBTEXT, (WPARAM)item, (LPARAM)text);
        }
        if (!IsWindow(picker) && !wcsstr(text, L"\u2026")) {
            return true;
        }
        Sleep(250);
    }
    fprintf(stderr, "the colour picker did not end\n");
    return false;
}

// `wide` is argv as Windows has it, for text beyond the code page's.
static int Dialog(int argc, char **argv, wchar_t **wide)
{
    const HWND dialog = Await(false);
    if (!dialog) {
        fprintf(stderr, "no settings dialog\n");
        return 1;
    }
    for (int at = 0; at < argc;) {
        const char *action = argv[at];
        const int left = argc - at - 1;
        const int named = strcmp(action, "pick") == 0 || strcmp(action, "type") == 0 ||
                          strcmp(action, "key") == 0 || strcmp(action, "press") == 0;
        const HWND control = named && left >= 1 ? Control(dialog, argv[at + 1]) : NULL;
        if (strcmp(action, "show") == 0) {
            Print(dialog);
            at += 1;
        } else if (strcmp(action, "alert") == 0) {
            const HWND box = Await(true);
            if (!box) {
                fprintf(stderr, "no message box\n");
                return 1;
            }
            // The text is the static control with any (the icon has none).
            for (HWND child = GetWindow(box, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                char kind[16];
                GetClassNameA(child, kind, sizeof kind);
                if (strcmp(kind, "Static") == 0 &&
                    SendMessageW(child, WM_GETTEXTLENGTH, 0, 0) > 0) {
                    PrintText("alert", child);
                }
            }
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            at += 1;
        } else if (strcmp(action, "close") == 0) {
            PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            at += 1;
        } else if (strcmp(action, "press") == 0 && control) {
            // Done before the next action, unless the click opens a window
            // (OK's refusal), which the wait gives up on.
            SendMessageTimeoutW(control, BM_CLICK, 0, 0, SMTO_NORMAL, 2000, NULL);
            at += 2;
        } else if (strcmp(action, "pick") == 0 && control && left >= 2) {
            const wchar_t *label = wide[at + 2];
            const LRESULT item =
                SendMessageW(control, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)label);
            if (item == CB_ERR) {
                fprintf(stderr, "no item %s\n", argv[at + 2]);
                return 1;
            }
            // What the list tells its dialog once a click has chosen; posted
            // for an item that opens a window ("Custom..."), to be worked next.
            SendMessageW(control, CB_SETCURSEL, (WPARAM)item, 0);
            const WPARAM chosen = MAKEWPARAM(GetDlgCtrlID(control), CBN_SELCHANGE);
            if (wcsstr(label, L"\u2026")) {
                PostMessageW(dialog, WM_COMMAND, chosen, (LPARAM)control);
            } else {
                SendMessageW(dialog, WM_COMMAND, chosen, (LPARAM)control);
            }
            at += 3;
        } else if (strcmp(action, "colour") == 0 && left >= 3) {
            if (!Colour(dialog, atoi(argv[at + 1]), atoi(argv[at + 2]), atoi(argv[at + 3]))) {
                return 1;
            }
            at += 4;
        } else if (strcmp(action, "type") == 0 && control && left >= 2) {
            for (const wchar_t *c = wide[at + 2]; *c; c++) {
                SendMessageW(control, WM_CHAR, (WPARAM)*c, 1);
            }
            at += 3;
        } else if (strcmp(action, "key") == 0 && control && left >= 3) {
            WPARAM key = 0;
            for (const auto &k : kKeys) {
                key = strcmp(argv[at + 2], k.name) == 0 ? k.key : key;
            }
            if (!key) {
                fprintf(stderr, "no key %s\n", argv[at + 2]);
                return 1;
            }
            // Enter and Escape are posted: the dialog's own loop acts on them.
            // The others are sent, to be done before the next action.
            for (int n = atoi(argv[at + 3]); n > 0; n--) {
                if (key == VK_RETURN || key == VK_ESCAPE) {
                    PostMessageW(control, WM_KEYDOWN, key, 1);
                    PostMessageW(control, WM_KEYUP, key, 0xC0000001);
                } else {
                    SendMessageW(control, WM_KEYDOWN, key, 1);
                    SendMessageW(control, WM_KEYUP, key, 0xC0000001);
                }
            }
            at += 4;
        } else {
            fprintf(stderr, "cannot %s\n", action);
            return 2;
        }
        fflush(stdout);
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
    int wide_count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &wide_count);
    if (argc >= 2 && strcmp(argv[1], "dialog") == 0 && wide && wide_count == argc) {
        const int status = Dialog(argc - 2, argv + 2, wide + 2);
        LocalFree(wide);
        return status;
    }
    fprintf(stderr, "usage: %s describe FILE | host X Y W H STOPFILE | dialog ACTION...\n",
            argv[0]);
    return 2;
}
