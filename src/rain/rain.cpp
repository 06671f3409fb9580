// SPDX-License-Identifier: Zlib
#include <stdint.h>
#include <stdlib.h>

#include "platform/resource.h"
#include "rain/rain.h"

Rain *ActiveRain = NULL;

Rain *Rain_Create(int width, int height)
{
    SDL_RWops *stream = OpenResourceStream(NULL, RESOURCE_FONT, RESOURCE_TYPE_FONT);
    if (!stream) {
        return NULL;
    }
    TTF_Font *font = TTF_OpenFontIndexRW(stream, 1, 16, 0);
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

    // Every cell is as big as the face's "W"; without a size there is no grid.
    if (TTF_SizeText(font, "W", &rain->cell_w, &rain->cell_h) != 0 || rain->cell_w <= 0 ||
        rain->cell_h <= 0 || width < 0) {
        Rain_Destroy(rain);
        return NULL;
    }
    rain->column_count = width / rain->cell_w;

    const size_t count = (size_t)rain->column_count;
    if (count > 0) {
        if (count > SIZE_MAX / sizeof(RainColumn)) {
            Rain_Destroy(rain);
            return NULL;
        }
        rain->columns = (RainColumn *)malloc(count * sizeof(RainColumn));
        if (!rain->columns) {
            Rain_Destroy(rain);
            return NULL;
        }
    }
    for (int i = 0; i < rain->column_count; i++) {
        RainColumn_Reset(&rain->columns[i], i, -height);
    }
    return rain;
}

void Rain_Destroy(Rain *rain)
{
    if (!rain) {
        return;
    }
    Rain_ReleaseTextures(rain);
    free(rain->columns);
    TTF_CloseFont(rain->font);
    free(rain);
}
