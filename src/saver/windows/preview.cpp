// SPDX-License-Identifier: Zlib
#include "saver/windows/preview.h"

#include <string.h>

#include "platform/platform.h"
#include "saver/platform.h"
#include "saver/windows/store.h"

static HWND picture;
static HANDLE changed;  // signalled by a change where the settings are kept
static HKEY watched;

// How long the settings must stand unchanged before the picture shows them.
enum { SETTLE_MS = 100, SETTLE_ROUNDS = 10 };

// Asks to be signalled at the next change. Before the first OK there is no
// key to watch, so it watches where the first OK will make it.
static void Watch(void)
{
    if (watched) {
        RegCloseKey(watched);
        watched = NULL;
    }
    BOOL subtree = FALSE;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SAVER_STORE_KEY, 0, KEY_NOTIFY, &watched) !=
        ERROR_SUCCESS) {
        subtree = TRUE;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_NOTIFY, &watched) !=
            ERROR_SUCCESS) {
            watched = NULL;
            return;
        }
    }
    const LONG status = RegNotifyChangeKeyValue(
        watched, subtree, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, changed, TRUE);
    if (status != ERROR_SUCCESS) {
        SDL_Log("Could not watch the settings: error %ld\n", status);
    }
}

static void Load(RainSettings *settings)
{
    SaverStore_Load(settings);
    if (settings->size == 0) {
        RECT area;
        const int screen_w = GetSystemMetrics(SM_CXSCREEN);
        const float share = GetClientRect(picture, &area) && screen_w > 0
                                ? (float)area.right / (float)screen_w
                                : 1.0f;
        settings->size = RainSettings_Points(settings, Platform_DisplayScale() * share);
    }
}

void Preview_Load(HWND preview, RainSettings *settings)
{
    picture = preview;
    if (!changed) {
        changed = CreateEventW(NULL, FALSE, FALSE, NULL);
    }
    if (changed) {
        Watch();
    }
    Load(settings);
}

static int Same(const RainSettings *a, const RainSettings *b)
{
    return memcmp(a->color, b->color, sizeof a->color) == 0 && a->speed == b->speed &&
           a->density == b->density && a->size == b->size && a->charset == b->charset &&
           a->char_count == b->char_count &&
           memcmp(a->chars, b->chars, (size_t)a->char_count * sizeof *a->chars) == 0 &&
           a->seeded == b->seeded && (!a->seeded || a->seed == b->seed) && a->glow == b->glow;
}

int Platform_SettingsChanged(RainSettings *settings)
{
    if (!changed || WaitForSingleObject(changed, 0) != WAIT_OBJECT_0) {
        return 0;
    }
    // The dialog's OK writes a value a setting: the picture waits for the
    // last, watching again before it reads, so that a change meanwhile is
    // not lost. Other programs' changes may not stop: it waits a second at most.
    for (int round = 0;; round++) {
        Watch();
        if (round == SETTLE_ROUNDS || WaitForSingleObject(changed, SETTLE_MS) != WAIT_OBJECT_0) {
            break;
        }
    }
    RainSettings stored;
    Load(&stored);
    if (Same(&stored, settings)) {
        return 0;
    }
    *settings = stored;
    SDL_Log("The settings changed: the preview shows them\n");
    return 1;
}
