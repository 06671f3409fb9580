// SPDX-License-Identifier: Zlib
// The rain as a terminal's cells: the field turned into a grid of characters
// and the codes that colour them, and the bytes that bring a terminal from
// one grid to the next. The C library only, so the tests drive it without a
// terminal.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "rain/rain.h"

// How many colours the terminal shows, and so how a cell's colour is sent.
typedef enum TermColorMode {
    TERM_COLOR_TRUE,  // 38;2;r;g;b
    TERM_COLOR_256,   // 38;5;n, the xterm palette's 16 to 255
    TERM_COLOR_16,    // 30 + n and 90 + n
    TERM_COLOR_MONO,  // no colour: the bottom cell bold
} TermColorMode;

// What shows behind the rain: black painted into every cell, or the
// terminal's own default background (its colour, translucency or image).
typedef enum TermBackground {
    TERM_BACKGROUND_BLACK,
    TERM_BACKGROUND_TERMINAL,
} TermBackground;

// A field's cell in pixels: the default face's at 16 points.
enum { TERM_CELL_W = 10, TERM_CELL_H = 19 };

// One cell: a character and its pen, the code that colours it in the grid's
// mode (0xRRGGBB, a palette index, an SGR number, or 1 for bold and 0 for
// plain). A blank cell has character 0 and shows the ground.
typedef struct TermCell {
    uint32_t code;
    uint32_t pen;
} TermCell;

typedef struct TermGrid {
    int cols;
    int rows;
    TermColorMode mode;
    TermCell *cells;  // row after row
    // The pen of each cell j of a column `length` long, worked out once for
    // the colour `pens_for` (the palette's search is dear): 0 for black.
    uint32_t pens[RAIN_LONGEST + 1][RAIN_LONGEST];
    unsigned char lit[RAIN_LONGEST + 1][RAIN_LONGEST];
    unsigned char pens_for[3];
    int pens_ready;
} TermGrid;

// A blank grid; none when memory runs out or the size is not positive.
TermGrid *TermGrid_Create(int cols, int rows, TermColorMode mode);
// Accepts none.
void TermGrid_Destroy(TermGrid *grid);
// Blanks every cell.
void TermGrid_Clear(TermGrid *grid);
// The field `rain`, made for the grid's cells (cells of TERM_CELL_W by
// TERM_CELL_H pixels), as the grid's cells: each column's cell j on row
// floor(y / cell_h) + j; black cells, hidden columns and rows outside blank.
void TermGrid_Fill(TermGrid *grid, const Rain *rain);

// The pen of cell j of a column `length` cells long in a rain of full colour
// `color`, in `mode`; 0 into *lit for a cell whose colour is black.
uint32_t TermCell_Pen(TermColorMode mode, const unsigned char color[3], int j, int length,
                      int *lit);
// The xterm palette's entry 16 to 255 nearest to the colour, the lower on a tie.
int TermColor_Nearest256(int r, int g, int b);
// The basic colour 1 (red) to 7 (white) nearest to the colour, the lower on a tie.
int TermColor_NearestBasic(int r, int g, int b);

// Brings a terminal from the grid it shows to the next: the bytes of one
// frame, made in a buffer kept from frame to frame.
typedef struct TermWriter {
    TermGrid *shown;  // what the terminal shows
    TermBackground background;
    char *bytes;  // the frame being made
    size_t used;
    size_t size;
    int row;  // where the cursor is; -1 when not known
    int col;
    int pen_known;  // whether `pen` is the terminal's current one
    uint32_t pen;
} TermWriter;

// A writer for a terminal of cols x rows in `mode` over `background`; none
// when memory runs out.
TermWriter *TermWriter_Create(int cols, int rows, TermColorMode mode, TermBackground background);
// Accepts none.
void TermWriter_Destroy(TermWriter *writer);
// Starts a frame that clears the screen to the ground first, so that
// the next TermWriter_Frame draws every lit cell: at start and when the
// screen was lost.
void TermWriter_Clear(TermWriter *writer);
// Adds the cells of `next` that differ from what is shown, with the cursor
// moves and colour codes they need, to the frame and takes them as shown.
// Returns the frame's bytes (in writer->bytes) so far; 0 when nothing changed.
size_t TermWriter_Frame(TermWriter *writer, const TermGrid *next);
// Ends the frame with TERM_ASK.
void TermWriter_Ask(TermWriter *writer);
// Empties the frame once it is written.
void TermWriter_Sent(TermWriter *writer);

// What turns the terminal to the rain's screen, and back as it was.
extern const char TERM_ENTER[];
extern const char TERM_LEAVE[];
// Mouse reporting of every button, wheel and motion in SGR coordinates, on
// and off.
extern const char TERM_MOUSE_ON[];
extern const char TERM_MOUSE_OFF[];
// Asks the terminal for its status, which it answers (TERM_ANSWER) once it
// has read everything before: how a frame is known to have arrived.
extern const char TERM_ASK[];
extern const char TERM_ANSWER[];
