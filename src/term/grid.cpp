// SPDX-License-Identifier: Zlib
#include "term/grid.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Alternate screen, cursor hidden, no auto-wrap: the bottom-right cell is
// written like any other without scrolling the screen.
const char TERM_ENTER[] = "\x1b[?1049h\x1b[?25l\x1b[?7l";
// Undoes TERM_ENTER in reverse order, with the attributes reset first so that the last pen does
// not stay on for the shell.
const char TERM_LEAVE[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
const char TERM_MOUSE_ON[] = "\x1b[?1003h\x1b[?1006h";
const char TERM_MOUSE_OFF[] = "\x1b[?1006l\x1b[?1003l";
const char TERM_ASK[] = "\x1b[5n";
// The POSIX input reader compares a whole escape sequence with this, length and bytes, to tell an
// answer from a key.
const char TERM_ANSWER[] = "\x1b[0n";

// The most one cell can take: a cursor move, a colour and a character; and
// the most a frame's clear and its ask take together.
enum { CELL_BYTES_MAX = 48, CLEAR_BYTES_MAX = 32 };

TermGrid *TermGrid_Create(int cols, int rows, TermColorMode mode)
{
    // Dividing SIZE_MAX, rather than multiplying the sizes, keeps the test itself from
    // overflowing; `rows` is known to be positive by the time it divides.
    if (cols <= 0 || rows <= 0 || (size_t)cols > SIZE_MAX / sizeof(TermCell) / (size_t)rows) {
        return NULL;
    }
    TermGrid *grid = (TermGrid *)calloc(1, sizeof *grid);
    if (!grid) {
        return NULL;
    }
    grid->cols = cols;
    grid->rows = rows;
    grid->mode = mode;
    // Zeroed memory is a blank grid, since character 0 means blank. The zeroed `pens_ready`
    // likewise makes the first TermGrid_Fill work out the pens.
    grid->cells = (TermCell *)calloc((size_t)cols * (size_t)rows, sizeof(TermCell));
    if (!grid->cells) {
        TermGrid_Destroy(grid);
        return NULL;
    }
    return grid;
}

void TermGrid_Destroy(TermGrid *grid)
{
    if (grid) {
        free(grid->cells);
        free(grid);
    }
}

void TermGrid_Clear(TermGrid *grid)
{
    memset(grid->cells, 0, (size_t)grid->cols * (size_t)grid->rows * sizeof(TermCell));
}

static int SquaredDistance(int r, int g, int b, int r2, int g2, int b2)
{
    return (r - r2) * (r - r2) + (g - g2) * (g - g2) + (b - b2) * (b - b2);
}

// The cube's level nearest to a channel, the lower on a tie.
static int NearestLevel(int value, int *level)
{
    static const int kLevels[6] = {0, 95, 135, 175, 215, 255};
    int best = 0;
    for (int i = 1; i < 6; i++) {
        // Strictly less, so a tie keeps the lower level: 115 is 20 from both 95 and 135 and gives
        // 95.
        if (abs(value - kLevels[i]) < abs(value - kLevels[best])) {
            best = i;
        }
    }
    *level = kLevels[best];
    return best;
}

int TermColor_Nearest256(int r, int g, int b)
{
    // Every cell of every frame asks, so the cube is not searched whole: a
    // squared distance is a sum over the channels, so the nearest of the
    // cube is each channel's nearest level, and the lower index on a tie.
    int pr, pg, pb;
    // For (255, 128, 0) the levels are 5, 2 and 0, the cube's 255, 135 and 0, so the index is 16 +
    // 180 + 12 + 0 = 208.
    const int cube =
        16 + 36 * NearestLevel(r, &pr) + 6 * NearestLevel(g, &pg) + NearestLevel(b, &pb);
    int best = cube, best_distance = SquaredDistance(r, g, b, pr, pg, pb);
    // The greys run from 8 to 238 in steps of 10 and win only when strictly nearer. (128, 128,
    // 128) is 147 from the cube's 135s but 0 from grey 244.
    for (int index = 232; index < 256; index++) {
        const int grey = 8 + 10 * (index - 232);
        const int distance = SquaredDistance(r, g, b, grey, grey, grey);
        if (distance < best_distance) {
            best = index;
            best_distance = distance;
        }
    }
    return best;
}

int TermColor_NearestBasic(int r, int g, int b)
{
    // Colour n has red in bit 0, green in bit 1 and blue in bit 2.
    int best = 1, best_distance = -1;
    // Starts at 1, so black is never the answer. (255, 128, 0) gives 3: green at 255 is 127 away,
    // at 0 it is 128.
    for (int n = 1; n <= 7; n++) {
        const int distance =
            SquaredDistance(r, g, b, n & 1 ? 255 : 0, n & 2 ? 255 : 0, n & 4 ? 255 : 0);
        if (best_distance < 0 || distance < best_distance) {
            best = n;
            best_distance = distance;
        }
    }
    return best;
}

uint32_t TermCell_Pen(TermColorMode mode, const unsigned char color[3], int j, int length, int *lit)
{
    *lit = 1;
    // The bottom cell is white, or bold in mono, whatever the rain's colour, and so is lit even in
    // a black rain.
    if (j == length - 1) {
        switch (mode) {
        case TERM_COLOR_TRUE:
            return 0xFFFFFF;
        case TERM_COLOR_256:
            return (uint32_t)TermColor_Nearest256(255, 255, 255);
        case TERM_COLOR_16:
            return 97;
        case TERM_COLOR_MONO:
            return 1;
        }
    }
    // The window's fade: level 0 at the top, black, up to the full colour.
    const int level = j * (255 / length);
    // The step is rounded down before it is multiplied: a length of 10 steps by 25, so cells 0 to
    // 8 have levels 0 to 200.
    const int r = color[0] * level / 255, g = color[1] * level / 255, b = color[2] * level / 255;
    // Tested after scaling, as a dark colour can fade to black below the top cell: a channel of 5
    // at level 50 gives 250 / 255 = 0. The pen alone cannot tell, since a lit mono cell has pen 0
    // too.
    if (r == 0 && g == 0 && b == 0) {
        *lit = 0;
        return 0;
    }
    switch (mode) {
    case TERM_COLOR_TRUE:
        return (uint32_t)(r << 16 | g << 8 | b);
    case TERM_COLOR_256:
        return (uint32_t)TermColor_Nearest256(r, g, b);
    case TERM_COLOR_16:
        // The hue comes from the full colour and only the brightness from the fade. A green column
        // of 10 cells is 32 up to cell 5 (level 125) and 92 from cell 6 (level 150).
        return (uint32_t)((level >= 128 ? 90 : 30) +
                          TermColor_NearestBasic(color[0], color[1], color[2]));
    case TERM_COLOR_MONO:
        break;
    }
    return 0;
}

void TermGrid_Fill(TermGrid *grid, const Rain *rain)
{
    // The mode is set once, when the grid is made, so a new colour is the one thing that makes the
    // table stale.
    if (!grid->pens_ready || memcmp(grid->pens_for, rain->color, 3) != 0) {
        for (int length = RAIN_SHORTEST; length <= RAIN_LONGEST; length++) {
            for (int j = 0; j < length; j++) {
                int lit;
                grid->pens[length][j] = TermCell_Pen(grid->mode, rain->color, j, length, &lit);
                grid->lit[length][j] = (unsigned char)lit;
            }
        }
        memcpy(grid->pens_for, rain->color, 3);
        grid->pens_ready = 1;
    }
    TermGrid_Clear(grid);
    for (int i = 0; i < rain->column_count; i++) {
        const RainColumn *col = &rain->columns[i];
        // The length is checked because it indexes `pens` and `lit`, which end at RAIN_LONGEST.
        if (!col->shown || col->column >= grid->cols || col->length > RAIN_LONGEST) {
            continue;
        }
        // Rounds down, not towards zero: with cells 19 high, y = -5 is row -1, where plain
        // division would give row 0.
        const int top = Rain_FloorDiv(col->y, rain->cell_h);
        for (int j = 0; j < col->length; j++) {
            const int row = top + j;
            if (row < 0 || row >= grid->rows) {
                continue;
            }
            // The glyphs lie in a ring whose `head` is the column's top cell, so cell j may wrap
            // round to the start.
            const int glyph = RainGlyph_Index(col->glyphs[(col->head + j) % RAIN_RING]);
            if (grid->lit[col->length][j] && glyph < rain->glyph_count) {
                TermCell *cell =
                    &grid->cells[(size_t)row * (size_t)grid->cols + (size_t)col->column];
                cell->code = rain->glyph_set[glyph];
                cell->pen = grid->pens[col->length][j];
            }
        }
    }
}

TermWriter *TermWriter_Create(int cols, int rows, TermColorMode mode, TermBackground background)
{
    TermWriter *writer = (TermWriter *)calloc(1, sizeof *writer);
    if (!writer) {
        return NULL;
    }
    writer->shown = TermGrid_Create(cols, rows, mode);
    const size_t cells = (size_t)cols * (size_t)rows;
    // A cell takes at most 24 bytes of cursor move (two ten-digit numbers), 19 of colour and 4 of
    // character: 47 of the 48 allowed. An 80 x 24 terminal gets 1920 * 48 + 32 = 92192 bytes.
    if (writer->shown && cells <= (SIZE_MAX - CLEAR_BYTES_MAX) / CELL_BYTES_MAX) {
        writer->size = cells * CELL_BYTES_MAX + CLEAR_BYTES_MAX;
        writer->bytes = (char *)malloc(writer->size);
    }
    // One test for three failures: `bytes` is still null from calloc when the grid was not made or
    // the size would overflow.
    if (!writer->bytes) {
        TermWriter_Destroy(writer);
        return NULL;
    }
    writer->row = writer->col = -1;
    writer->background = background;
    return writer;
}

void TermWriter_Destroy(TermWriter *writer)
{
    if (writer) {
        TermGrid_Destroy(writer->shown);
        free(writer->bytes);
        free(writer);
    }
}

// Appends to the frame; the buffer holds the most a frame can take.
static void Put(TermWriter *writer, const char *text, size_t length)
{
    // The room left is not tested, so the bound holds for one clear, one pass over the cells and
    // one ask between calls of TermWriter_Sent.
    memcpy(writer->bytes + writer->used, text, length);
    writer->used += length;
}

// Takes three numbers whatever the format uses; snprintf ignores those left over.
static void Printf(TermWriter *writer, const char *format, int a, int b, int c)
{
    char text[CELL_BYTES_MAX];
    const int length = snprintf(text, sizeof text, format, a, b, c);
    Put(writer, text, (size_t)length);
}

void TermWriter_Clear(TermWriter *writer)
{
    // Attributes reset, then the ground: erasing paints it into every cell.
    // The terminal's own is what the reset leaves, and no pen ever sets
    // another.
    static const char *const kGround[] = {"\x1b[0;48;2;0;0;0m", "\x1b[0;48;5;16m", "\x1b[0;40m",
                                          "\x1b[0m"};
    // Indexed by mode, so kGround must keep the order of TermColorMode.
    const char *ground =
        writer->background == TERM_BACKGROUND_TERMINAL ? "\x1b[0m" : kGround[writer->shown->mode];
    Put(writer, ground, strlen(ground));
    Put(writer, "\x1b[2J", 4);
    // The record must be blanked with the screen, or cells that were just erased would pass for
    // drawn and be skipped.
    TermGrid_Clear(writer->shown);
    writer->row = writer->col = -1;
    // The reset also dropped the pen, so the next lit cell has to send its own even if it is the
    // same.
    writer->pen_known = 0;
}

static void MoveTo(TermWriter *writer, int row, int col)
{
    if (writer->row == row && writer->col == col) {
        return;
    }
    // A move to the right on the same row goes by the gap, which is shorter: from column 3 to 9 it
    // is 6C. Other moves are absolute and count from 1, so row 4, column 9 is 5;10H.
    if (writer->row == row && writer->col >= 0 && writer->col < col) {
        const int gap = col - writer->col;
        if (gap == 1) {
            Put(writer, "\x1b[C", 3);
        } else {
            Printf(writer, "\x1b[%dC", gap, 0, 0);
        }
    } else if (col == 0) {
        // A column left out means the first.
        Printf(writer, "\x1b[%dH", row + 1, 0, 0);
    } else {
        Printf(writer, "\x1b[%d;%dH", row + 1, col + 1, 0);
    }
    writer->row = row;
    writer->col = col;
}

static void SetPen(TermWriter *writer, uint32_t pen)
{
    if (writer->pen_known && writer->pen == pen) {
        return;
    }
    switch (writer->shown->mode) {
    case TERM_COLOR_TRUE:
        Printf(writer, "\x1b[38;2;%d;%d;%dm", (int)(pen >> 16), (int)(pen >> 8 & 0xFF),
               (int)(pen & 0xFF));
        break;
    case TERM_COLOR_256:
        Printf(writer, "\x1b[38;5;%dm", (int)pen, 0, 0);
        break;
    case TERM_COLOR_16:
        Printf(writer, "\x1b[%dm", (int)pen, 0, 0);
        break;
    case TERM_COLOR_MONO:
        Put(writer, pen ? "\x1b[1m" : "\x1b[22m", pen ? 4 : 5);
        break;
    }
    writer->pen = pen;
    writer->pen_known = 1;
}

static int SameCell(const TermCell *a, const TermCell *b)
{
    // Two blanks are the same whatever their pens, so no bytes go on a colour that cannot be seen.
    return a->code == b->code && (a->code == 0 || a->pen == b->pen);
}

// `next` must have the size and mode of `shown`: its cells are read at the same index, and its
// pens are sent as codes of the writer's mode.
size_t TermWriter_Frame(TermWriter *writer, const TermGrid *next)
{
    TermGrid *shown = writer->shown;
    for (int row = 0; row < shown->rows; row++) {
        for (int col = 0; col < shown->cols; col++) {
            const size_t at = (size_t)row * (size_t)shown->cols + (size_t)col;
            const TermCell *cell = &next->cells[at];
            if (SameCell(&shown->cells[at], cell)) {
                continue;
            }
            MoveTo(writer, row, col);
            if (cell->code == 0) {
                // A blank's colour shows nowhere: whatever pen is set serves.
                Put(writer, " ", 1);
            } else {
                // Up to four bytes of UTF-8 and the ending null that strlen needs.
                char text[5];
                SetPen(writer, cell->pen);
                RainUtf8_Encode(cell->code, text);
                Put(writer, text, strlen(text));
            }
            // Recorded before the bytes are sent, so they must all reach the terminal; if some are
            // lost, only TermWriter_Clear brings the two together again.
            shown->cells[at] = *cell;
            // At the last column the cursor stays put or waits to wrap.
            writer->col = col + 1 < shown->cols ? col + 1 : -1;
            writer->row = writer->col < 0 ? -1 : row;
        }
    }
    // Counts what was in the buffer before, so after TermWriter_Clear it is above 0 even when no
    // cell differs.
    return writer->used;
}

void TermWriter_Ask(TermWriter *writer)
{
    // Shares CLEAR_BYTES_MAX with the clear: the longest ground is 15 bytes, the erase 4 and this
    // 4, 23 of 32.
    Put(writer, TERM_ASK, strlen(TERM_ASK));
}

void TermWriter_Sent(TermWriter *writer)
{
    writer->used = 0;
}
