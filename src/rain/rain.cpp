// SPDX-License-Identifier: Zlib
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/resource.h"
#include "rain/canvas.h"

Rain *ActiveRain = NULL;

static TTF_Font *OpenFace(int name, int points)
{
    SDL_RWops *stream = OpenResourceStream(NULL, name, RESOURCE_TYPE_FONT);
    if (!stream) {
        return NULL;
    }
    return TTF_OpenFontIndexRW(stream, 1, points, 0);
}

// The first of `set` that `font` has no glyph for; `count` when it has all.
static int FirstMissing(TTF_Font *font, const Uint32 *set, int count)
{
    int i = 0;
    while (i < count && TTF_GlyphIsProvided32(font, set[i])) {
        i++;
    }
    return i;
}

TTF_Font *RainFont_Open(const Uint32 *set, int count, int points, Uint32 *missing)
{
    // Liberation Mono Bold draws all it has; the second face only katakana.
    static const int kFaces[2] = {RESOURCE_FONT, RESOURCE_KATAKANA_FONT};
    TTF_Font *faces[2] = {NULL, NULL};
    *missing = 0;
    for (int f = 0; f < 2; f++) {
        faces[f] = OpenFace(kFaces[f], points);
        if (!faces[f]) {
            TTF_CloseFont(faces[0]);
            return NULL;
        }
        if (FirstMissing(faces[f], set, count) == count) {
            if (f > 0) {
                TTF_CloseFont(faces[0]);
            }
            return faces[f];
        }
    }
    for (int i = 0; i < count && !*missing; i++) {
        if (!TTF_GlyphIsProvided32(faces[0], set[i]) && !TTF_GlyphIsProvided32(faces[1], set[i])) {
            *missing = set[i];
        }
    }
    SDL_SetError("no embedded face has every character of the set");
    TTF_CloseFont(faces[0]);
    TTF_CloseFont(faces[1]);
    return NULL;
}

// Whether one embedded face has every character of one's own set: asked
// before anything starts, so that a set that cannot be drawn is refused as
// any other bad value is.
int RainSettings_CheckFaces(const RainSettings *settings, char *line, size_t size)
{
    if (settings->char_count == 0) {
        return 1;
    }
    if (TTF_Init() != 0) {
        snprintf(line, size, "Unable to initialize TTF: %s", SDL_GetError());
        return 0;
    }
    Uint32 missing = 0;
    TTF_Font *font = RainFont_Open(settings->chars, settings->char_count, RAIN_POINTS, &missing);
    TTF_CloseFont(font);
    TTF_Quit();
    if (font) {
        return 1;
    }
    if (missing) {
        char text[5];
        RainUtf8_Encode(missing, text);
        snprintf(line, size,
                 "Bad value for --chars: no embedded face has \"%s\" (U+%04X): use characters "
                 "that Liberation Mono Bold has, or half-width katakana",
                 text, (unsigned)missing);
    } else {
        snprintf(line, size,
                 "Bad value for --chars: no one embedded face has them all: use characters that "
                 "Liberation Mono Bold has, or half-width katakana");
    }
    return 0;
}

// The largest width and the largest height of any one character of the set,
// so that no glyph is squeezed into its cell.
static int MeasureSet(Rain *rain)
{
    rain->cell_w = rain->cell_h = 0;
    for (int i = 0; i < rain->glyph_count; i++) {
        char text[5];
        int w, h;
        RainUtf8_Encode(rain->glyph_set[i], text);
        if (TTF_SizeUTF8(rain->font, text, &w, &h) != 0) {
            return -1;
        }
        rain->cell_w = SDL_max(rain->cell_w, w);
        rain->cell_h = SDL_max(rain->cell_h, h);
    }
    return 0;
}

Rain *Rain_Create(int width, int height)
{
    return Rain_CreateWith(width, height, NULL, RAIN_POINTS);
}

Rain *Rain_CreateWith(int width, int height, const RainSettings *settings, int points)
{
    RainSettings defaults;
    if (!settings) {
        RainSettings_Default(&defaults, RAIN_POINTS);
        settings = &defaults;
    }
    Uint32 set[RAIN_SET_MAX];
    const int count = RainSettings_Glyphs(settings, set);
    // The default set is measured by its "W", in the face that has it all.
    const int ascii = settings->char_count == 0 && settings->charset == RAIN_CHARSET_ASCII;
    if (points <= 0) {
        points = RAIN_POINTS;
    }
    Uint32 missing;
    TTF_Font *font =
        ascii ? OpenFace(RESOURCE_FONT, points) : RainFont_Open(set, count, points, &missing);
    if (!font) {
        return NULL;
    }
    Rain *rain = (Rain *)calloc(1, sizeof *rain);
    if (!rain) {
        TTF_CloseFont(font);
        return NULL;
    }
    rain->font = font;
    rain->width = width;
    rain->height = height;
    memcpy(rain->color, settings->color, sizeof rain->color);
    rain->density = settings->density;
    rain->glyph_count = count;
    memcpy(rain->glyph_set, set, (size_t)count * sizeof set[0]);
    rain->mirrored = RainSettings_Mirrored(settings);
    rain->glow = settings->glow;

    // Every cell is as big as the face's "W"; without a size there is no grid.
    const int measured =
        ascii ? TTF_SizeText(font, "W", &rain->cell_w, &rain->cell_h) : MeasureSet(rain);
    if (measured != 0 || rain->cell_w <= 0 || rain->cell_h <= 0 || width < 0) {
        Rain_Destroy(rain);
        return NULL;
    }
    rain->column_count = width / rain->cell_w;
    if (rain->glow > 0) {
        rain->halos = RainHalos_Make(rain);
        if (!rain->halos) {
            Rain_Destroy(rain);
            return NULL;
        }
    }

    const size_t columns = (size_t)rain->column_count;
    if (columns > 0) {
        if (columns > SIZE_MAX / sizeof(RainColumn)) {
            Rain_Destroy(rain);
            return NULL;
        }
        rain->columns = (RainColumn *)malloc(columns * sizeof(RainColumn));
        if (!rain->columns) {
            Rain_Destroy(rain);
            return NULL;
        }
    }
    if (settings->seeded) {
        srand(settings->seed);
    }
    for (int i = 0; i < rain->column_count; i++) {
        RainColumn_Launch(rain, &rain->columns[i], i, -height);
    }
    return rain;
}

void Rain_Destroy(Rain *rain)
{
    if (!rain) {
        return;
    }
    Rain_ReleaseTextures(rain);
    RainHalos_Destroy(rain->halos);
    free(rain->columns);
    TTF_CloseFont(rain->font);
    free(rain);
}
