// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "term/grid.h"
#include "term/term.h"

// Checks the way from a colour to the bytes sent to a terminal: the nearest palette entry, the pen
// of a cell in each colour mode, the grid filled from a rain field, and the writer's output, which
// holds only what changed since the last frame. Expected values are worked out by hand or by a
// second, plainer computation. The last test runs a seeded field through the whole path.
static const unsigned char kAmber[3] = {0xff, 0xb0, 0x00};
static const unsigned char kGreen[3] = {0x00, 0xff, 0x00};

struct NearestCase {
    int r, g, b, expected;
};

TEST(TermColor, Nearest256IsTheClosestEntryAboveFifteenLowerOnATie)
{
    // 4,4,4 is 48 (squared) from both black, entry 16, and grey 8, entry 232, so 16 wins. 125,86,0
    // goes to 135,95,0, which is 16 + 2 * 36 + 1 * 6 = 94.
    const NearestCase cases[] = {
        {0, 0, 0, 16},   {255, 255, 255, 231}, {0, 255, 0, 46},      {255, 176, 0, 214},
        {8, 8, 8, 232},  {238, 238, 238, 255}, {4, 4, 4, 16},  // black and grey 8 equally far
        {115, 0, 0, 52},                                       // 95 and 135 equally far
        {116, 0, 0, 88}, {125, 86, 0, 94},     {128, 128, 128, 244},
    };
    for (const NearestCase &c : cases) {
        EXPECT_EQ(TermColor_Nearest256(c.r, c.g, c.b), c.expected)
            << c.r << "," << c.g << "," << c.b;
    }
}

// Every entry 16 to 255 looked at, the lower index kept on a tie.
static int Nearest256BySearch(int r, int g, int b)
{
    static const int kLevels[6] = {0, 95, 135, 175, 215, 255};
    int best = 16, best_distance = -1;
    for (int index = 16; index < 256; index++) {
        // Below 232 the offset from 16 is a three-digit number in base 6, one digit a channel: 94
        // gives 78, digits 2, 1, 0, so 135, 95, 0. From 232 on, the greys run from 8 to 238 in
        // steps of 10.
        const int cube = index - 16, grey = 8 + 10 * (index - 232);
        const int pr = index < 232 ? kLevels[cube / 36] : grey;
        const int pg = index < 232 ? kLevels[cube / 6 % 6] : grey;
        const int pb = index < 232 ? kLevels[cube % 6] : grey;
        const int distance = (r - pr) * (r - pr) + (g - pg) * (g - pg) + (b - pb) * (b - pb);
        // The strict comparison is what keeps the lower index on a tie; a negative best_distance
        // means nothing has been measured yet.
        if (best_distance < 0 || distance < best_distance) {
            best = index;
            best_distance = distance;
        }
    }
    return best;
}

TEST(TermColor, Nearest256AgreesWithASearchOfThePalette)
{
    // Channel values on the cube's levels, halfway between them and between
    // two greys, where ties fall, and others in between.
    std::vector<int> values = {0, 95, 135, 175, 215, 255};
    for (int v = 0; v < 256; v++) {
        // The first condition gives 13, 23 and so on, halfway between two greys; the second gives
        // 115, 155, 195 and 235, halfway between cube levels.
        if (v % 10 == 3 || v % 20 == 15) {
            values.push_back(v);
        }
    }
    for (int r : values) {
        for (int g : values) {
            for (int b : values) {
                // An assertion that stops at the first mismatch, since the 45 values make 91,125
                // colours and one fault could otherwise print thousands of lines.
                ASSERT_EQ(TermColor_Nearest256(r, g, b), Nearest256BySearch(r, g, b))
                    << r << "," << g << "," << b;
            }
        }
    }
}

TEST(TermColor, NearestBasicIsTheClosestOfRedToWhiteLowerOnATie)
{
    // 255,127,0 and 255,128,0 lie on either side of the midpoint between red and yellow: the first
    // is 127 from red and 128 from yellow, the second the reverse. Black is no candidate, so 0,0,0
    // falls to the lowest of its ties.
    const NearestCase cases[] =
        {
            {0, 255, 0, 2},   {255, 176, 0, 3},   {255, 127, 0, 1},
            {255, 128, 0, 3}, {0, 0, 255, 4},     {200, 0, 255, 5},
            {0, 200, 200, 6}, {200, 200, 200, 7}, {0, 0, 0, 1},  // red, green and blue equally far
        };
    for (const NearestCase &c : cases) {
        EXPECT_EQ(TermColor_NearestBasic(c.r, c.g, c.b), c.expected)
            << c.r << "," << c.g << "," << c.b;
    }
}

// The form of pen depends on mode: 0xRRGGBB in true colour, a palette index with 256 colours, an
// SGR code with 16, and 1 for bold or 0 for normal in mono.
struct PenCase {
    TermColorMode mode;
    const unsigned char *color;
    int j, length;
    int lit;
    uint32_t pen;
};

TEST(TermCell, PenInEachModeFollowsTheWindowsFade)
{
    // At j = 5 its red is 1 * 125 / 255 = 0, so the cell is black and not lit. The last cell is
    // white whatever the colour, so there it is lit.
    static const unsigned char kDark[3] = {1, 0, 0};
    // Length 10: level j * 25; j = 5 is 125 (amber 125, 86, 0), j = 6 is 150.
    const PenCase cases[] = {
        {TERM_COLOR_TRUE, kAmber, 9, 10, 1, 0xFFFFFF},
        {TERM_COLOR_256, kAmber, 9, 10, 1, 231},
        {TERM_COLOR_16, kAmber, 9, 10, 1, 97},
        {TERM_COLOR_MONO, kAmber, 9, 10, 1, 1},
        {TERM_COLOR_TRUE, kAmber, 5, 10, 1, 0x7D5600},
        {TERM_COLOR_256, kAmber, 5, 10, 1, 94},
        {TERM_COLOR_16, kAmber, 5, 10, 1, 33},
        {TERM_COLOR_16, kAmber, 6, 10, 1, 93},
        {TERM_COLOR_MONO, kAmber, 5, 10, 1, 0},
        {TERM_COLOR_TRUE, kGreen, 1, 19, 1, 0x000D00},  // level 13
        {TERM_COLOR_16, kGreen, 9, 19, 1, 32},          // level 117
        {TERM_COLOR_16, kGreen, 10, 19, 1, 92},         // level 130
        // The top cell, and a colour too dark for its level, are black.
        {TERM_COLOR_TRUE, kAmber, 0, 10, 0, 0},
        {TERM_COLOR_MONO, kAmber, 0, 10, 0, 0},
        {TERM_COLOR_16, kDark, 5, 10, 0, 0},
        {TERM_COLOR_TRUE, kDark, 9, 10, 1, 0xFFFFFF},
    };
    for (const PenCase &c : cases) {
        // Neither 0 nor 1, so a call that leaves lit unwritten fails the comparison.
        int lit = -1;
        const uint32_t pen = TermCell_Pen(c.mode, c.color, c.j, c.length, &lit);
        EXPECT_EQ(lit, c.lit) << "mode " << c.mode << " cell " << c.j << " of " << c.length;
        // The pen of an unlit cell is not checked, as nothing is drawn with it.
        if (c.lit) {
            EXPECT_EQ(pen, c.pen) << "mode " << c.mode << " cell " << c.j << " of " << c.length;
        }
    }
}

// A field over 10 x 19 cells put together by hand: three columns of length 10
// over a terminal of 3 x 5.
struct Fixture {
    Rain rain;
    RainColumn columns[3];
    Fixture() : rain(), columns()
    {
        rain.cell_w = TERM_CELL_W;
        rain.cell_h = TERM_CELL_H;
        rain.width = 3 * TERM_CELL_W;
        rain.height = 5 * TERM_CELL_H;
        // Points into this same object: a copied Fixture would still refer to the columns of the
        // one it was copied from.
        rain.columns = columns;
        rain.column_count = 3;
        memcpy(rain.color, kAmber, 3);
        rain.glyph_count = 3;
        rain.glyph_set[0] = 0xFF71;  // ｱ
        rain.glyph_set[1] = 0xFF72;
        rain.glyph_set[2] = 'Z';
        for (int i = 0; i < 3; i++) {
            RainColumn &col = columns[i];
            col.column = i;
            col.length = 10;
            col.shown = 1;
            // Not a multiple of the three glyphs, so reading the ring without adding head would
            // give cell 0 another glyph.
            col.head = 7;
            for (int k = 0; k < RAIN_RING; k++) {
                col.glyphs[k] = RainGlyph_Slot(k % 3);
            }
        }
        // Column 0 starts 33 pixels above the screen: its cell 0 is on row -2.
        columns[0].y = -33;
        // Its position alone would put cells on all five rows, so blanks there show that the shown
        // flag is obeyed.
        columns[1].shown = 0;
        columns[1].y = 0;
        // Column 2's cells 0 and 1 fall on rows 3 and 4, the last.
        columns[2].y = 3 * TERM_CELL_H + 18;
    }
    // The expected character, worked out from the rule the constructor fills the ring by (slot k
    // holds glyph k % 3) and not by decoding the slot.
    uint32_t Glyph(int i, int j) const
    {
        return rain.glyph_set[(columns[i].head + j) % RAIN_RING % 3];
    }
};

TEST(TermGrid, FillPutsEachCellOnItsRowWithTheWindowsColour)
{
    Fixture f;
    TermGrid *grid = TermGrid_Create(3, 5, TERM_COLOR_TRUE);
    ASSERT_NE(grid, nullptr);
    TermGrid_Fill(grid, &f.rain);
    // Reads the grid anew at each call, so it also sees the later fills. Cells are stored row by
    // row, three to a row.
    auto cell = [&](int row, int col) { return grid->cells[row * 3 + col]; };
    for (int row = 0; row < 5; row++) {
        // Division that truncates towards zero would give -1 here and be one cell off on every
        // row.
        const int j = row + 2;  // floor(-33 / 19) = -2
        const int level = j * 25;
        EXPECT_EQ(cell(row, 0).code, f.Glyph(0, j)) << "row " << row;
        // Row 0 holds cell 2 at level 50: red 50, green 176 * 50 / 255 = 34, so 0x322200.
        EXPECT_EQ(cell(row, 0).pen, (uint32_t)(255 * level / 255 << 16 | 176 * level / 255 << 8))
            << "row " << row;
        EXPECT_EQ(cell(row, 1).code, 0u) << "hidden column, row " << row;
    }
    for (int row = 0; row < 3; row++) {
        EXPECT_EQ(cell(row, 2).code, 0u) << "above column 2, row " << row;
    }
    EXPECT_EQ(cell(3, 2).code, 0u) << "black top cell";
    EXPECT_EQ(cell(4, 2).code, f.Glyph(2, 1));
    EXPECT_EQ(cell(4, 2).pen, 0x191100u);  // level 25

    // The bottom cell in white, once the column has come down.
    f.columns[0].y = 0;
    // The same grid is filled again, so what the first fill left in it must be replaced.
    TermGrid_Fill(grid, &f.rain);
    EXPECT_EQ(cell(4, 0).pen, 0x644500u);  // level 100
    // Five rows up, row 4 shows cell 9, the last of ten, which is white instead of faded amber.
    f.columns[0].y = -5 * TERM_CELL_H;
    TermGrid_Fill(grid, &f.rain);
    EXPECT_EQ(cell(4, 0).code, f.Glyph(0, 9));
    EXPECT_EQ(cell(4, 0).pen, 0xFFFFFFu);
    TermGrid_Destroy(grid);
}

TEST(TermGrid, RefusesNoSizeAndDestroyAcceptsNone)
{
    EXPECT_EQ(TermGrid_Create(0, 5, TERM_COLOR_16), nullptr);
    EXPECT_EQ(TermGrid_Create(5, -1, TERM_COLOR_16), nullptr);
    EXPECT_EQ(TermWriter_Create(0, 0, TERM_COLOR_16, TERM_BACKGROUND_BLACK), nullptr);
    TermGrid_Destroy(nullptr);
    TermWriter_Destroy(nullptr);
}

// A grid of `cols` x `rows` with the given cells lit.
struct Lit {
    // Rows and columns count from 0 here, while the cursor positions in the expected bytes count
    // from 1.
    int row, col;
    uint32_t code, pen;
};

// Cells not listed stay as TermGrid_Create leaves them, which the tests take as blank. The caller
// destroys the grid.
static TermGrid *GridOf(int cols, int rows, TermColorMode mode, const std::vector<Lit> &lit)
{
    TermGrid *grid = TermGrid_Create(cols, rows, mode);
    for (const Lit &l : lit) {
        grid->cells[l.row * cols + l.col] = TermCell{l.code, l.pen};
    }
    return grid;
}

// Plays a terminal that takes the whole frame: the bytes are copied out of the writer's own
// buffer, then TermWriter_Sent is told, and the next frame is expected to hold only the difference
// from this one.
static std::string Frame(TermWriter *writer, const TermGrid *next)
{
    const size_t length = TermWriter_Frame(writer, next);
    std::string bytes(writer->bytes, length);
    TermWriter_Sent(writer);
    return bytes;
}

TEST(TermWriter, SendsOnlyChangedCellsAndEachColourOnce)
{
    TermWriter *writer = TermWriter_Create(6, 3, TERM_COLOR_256, TERM_BACKGROUND_BLACK);
    ASSERT_NE(writer, nullptr);
    TermWriter_Clear(writer);
    TermGrid *first = GridOf(6, 3, TERM_COLOR_256,
                             {{0, 0, 'a', 46}, {0, 1, 'b', 46}, {0, 4, 'c', 46}, {2, 3, 'd', 231}});
    // After "ab" the cursor is at column 2, and 2C jumps the two blanks to reach "c", which needs
    // no colour code because 46 is still set. 3;4H is row 2, column 3 of the grid.
    EXPECT_EQ(Frame(writer, first), "\x1b[0;48;5;16m\x1b[2J"
                                    "\x1b[1H\x1b[38;5;46mab\x1b[2Cc"
                                    "\x1b[3;4H\x1b[38;5;231md");
    // Nothing changed: nothing to send.
    EXPECT_EQ(Frame(writer, first), "");

    // One cell blank, one new in the colour already set, one new colour.
    TermGrid *second =
        GridOf(6, 3, TERM_COLOR_256,
               {{0, 0, 'a', 46}, {0, 4, 'c', 46}, {1, 0, 'e', 231}, {2, 3, 'd', 22}});
    // The cell that held "b" is wiped with a space. "e" needs no colour code, since 231 is still
    // set from the frame before; "d" is the same character but is sent again for its new colour.
    EXPECT_EQ(Frame(writer, second), "\x1b[1;2H \x1b[2He\x1b[3;4H\x1b[38;5;22md");
    TermGrid_Destroy(first);
    TermGrid_Destroy(second);
    TermWriter_Destroy(writer);
}

TEST(TermWriter, EachModeSendsItsOwnCodes)
{
    // Two neighbouring cells with different pens, so each mode must change colour between them
    // without moving the cursor. In mono the change is from bold, 1, to normal, 22.
    const struct {
        TermColorMode mode;
        uint32_t pens[2];
        const char *expected;
    } cases[] = {
        {TERM_COLOR_TRUE,
         {0xFFB000, 0x7D5600},
         "\x1b[0;48;2;0;0;0m\x1b[2J\x1b[1H\x1b[38;2;255;176;0mx\x1b[38;2;125;86;0my"},
        {TERM_COLOR_256, {214, 94}, "\x1b[0;48;5;16m\x1b[2J\x1b[1H\x1b[38;5;214mx\x1b[38;5;94my"},
        {TERM_COLOR_16, {97, 33}, "\x1b[0;40m\x1b[2J\x1b[1H\x1b[97mx\x1b[33my"},
        {TERM_COLOR_MONO, {1, 0}, "\x1b[0m\x1b[2J\x1b[1H\x1b[1mx\x1b[22my"},
    };
    for (const auto &c : cases) {
        TermWriter *writer = TermWriter_Create(2, 1, c.mode, TERM_BACKGROUND_BLACK);
        TermGrid *grid = GridOf(2, 1, c.mode, {{0, 0, 'x', c.pens[0]}, {0, 1, 'y', c.pens[1]}});
        TermWriter_Clear(writer);
        EXPECT_EQ(Frame(writer, grid), c.expected) << "mode " << c.mode;
        TermGrid_Destroy(grid);
        TermWriter_Destroy(writer);
    }
}

TEST(TermWriter, ACellAfterTheLastColumnIsPlacedAnew)
{
    // After the last column the cursor stays or waits to wrap: the next
    // cell, on the next row's start, is placed by position, never by wrap.
    TermWriter *writer = TermWriter_Create(2, 2, TERM_COLOR_16, TERM_BACKGROUND_BLACK);
    TermGrid *grid =
        GridOf(2, 2, TERM_COLOR_16, {{0, 1, 0xFF71, 32}, {1, 0, 'b', 32}, {1, 1, 'c', 32}});
    // TermWriter_Clear was not called, so no clear leads the frame. U+FF71 is three bytes in UTF-8
    // but fills one cell. "c" directly follows "b" and needs no placing.
    EXPECT_EQ(Frame(writer, grid), "\x1b[1;2H\x1b[32m\xef\xbd\xb1\x1b[2Hbc");
    TermGrid *blank = GridOf(2, 2, TERM_COLOR_16, {});
    // Spaces need no colour code, as they show no foreground.
    EXPECT_EQ(Frame(writer, blank), "\x1b[1;2H \x1b[2H  ");
    TermGrid_Destroy(grid);
    TermGrid_Destroy(blank);
    TermWriter_Destroy(writer);
}

// The background codes (40 to 47, 100 to 107, 48;...) among the SGR codes of
// `bytes`, a colour's numbers not mistaken for codes.
static std::vector<std::string> BackgroundCodes(const std::string &bytes)
{
    std::vector<std::string> found;
    for (size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
        // The letter that ends the sequence tells its kind: cursor moves and clears are passed
        // over, and only "m" sets colours.
        const size_t end = bytes.find_first_of("ABCDHJKm", at + 2);
        if (end == std::string::npos || bytes[end] != 'm') {
            continue;
        }
        std::vector<int> codes;
        const std::string params = bytes.substr(at + 2, end - at - 2);
        // Running up to and including the size makes an empty parameter list count as one code, 0,
        // which is what a bare "m" means.
        for (size_t p = 0; p <= params.size();) {
            const size_t semi = std::min(params.find(';', p), params.size());
            codes.push_back(atoi(params.substr(p, semi - p).c_str()));
            p = semi + 1;
        }
        for (size_t k = 0; k < codes.size(); k++) {
            const int c = codes[k];
            if (c == 38 && k + 1 < codes.size()) {
                // Steps over 5;n or 2;r;g;b. Without this, the 46 in 38;5;46 would pass for a
                // background code.
                k += codes[k + 1] == 5 ? 2 : 4;
            } else if (c == 48 || (c >= 40 && c <= 47) || (c >= 100 && c <= 107)) {
                found.push_back(bytes.substr(at, end - at + 1));
            }
        }
    }
    return found;
}

// Over the terminal's own background the lit cells are sent exactly as over
// black: only the clear differs, and no code ever paints a cell's ground.
TEST(TermWriter, TheTerminalsBackgroundChangesOnlyTheClear)
{
    const struct {
        TermColorMode mode;
        const char *black_clear;
    } cases[] = {
        {TERM_COLOR_TRUE, "\x1b[0;48;2;0;0;0m\x1b[2J"},
        {TERM_COLOR_256, "\x1b[0;48;5;16m\x1b[2J"},
        {TERM_COLOR_16, "\x1b[0;40m\x1b[2J"},
        {TERM_COLOR_MONO, "\x1b[0m\x1b[2J"},
    };
    RainSettings settings;
    RainSettings_Default(&settings, RAIN_POINTS);
    // A fixed seed gives the same field in each run and in each mode.
    settings.seeded = 1;
    settings.seed = 12;
    memcpy(settings.color, kAmber, 3);
    for (const auto &c : cases) {
        Rain *rain = TermRain_Create(30, 12, &settings);
        TermGrid *grid = TermGrid_Create(30, 12, c.mode);
        TermWriter *black = TermWriter_Create(30, 12, c.mode, TERM_BACKGROUND_BLACK);
        TermWriter *own = TermWriter_Create(30, 12, c.mode, TERM_BACKGROUND_TERMINAL);
        ASSERT_TRUE(rain && grid && black && own);
        TermWriter_Clear(black);
        TermWriter_Clear(own);
        size_t lit_bytes = 0;
        for (int tick = 0; tick < 200; tick++) {
            TermGrid_Fill(grid, rain);
            // Both writers get the same grid, but each keeps its own record of what it has sent.
            std::string from_black = Frame(black, grid), from_own = Frame(own, grid);
            // Only the first frame carries the clear. It is checked and cut off here, so that the
            // rest can be compared byte for byte.
            if (tick == 0) {
                ASSERT_EQ(from_black.substr(0, strlen(c.black_clear)), c.black_clear);
                const std::string own_clear = "\x1b[0m\x1b[2J";
                ASSERT_EQ(from_own.substr(0, own_clear.size()), own_clear) << "mode " << c.mode;
                from_black.erase(0, strlen(c.black_clear));
                from_own.erase(0, own_clear.size());
            }
            ASSERT_EQ(from_own, from_black) << "mode " << c.mode << ", tick " << tick;
            EXPECT_EQ(BackgroundCodes(from_own), std::vector<std::string>())
                << "mode " << c.mode << ", tick " << tick;
            lit_bytes += from_own.size();
            Rain_Tick(rain);
        }
        // Two writers that sent nothing would agree as well, so the run must have produced real
        // output.
        EXPECT_GT(lit_bytes, 1000u) << "mode " << c.mode;
        // The black ground is what the codes look for.
        EXPECT_EQ(BackgroundCodes(c.black_clear).size(), c.mode == TERM_COLOR_MONO ? 0u : 1u);
        TermWriter_Destroy(own);
        TermWriter_Destroy(black);
        TermGrid_Destroy(grid);
        TermRain_Destroy(rain);
    }
}
