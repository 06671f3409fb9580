// SPDX-License-Identifier: Zlib
// The settings dialog: a control a setting, filled from what is stored (a
// value the saver cannot use shows its default), stored again on OK.
#include "saver/windows/dialog.h"

#include <commctrl.h>
#include <commdlg.h>

#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rain/rain.h"
#include "saver/windows/store.h"

// The colours and sets as the settings name them, and as the dialog says them.
static const struct {
    const char *name;
    const wchar_t *label;
} kColours[] = {
    {"green", L"Green"}, {"amber", L"Amber"},     {"red", L"Red"},       {"blue", L"Blue"},
    {"cyan", L"Cyan"},   {"magenta", L"Magenta"}, {"yellow", L"Yellow"}, {"white", L"White"},
};
static const struct {
    // The order of these entries has to follow the values of the settings' charset: Show selects
    // entry i when charset equals i, and Collect turns the selected index back into a name.
    const char *name;
    const wchar_t *label;
} kCharsets[] = {
    {"ascii", L"Letters, digits and signs"},
    {"katakana", L"Half-width katakana"},
    {"digits", L"Digits 0 to 9"},
    {"binary", L"Binary 0 and 1"},
    {"hex", L"Hexadecimal 0 to F"},
    {"film", L"The films' mirrored katakana"},
};
enum {
    COLOURS = sizeof kColours / sizeof kColours[0],
    CHARSETS = sizeof kCharsets / sizeof kCharsets[0],
};

// What the colour list's items stand for beyond the named colours.
enum { COLOUR_CHOSEN = -1, COLOUR_CHOOSE = -2 };

// The left end of the size slider, one below the smallest size: automatic.
enum { SIZE_AUTO_POSITION = 5 };

// SaverDialog_Run owns the one instance for as long as the modal dialog runs; DialogProc gets it
// as the WM_INITDIALOG parameter and keeps the pointer in DWLP_USER.
typedef struct Dialog {
    RainSettings settings;  // the colour as last chosen; the rest is read from the controls
    COLORREF custom[16];    // the colour picker's own row, kept while the dialog is open
} Dialog;

static void SetUtf8Text(HWND dialog, int id, const char *text)
{
    // A character beyond the basic plane takes two UTF-16 units, hence twice the count, plus the
    // terminator.
    wchar_t wide[RAIN_SET_MAX * 2 + 1];
    if (MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, sizeof wide / sizeof wide[0]) == 0) {
        wide[0] = L'\0';
    }
    SetDlgItemTextW(dialog, id, wide);
}

static int Position(HWND dialog, int slider)
{
    return (int)SendDlgItemMessageW(dialog, slider, TBM_GETPOS, 0, 0);
}

// The value beside a slider, as its position stands.
static void ShowValue(HWND dialog, int slider)
{
    const int at = Position(dialog, slider);
    wchar_t text[64];
    if (slider == SAVER_SPEED) {
        swprintf(text, 64, L"%d ticks a second", at);
    } else if (slider == SAVER_DENSITY) {
        swprintf(text, 64, L"%d %%", at);
    } else if (slider == SAVER_GLOW && at == 0) {
        swprintf(text, 64, L"None");
    } else if (slider == SAVER_GLOW) {
        swprintf(text, 64, L"%d", at);
    } else if (at == SIZE_AUTO_POSITION) {
        swprintf(text, 64, L"Automatic");
    } else {
        swprintf(text, 64, L"%d points", at);
    }
    // A slider's text has the number after its own, as 1002 has 1003: a new slider in dialog.h
    // must keep that pairing.
    SetDlgItemTextW(dialog, slider + 1, text);
}

static void SetSlider(HWND dialog, int slider, int low, int high, int at)
{
    // The range goes in before the position, because a trackbar clamps its position to the range
    // it has: under the default of 0 to 100, a speed of 120 would become 100.
    SendDlgItemMessageW(dialog, slider, TBM_SETRANGEMIN, FALSE, low);
    SendDlgItemMessageW(dialog, slider, TBM_SETRANGEMAX, FALSE, high);
    SendDlgItemMessageW(dialog, slider, TBM_SETPAGESIZE, 0, 10);
    SendDlgItemMessageW(dialog, slider, TBM_SETPOS, TRUE, at);
    ShowValue(dialog, slider);
}

static void AddItem(HWND list, const wchar_t *label, int data, int selected)
{
    const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, (LPARAM)label);
    // PickColour goes by this number and not by the label: an index into kColours, or one of the
    // negative COLOUR_ values.
    SendMessageW(list, CB_SETITEMDATA, (WPARAM)at, data);
    if (selected) {
        SendMessageW(list, CB_SETCURSEL, (WPARAM)at, 0);
    }
}

// The named colours, the chosen one when it has no name, and the way to the
// colour picker.
static void ShowColour(HWND dialog, const RainSettings *settings)
{
    const HWND list = GetDlgItem(dialog, SAVER_COLOR);
    char text[16];
    RainSettings_Text(settings, "color", text, sizeof text);
    // The list is filled anew after the picker closes and on Defaults, so the old items must go or
    // they would appear twice.
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < COLOURS; i++) {
        AddItem(list, kColours[i].label, i, strcmp(text, kColours[i].name) == 0);
    }
    if (text[0] == '#') {
        wchar_t label[16];
        swprintf(label, 16, L"%hs", text);
        AddItem(list, label, COLOUR_CHOSEN, 1);
    }
    // Never added as the selected item: it is an action, and the list goes back to a real colour
    // once the picker closes.
    AddItem(list, L"Custom\u2026", COLOUR_CHOOSE, 0);
}

static void Show(HWND dialog, const Dialog *d)
{
    const RainSettings *s = &d->settings;
    ShowColour(dialog, s);
    SetSlider(dialog, SAVER_SPEED, 1, 120, s->speed);
    SetSlider(dialog, SAVER_DENSITY, 1, 100, s->density);
    // A stored size of 0 sits at position 5 and a size of 12 at 12; Collect maps 5 back to 0.
    SetSlider(dialog, SAVER_SIZE, SIZE_AUTO_POSITION, 96, s->size ? s->size : SIZE_AUTO_POSITION);
    SetSlider(dialog, SAVER_GLOW, 0, RAIN_GLOW_MAX, s->glow);
    const HWND sets = GetDlgItem(dialog, SAVER_CHARSET);
    SendMessageW(sets, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < CHARSETS; i++) {
        AddItem(sets, kCharsets[i].label, i, (int)s->charset == i);
    }
    // UTF-8 takes at most four bytes a character, plus the terminator.
    char chars[RAIN_SET_MAX * 4 + 1];
    RainSettings_Text(s, "chars", chars, sizeof chars);
    SetUtf8Text(dialog, SAVER_CHARS, chars);
}

static void PickColour(HWND dialog, Dialog *d)
{
    const HWND list = GetDlgItem(dialog, SAVER_COLOR);
    // With nothing selected both messages give CB_ERR, which is -1 like COLOUR_CHOSEN, so the
    // function returns below without touching the colour.
    const int item =
        (int)SendMessageW(list, CB_GETITEMDATA, (WPARAM)SendMessageW(list, CB_GETCURSEL, 0, 0), 0);
    if (item >= 0 && item < COLOURS) {
        char why[200];
        RainSettings_Set(&d->settings, "color", kColours[item].name, why, sizeof why);
        return;
    }
    if (item != COLOUR_CHOOSE) {
        return;
    }
    const unsigned char *rgb = d->settings.color;
    CHOOSECOLORW choose = {};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = dialog;
    choose.rgbResult = RGB(rgb[0], rgb[1], rgb[2]);
    choose.lpCustColors = d->custom;
    choose.Flags = CC_RGBINIT | CC_FULLOPEN;
    // Zero means the user cancelled or the picker failed, and the colour stays as it was.
    if (ChooseColorW(&choose)) {
        d->settings.color[0] = GetRValue(choose.rgbResult);
        d->settings.color[1] = GetGValue(choose.rgbResult);
        d->settings.color[2] = GetBValue(choose.rgbResult);
    }
    // Chosen or not, the list shows the colour that holds now.
    ShowColour(dialog, &d->settings);
}

static void Refuse(HWND dialog, const wchar_t *message)
{
    MessageBoxW(dialog, message, L"Tevrin", MB_OK | MB_ICONWARNING);
    const HWND box = GetDlgItem(dialog, SAVER_CHARS);
    // WM_NEXTDLGCTL moves the focus through the dialog manager, which keeps the default button's
    // look right where a bare SetFocus would not.
    SendMessageW(dialog, WM_NEXTDLGCTL, (WPARAM)box, TRUE);
    // Selects the whole text, so that typing replaces it.
    SendMessageW(box, EM_SETSEL, 0, -1);
}

// The settings the controls show, into `out`: 0 after telling the user when
// the characters typed cannot be drawn.
static int Collect(HWND dialog, const Dialog *d, RainSettings *out)
{
    // Works on a copy that reaches `out` only at the end, so a refusal leaves both the dialog's
    // settings and `out` as they were. The colour comes along from here, as PickColour keeps it
    // current.
    RainSettings s = d->settings;
    s.speed = Position(dialog, SAVER_SPEED);
    s.density = Position(dialog, SAVER_DENSITY);
    const int size = Position(dialog, SAVER_SIZE);
    s.size = size == SIZE_AUTO_POSITION ? 0 : size;
    s.glow = Position(dialog, SAVER_GLOW);
    const int set = (int)SendDlgItemMessageW(dialog, SAVER_CHARSET, CB_GETCURSEL, 0, 0);
    char why[300];
    // No selection gives -1, which falls back to the first set, "ascii".
    RainSettings_Set(&s, "charset", kCharsets[set >= 0 && set < CHARSETS ? set : 0].name, why,
                     sizeof why);

    const HWND box = GetDlgItem(dialog, SAVER_CHARS);
    const int length = GetWindowTextLengthW(box);
    wchar_t *wide = (wchar_t *)calloc((size_t)length + 1, sizeof(wchar_t));
    // One UTF-16 unit needs at most three bytes of UTF-8, and a surrogate pair needs four for its
    // two units. A length of 10 therefore gets 31 bytes with the terminator.
    char *text = (char *)calloc((size_t)length * 3 + 1, 1);
    int taken = wide && text;
    if (taken) {
        GetWindowTextW(box, wide, length + 1);
        // WC_ERR_INVALID_CHARS makes half a surrogate pair fail here instead of turning into a
        // replacement character. An empty box needs no conversion, as calloc already left `text`
        // empty.
        taken = length == 0 || WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, text,
                                                   length * 3 + 1, NULL, NULL) > 0;
    }
    // Drops the characters of the earlier settings, so that an emptied box leaves none of the
    // user's own.
    s.char_count = 0;
    // `text` may be null when `taken` is 0, so that test has to come first.
    if (!taken ||
        (length > 0 && RainSettings_Set(&s, "chars", text, why, sizeof why) != RAIN_SETTING_SET)) {
        Refuse(dialog, L"Type from 1 to 256 characters of your own, each once, or none for the "
                       L"characters chosen above.");
        taken = 0;
    } else if (!RainSettings_CheckFaces(&s, why, sizeof why)) {
        // The line is the command line's: what follows its first colon is why.
        const char *reason = strstr(why, ": ");
        wchar_t message[400] = L"Tevrin cannot draw these characters: ";
        const size_t start = wcslen(message);
        // The limit holds one place back for the full stop. `written` counts the terminator, so
        // written - 1 is where the stop goes: for "abc" it is 4, and the stop lands at offset 3.
        const int written = MultiByteToWideChar(CP_UTF8, 0, reason ? reason + 2 : why, -1,
                                                message + start, (int)(400 - start - 1));
        wcscat(message + start + (written > 0 ? written - 1 : 0), L".");
        Refuse(dialog, message);
        taken = 0;
    }
    free(text);
    free(wide);
    if (taken) {
        *out = s;
    }
    return taken;
}

static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Null until WM_INITDIALOG has stored it, and a dialog gets messages such as WM_SETFONT before
    // that.
    Dialog *d = (Dialog *)GetWindowLongPtrW(dialog, DWLP_USER);
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lparam);
        const HINSTANCE instance = GetModuleHandleW(NULL);
        const int small = GetSystemMetrics(SM_CXSMICON), big = GetSystemMetrics(SM_CXICON);
        // LR_SHARED leaves the icons to the system, so nothing here destroys them.
        SendMessageW(dialog, WM_SETICON, ICON_SMALL,
                     (LPARAM)LoadImageW(instance, MAKEINTRESOURCEW(102), IMAGE_ICON, small, small,
                                        LR_SHARED));
        SendMessageW(
            dialog, WM_SETICON, ICON_BIG,
            (LPARAM)LoadImageW(instance, MAKEINTRESOURCEW(102), IMAGE_ICON, big, big, LR_SHARED));
        Show(dialog, (const Dialog *)lparam);
        return TRUE;
    }
    case WM_HSCROLL:
        // A trackbar sends its own handle in lparam; a window's standard scroll bar sends 0.
        if (lparam) {
            ShowValue(dialog, GetDlgCtrlID((HWND)lparam));
        }
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case SAVER_COLOR:
            // Only the user's choice sends CBN_SELCHANGE. CB_SETCURSEL does not, so refilling the
            // list from PickColour does not call it again.
            if (HIWORD(wparam) == CBN_SELCHANGE) {
                PickColour(dialog, d);
            }
            return TRUE;
        case SAVER_DEFAULTS:
            // Changes only what the dialog shows; the store keeps its values until OK, and Cancel
            // still leaves them alone.
            RainSettings_Default(&d->settings, 0);
            Show(dialog, d);
            return TRUE;
        case IDOK: {
            RainSettings chosen;
            // Collect has already told the user why, and the dialog stays open with what was
            // typed.
            if (!Collect(dialog, d, &chosen)) {
                return TRUE;
            }
            if (SaverStore_Save(&chosen) != 0) {
                MessageBoxW(dialog, L"Tevrin could not store the settings.", L"Tevrin",
                            MB_OK | MB_ICONERROR);
                return TRUE;
            }
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

int SaverDialog_Run(HINSTANCE instance, HWND owner)
{
    // The sliders' window class comes from ICC_BAR_CLASSES; the dialog could not be created with
    // the class unregistered.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    Dialog *d = (Dialog *)calloc(1, sizeof *d);
    if (!d) {
        SDL_Log("Out of memory for the settings\n");
        return 1;
    }
    SaverStore_Load(&d->settings);
    for (COLORREF &c : d->custom) {
        // calloc left the picker's own row black; white makes the places look empty.
        c = RGB(255, 255, 255);
    }
    const INT_PTR result =
        DialogBoxParamW(instance, MAKEINTRESOURCEW(SAVER_DIALOG), owner, DialogProc, (LPARAM)d);
    free(d);
    // Failure gives -1, or 0 for an owner that is no window. IDOK and IDCANCEL are both above 0,
    // so cancelling counts as success.
    if (result <= 0) {
        SDL_Log("Could not show the settings: error %lu\n", GetLastError());
        return 1;
    }
    return 0;
}
