// SPDX-License-Identifier: Zlib
// A terminal emulator in the test replays the frames the writer makes: the
// screen it ends with must be the last grid, and nothing may scroll it.
#include <gtest/gtest.h>
#include <string.h>
#include <vterm.h>

#include "term/grid.h"
#include "term/term.h"

// Feeds the writer's bytes to a libvterm emulator and compares its screen, cell by cell, with the
// grid they were made from. For each tick the grid is filled from the rain, a frame is made and
// fed, the writer is told it was sent, the screens are compared, and only then does the rain move
// on. One emulator lives through all the ticks of a case, so whatever an earlier frame left behind
// shows up in a later comparison. Its callbacks note the alternate screen and count lines pushed
// to the scrollback.
struct Emulator {
    VTerm *vt;
    VTermScreen *screen;
    int scrolled = 0;
    int altscreen = 0;

    // vterm_new takes rows first, the reverse of this constructor. The initialisers run in the
    // order the members are declared, so vt has to stay declared before screen, which is obtained
    // from it.
    Emulator(int cols, int rows) : vt(vterm_new(rows, cols)), screen(vterm_obtain_screen(vt))
    {
        vterm_set_utf8(vt, 1);
        // Static because libvterm keeps the pointer, not a copy. The slots go by position: the
        // fourth hears of property changes, the seventh of a line pushed to the scrollback.
        static const VTermScreenCallbacks kCallbacks = {
            nullptr,
            nullptr,
            nullptr,
            [](VTermProp prop, VTermValue *value, void *user) {
                if (prop == VTERM_PROP_ALTSCREEN) {
                    ((Emulator *)user)->altscreen = value->boolean;
                }
                return 1;
            },
            nullptr,
            nullptr,
            [](int, const VTermScreenCell *, void *user) {
                ((Emulator *)user)->scrolled++;
                return 1;
            },
            nullptr,
        };
        // The callbacks get this object's address, so an Emulator must stay where it was built and
        // not be copied.
        vterm_screen_set_callbacks(screen, &kCallbacks, this);
        // Without this libvterm has no second buffer and does not report the switch, so altscreen
        // would stay 0.
        vterm_screen_enable_altscreen(screen, 1);
        // A screen has to be reset before its first use.
        vterm_screen_reset(screen, 1);
    }
    ~Emulator()
    {
        // The screen belongs to vt and goes with it.
        vterm_free(vt);
    }
    void Feed(const char *bytes, size_t length)
    {
        vterm_input_write(vt, bytes, length);
        vterm_screen_flush_damage(screen);
    }
};

// The background the mode paints, and a lit cell's colour, as the emulator
// keeps them. The terminal's own is its default in every mode.
static bool IsGround(TermColorMode mode, TermBackground background, const VTermColor &bg)
{
    // Comes before the mode, as with the terminal's own background no mode may paint one.
    if (background == TERM_BACKGROUND_TERMINAL) {
        return VTERM_COLOR_IS_DEFAULT_BG(&bg);
    }
    switch (mode) {
    case TERM_COLOR_TRUE:
        return VTERM_COLOR_IS_RGB(&bg) && bg.rgb.red == 0 && bg.rgb.green == 0 && bg.rgb.blue == 0;
    // Index 16 is the black of the 256-colour palette's cube, apart from the first sixteen that
    // terminals let users recolour.
    case TERM_COLOR_256:
        return VTERM_COLOR_IS_INDEXED(&bg) && bg.indexed.idx == 16;
    // An explicit black, index 0, is not the same as the default background, so the default flag
    // must be off.
    case TERM_COLOR_16:
        return VTERM_COLOR_IS_INDEXED(&bg) && bg.indexed.idx == 0 &&
               !VTERM_COLOR_IS_DEFAULT_BG(&bg);
    case TERM_COLOR_MONO:
        return VTERM_COLOR_IS_DEFAULT_BG(&bg);
    }
    // Reached only by a mode outside the enum, which then counts as a mismatch.
    return false;
}

static bool HasPen(TermColorMode mode, const VTermScreenCell &cell, uint32_t pen)
{
    const VTermColor &fg = cell.fg;
    switch (mode) {
    // The pen is 0xRRGGBB, so #ffb000 is 0xffb000. The default foreground may be stored as RGB
    // too, hence the flag: the colour must really have been set.
    case TERM_COLOR_TRUE:
        return VTERM_COLOR_IS_RGB(&fg) && !VTERM_COLOR_IS_DEFAULT_FG(&fg) &&
               (uint32_t)(fg.rgb.red << 16 | fg.rgb.green << 8 | fg.rgb.blue) == pen;
    case TERM_COLOR_256:
        return VTERM_COLOR_IS_INDEXED(&fg) && fg.indexed.idx == pen;
    // The pen is the SGR number: 30 to 37 become indices 0 to 7 and 90 to 97 become 8 to 15, so 33
    // gives 3 and 93 gives 11. Bold must be off, so brightness comes from the number alone.
    case TERM_COLOR_16:
        return VTERM_COLOR_IS_INDEXED(&fg) && !cell.attrs.bold &&
               fg.indexed.idx == (pen >= 90 ? pen - 90 + 8 : pen - 30);
    // Here the pen is 1 for bold and 0 for plain, in the default colour.
    case TERM_COLOR_MONO:
        return VTERM_COLOR_IS_DEFAULT_FG(&fg) && cell.attrs.bold == pen;
    }
    return false;
}

// Where the emulator's screen differs from the grid: "" when nowhere.
static std::string Difference(const Emulator &emulator, const TermGrid *grid,
                              TermBackground background)
{
    for (int row = 0; row < grid->rows; row++) {
        for (int col = 0; col < grid->cols; col++) {
            VTermScreenCell cell;
            vterm_screen_get_cell(emulator.screen, VTermPos{row, col}, &cell);
            // Cells lie row by row: in 40 columns, row 2 column 3 is cell 83.
            const TermCell &want = grid->cells[row * grid->cols + col];
            // libvterm gives 0 for a cell with nothing in it, so an erased cell and a written
            // space count as the same.
            const uint32_t shown = cell.chars[0] == 0 ? ' ' : cell.chars[0];
            // An unlit cell need only be blank, whatever its pen. A lit one must hold that single
            // character, one column wide with nothing combined onto it, in the right pen.
            const bool same = want.code == 0
                                  ? shown == ' '
                                  : shown == want.code && cell.width == 1 && cell.chars[1] == 0 &&
                                        HasPen(grid->mode, cell, want.pen);
            // The background is checked for unlit cells as well.
            if (!same || !IsGround(grid->mode, background, cell.bg)) {
                return "row " + std::to_string(row) + " column " + std::to_string(col) + ": U+" +
                       std::to_string(shown) + " where U+" + std::to_string(want.code);
            }
        }
    }
    return "";
}

struct ReplayCase {
    TermColorMode mode;
    TermBackground background;
    const char *color;
    RainCharset charset;
    int density;
    int cols, rows;
};

TEST(TermReplay, ScreenAfterEveryFrameIsTheGrid)
{
    // The same four set-ups run on both backgrounds, with small and uneven sizes.
    const ReplayCase cases[] = {
        {TERM_COLOR_TRUE, TERM_BACKGROUND_BLACK, "#ffb000", RAIN_CHARSET_KATAKANA, 100, 40, 12},
        {TERM_COLOR_256, TERM_BACKGROUND_BLACK, "#40e0d0", RAIN_CHARSET_ASCII, 70, 23, 9},
        {TERM_COLOR_16, TERM_BACKGROUND_BLACK, "amber", RAIN_CHARSET_HEX, 100, 31, 7},
        {TERM_COLOR_MONO, TERM_BACKGROUND_BLACK, "green", RAIN_CHARSET_KATAKANA, 100, 12, 20},
        // No cell on a ground of the program's own in any mode.
        {TERM_COLOR_TRUE, TERM_BACKGROUND_TERMINAL, "#ffb000", RAIN_CHARSET_KATAKANA, 100, 40, 12},
        {TERM_COLOR_256, TERM_BACKGROUND_TERMINAL, "#40e0d0", RAIN_CHARSET_ASCII, 70, 23, 9},
        {TERM_COLOR_16, TERM_BACKGROUND_TERMINAL, "amber", RAIN_CHARSET_HEX, 100, 31, 7},
        {TERM_COLOR_MONO, TERM_BACKGROUND_TERMINAL, "green", RAIN_CHARSET_KATAKANA, 100, 12, 20},
    };
    for (const ReplayCase &c : cases) {
        RainSettings settings;
        RainSettings_Default(&settings, RAIN_POINTS);
        char accepts[128];
        ASSERT_EQ(RainSettings_Set(&settings, "color", c.color, accepts, sizeof accepts),
                  RAIN_SETTING_SET);
        settings.charset = c.charset;
        settings.density = c.density;
        // A fixed seed makes each run rain alike, so a failure at a given tick can be repeated.
        settings.seeded = 1;
        settings.seed = 7;
        Rain *rain = TermRain_Create(c.cols, c.rows, &settings);
        TermGrid *grid = TermGrid_Create(c.cols, c.rows, c.mode);
        TermWriter *writer = TermWriter_Create(c.cols, c.rows, c.mode, c.background);
        ASSERT_TRUE(rain && grid && writer);
        Emulator emulator(c.cols, c.rows);
        emulator.Feed(TERM_ENTER, strlen(TERM_ENTER));
        TermWriter_Clear(writer);
        int bottom_right_lit = 0;
        for (int tick = 0; tick < 300; tick++) {
            TermGrid_Fill(grid, rain);
            emulator.Feed(writer->bytes, TermWriter_Frame(writer, grid));
            TermWriter_Sent(writer);
            // Must come before Rain_Tick and the next fill, while the grid still holds the frame
            // just fed.
            const std::string difference = Difference(emulator, grid, c.background);
            ASSERT_EQ(difference, "")
                << "mode " << c.mode << ", background " << c.background << ", tick " << tick;
            // The last cell, 479 for 40 x 12, is where a terminal may wrap and scroll. Counting
            // the ticks that light it shows the run did write there.
            bottom_right_lit += grid->cells[c.cols * c.rows - 1].code != 0;
            Rain_Tick(rain);
        }
        EXPECT_GT(bottom_right_lit, 0) << "the bottom-right cell never lit: mode " << c.mode;
        EXPECT_EQ(emulator.scrolled, 0) << "mode " << c.mode;
        EXPECT_EQ(emulator.altscreen, 1);
        // Leaving must bring back the main screen, which the callback reports as 0.
        emulator.Feed(TERM_LEAVE, strlen(TERM_LEAVE));
        EXPECT_EQ(emulator.altscreen, 0);
        TermWriter_Destroy(writer);
        TermGrid_Destroy(grid);
        TermRain_Destroy(rain);
    }
}
