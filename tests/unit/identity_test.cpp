// SPDX-License-Identifier: Zlib
// The program's frame, with its cached glyphs, rain layer and overlay text,
// against the reference that renders everything anew: not one channel of one
// pixel may differ.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "alloc_count.h"
#include "app/app.h"
#include "fake_texture.h"
#include "fake_ttf.h"
#include "log_capture.h"
#include "rain/paint.h"
#include "rain/rain.h"
#include "reference.h"
#include "test_renderer.h"

enum { W = 800, H = 600 };

using Pixels = std::vector<Uint32>;

// Red, green and blue must match; the frame's alpha never reaches the screen.
static ::testing::AssertionResult Same(const Pixels &fast, const Pixels &reference)
{
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < fast.size(); i++) {
        if ((fast[i] ^ reference[i]) & 0xFFFFFF && differ++ == 0) {
            first = i;
        }
    }
    if (differ == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << differ << " pixels differ; the first at (" << first % W << ", " << first / W
           << "): " << std::hex << fast[first] << " against " << reference[first];
}

static size_t Lit(const Pixels &pixels)
{
    size_t lit = 0;
    for (Uint32 p : pixels) {
        lit += (p & 0xFFFFFF) != 0;
    }
    return lit;
}

class Identity : public ::testing::Test
{
  protected:
    TestRenderer target;
    App app = {};

    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(UseDefaultRenderer ? SDL_INIT_VIDEO : SDL_INIT_EVENTS), 0)
            << SDL_GetError();
        ASSERT_EQ(TTF_Init(), 0) << SDL_GetError();
        srand(7);
        ActiveRain = Rain_Create(W, H);
        ASSERT_NE(ActiveRain, nullptr);
        ASSERT_TRUE(target.Create(W, H)) << SDL_GetError();
        RecordProperty("renderer", target.Name());
        if (UseDefaultRenderer) {
            printf("renderer: %s %s\n", target.Name(), target.Driver());
        }
        app.renderer = target.renderer;
        app.font = TTF_OpenFontIndexRW(
            OpenResourceStream(nullptr, RESOURCE_FONT, RESOURCE_TYPE_FONT), 1, 18, 0);
        ASSERT_NE(app.font, nullptr) << SDL_GetError();
        app.show_fps = 1;
    }

    void TearDown() override
    {
        RealTargets();
        RealReadback();
        RealTextSize();
        App_ReleaseTextures(&app);
        Rain_Destroy(ActiveRain);
        ActiveRain = nullptr;
        TTF_CloseFont(app.font);
        target.Destroy();
        TTF_Quit();
        SDL_Quit();
    }

    Pixels Read()
    {
        Pixels pixels((size_t)W * H);
        EXPECT_EQ(SDL_RenderReadPixels(app.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                       pixels.data(), W * 4),
                  0)
            << SDL_GetError();
        return pixels;
    }

    Pixels Fast(float elapsed_ms)
    {
        App_ComposeFrame(&app, elapsed_ms);
        return Read();
    }

    Pixels Reference(float elapsed_ms)
    {
        SDL_SetRenderDrawColor(app.renderer, 0, 0, 0, 255);
        SDL_RenderClear(app.renderer);
        Reference_RainDraw(app.renderer);
        if (app.show_fps) {
            Reference_DrawFps(&app, elapsed_ms);
        }
        return Read();
    }

    // Both overlays' counters fed the same frames, ending with both showing
    // `count` (at least 1), whatever they held before; the last frame is drawn.
    void ShowCount(int count, Pixels &fast, Pixels &reference)
    {
        // Two whole seconds leave each counter at one frame of a new window.
        for (int i = 0; i < 2; i++) {
            App_DrawFps(&app, 1000.0f);
            Reference_DrawFps(&app, 1000.0f);
        }
        for (int i = 1; i < count; i++) {
            App_DrawFps(&app, 0.0f);
            Reference_DrawFps(&app, 0.0f);
        }
        fast = Fast(1000.0f);
        reference = Reference(1000.0f);
    }

    // Draws each state of the table below both ways.
    void ExpectEveryStateIdentical();
    // Paints each state of the table below and draws it per cell.
    void ExpectPainterIdentical();

    bool Software()
    {
        SDL_RendererInfo info;
        EXPECT_EQ(SDL_GetRendererInfo(app.renderer, &info), 0) << SDL_GetError();
        return info.flags & SDL_RENDERER_SOFTWARE;
    }
};

// Field states, each set on the field left by the one before.
struct State {
    const char *name;
    void (*set)(Rain *rain);
    bool ticked;  // reached by ticks alone, so the layer must notice by itself
};

static void Nothing(Rain *) {}

static void Ticks(Rain *rain, int count)
{
    for (int i = 0; i < count; i++) {
        Rain_Tick(rain);
    }
}

static const State kStates[] = {
    {"fresh", Nothing, false},
    {"mid-fall", [](Rain *rain) { Ticks(rain, 40); }, true},
    {"steady, after many re-launches", [](Rain *rain) { Ticks(rain, 900); }, true},
    {"just re-launched",
     [](Rain *rain) {
         for (int t = 0; t < 3000; t++) {
             Rain_Tick(rain);
             for (int i = 0; i < rain->column_count; i++) {
                 if (rain->columns[i].y == -rain->height) {
                     return;
                 }
             }
         }
         ADD_FAILURE() << "no column was re-launched";
     },
     true},
    {"partly above and below the window",
     [](Rain *rain) {
         for (int i = 0; i < rain->column_count; i++) {
             RainColumn *col = &rain->columns[i];
             const int tall = rain->cell_h * col->length;
             const int y[] = {-tall, -tall + 1, -tall / 2 - 3,        -7,
                              0,     H - tall,  H - rain->cell_h + 5, H - 1,
                              H,     -tall - 1};
             col->y = y[i % 10];
         }
     },
     false},
    {"every length",
     [](Rain *rain) {
         for (int i = 0; i < rain->column_count; i++) {
             rain->columns[i].length = 10 + i % 10;
             rain->columns[i].y = i / 10 * 40 - 30;
         }
     },
     false},
    {"head wrapping, every glyph",
     [](Rain *rain) {
         for (int i = 0; i < rain->column_count; i++) {
             RainColumn *col = &rain->columns[i];
             col->head = i % RAIN_RING;
             col->length = 19;
             col->y = i % 5 * 30 - 10;
             for (int k = 0; k < RAIN_RING; k++) {
                 col->glyphs[k] = (unsigned char)(33 + (i * RAIN_RING + k) % 93);
             }
         }
     },
     false},
    {"the wider glyph, clipped at both edges",
     [](Rain *rain) {
         for (int i = 0; i < rain->column_count; i++) {
             RainColumn *col = &rain->columns[i];
             SDL_memset(col->glyphs, '_', sizeof col->glyphs);
             col->y = i % 2 ? -rain->cell_h * col->length + 7 : H - rain->cell_h * 3 - 4;
         }
     },
     false},
};

void Identity::ExpectEveryStateIdentical()
{
    for (const State &state : kStates) {
        SCOPED_TRACE(state.name);
        state.set(ActiveRain);
        if (!state.ticked) {
            Rain_ReleaseTextures(ActiveRain);
        }
        const Pixels fast = Fast(0.0f);
        const Pixels reference = Reference(0.0f);
        EXPECT_TRUE(Same(fast, reference));
        if (state.set != Nothing) {
            EXPECT_GT(Lit(reference), 1000u) << "the state shows too little to prove anything";
        }
    }
}

TEST_F(Identity, EveryFieldStateDrawsTheReferencePixels)
{
    ExpectEveryStateIdentical();
    // A GPU composes the layer from cells it drew once; the software renderer
    // draws the layer itself.
    SDL_RendererInfo info;
    ASSERT_EQ(SDL_GetRendererInfo(app.renderer, &info), 0) << SDL_GetError();
    const bool software = info.flags & SDL_RENDERER_SOFTWARE;
    EXPECT_EQ(ActiveRain->canvas.shades != nullptr, !software);
}

TEST_F(Identity, EveryFieldStateDrawsTheReferencePixelsWithoutReadingBack)
{
    FakeNoReadback();
    ExpectEveryStateIdentical();
    EXPECT_NE(ActiveRain->canvas.layer, nullptr);  // drawn as the software renderer's is
    EXPECT_EQ(ActiveRain->canvas.shades, nullptr);
}

TEST_F(Identity, EveryFieldStateDrawsTheReferencePixelsWithoutRenderTargets)
{
    FakeNoTargets();
    ExpectEveryStateIdentical();
    EXPECT_EQ(ActiveRain->canvas.layer, nullptr);
}

// The saver paints the window's own pixels, blending as a GPU does: every
// state, painted over the one before as ticks would leave it, is the
// reference a GPU draws.
void Identity::ExpectPainterIdentical()
{
    SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    RainPainter *painter = RainPainter_Create(ActiveRain, surface->format);
    ASSERT_NE(painter, nullptr) << SDL_GetError();
    app.show_fps = 0;
    for (const State &state : kStates) {
        SCOPED_TRACE(state.name);
        state.set(ActiveRain);
        int count = 0;
        RainPainter_Paint(painter, ActiveRain, surface, &count);
        const Uint32 *p = (const Uint32 *)surface->pixels;
        EXPECT_TRUE(Same(Pixels(p, p + W * H), Reference(0.0f)));
    }
    RainPainter_Destroy(painter);
    SDL_FreeSurface(surface);
}

TEST_F(Identity, PainterPaintsTheReferencePixels)
{
    if (Software()) {
        GTEST_SKIP() << "the software renderer rounds its blending otherwise";
    }
    ExpectPainterIdentical();
}

// The looks a user can choose beyond the colour and size: the glow and the
// film set's mirrored glyphs, alone and together.
struct Look {
    const char *name;
    std::vector<std::pair<const char *, const char *>> settings;
    int points;
};

static const Look kLooks[] = {
    {"glow 100", {{"glow", "100"}}, 16},
    {"the film set", {{"charset", "film"}}, 16},
    // The film set's broken bar is narrower than its cell: at some sizes (26
    // points) a GPU rounds its scaled copy by where the cell lies, as it
    // rounds the default set's at 24 points; at 24 points it does not.
    {"the film set glowing at 60 in cyan at 24 points",
     {{"charset", "film"}, {"glow", "60"}, {"color", "cyan"}},
     24},
    {"the faintest glow in a colour of one's own at 9 points",
     {{"glow", "1"}, {"color", "#4080ff"}},
     9},
};

TEST_F(Identity, EveryLookDrawsTheReferencePixelsOnEveryPath)
{
    for (const Look &look : kLooks) {
        SCOPED_TRACE(look.name);
        RainSettings settings;
        RainSettings_Default(&settings, look.points);
        for (const auto &setting : look.settings) {
            char why[200];
            ASSERT_EQ(RainSettings_Set(&settings, setting.first, setting.second, why, sizeof why),
                      RAIN_SETTING_SET);
        }
        const bool software = Software();
        for (int path = 0; path < (software ? 3 : 2); path++) {
            SCOPED_TRACE(path == 0 ? "the layer" : path == 1 ? "the painter" : "no render targets");
            if (path == 1 && software) {
                continue;  // the painter blends as a GPU does
            }
            Rain_Destroy(ActiveRain);
            srand(7);
            ActiveRain = Rain_CreateWith(W, H, &settings, look.points);
            ASSERT_NE(ActiveRain, nullptr) << SDL_GetError();
            if (path == 1) {
                ExpectPainterIdentical();
                continue;
            }
            if (path == 2) {
                FakeNoTargets();
            }
            app.show_fps = 1;
            ExpectEveryStateIdentical();
            RealTargets();
        }
    }
}

TEST_F(Identity, OverlayDrawsTheReferencePixels)
{
    Ticks(ActiveRain, 300);  // over moving rain, as in the program
    const int counts[] = {1, 42, 999, 12345};
    for (int count : counts) {
        SCOPED_TRACE(count);
        Pixels fast, reference;
        ShowCount(count, fast, reference);
        EXPECT_TRUE(Same(fast, reference));
    }
    // A failed measurement scales the text into the default box and logs its
    // line, every frame, on both paths.
    LogCapture log;
    FakeTextSizeFailure();
    Pixels fast, reference;
    ShowCount(77, fast, reference);
    EXPECT_TRUE(Same(fast, reference));
    EXPECT_EQ(log.lines.size(), 2u * (77 + 2));  // ShowCount draws count + 2 frames each way
}

TEST_F(Identity, OverlayTextIsRenderedOnlyWhenTheNumberChanges)
{
    Pixels fast, reference;
    ShowCount(5, fast, reference);
    struct Case {
        float elapsed_ms;
        bool renders;
    };
    const Case cases[] = {{0.0f, false}, {400.0f, false}, {600.0f, true}, {0.0f, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.elapsed_ms);
        const long before = SdlAllocations();
        App_DrawFps(&app, c.elapsed_ms);
        EXPECT_EQ(SdlAllocations() > before, c.renders);
    }
}

// A visible column moved by hand, behind the ticks' back: the layer shows the
// change only once it is redrawn.
static void MoveAVisibleColumn(Rain *rain)
{
    for (int i = 0; i < rain->column_count; i++) {
        RainColumn *col = &rain->columns[i];
        if (col->y > 0 && col->y < H / 2) {
            col->y += 2 * rain->cell_h;
            return;
        }
    }
    ADD_FAILURE() << "no column in sight";
}

TEST_F(Identity, LayerIsRedrawnAfterATickOrALossOnly)
{
    struct Case {
        const char *what;
        Uint32 event;  // pushed and handled as the loop would; 0 runs a tick instead
        bool redrawn;
    };
    const Case cases[] = {
        {"window moved", SDL_WINDOWEVENT, false},
        {"key pressed", SDL_KEYDOWN, false},
        {"pointer moved", SDL_MOUSEMOTION, false},
        {"render targets reset", SDL_RENDER_TARGETS_RESET, true},
        {"render device reset", SDL_RENDER_DEVICE_RESET, true},
        {"tick", 0, true},
    };
    app.show_fps = 0;
    Ticks(ActiveRain, 60);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Pixels before = Fast(0.0f);
        MoveAVisibleColumn(ActiveRain);
        if (c.event) {
            // Through the queue and drained as the loop drains it.
            SDL_Event event;
            SDL_zero(event);
            event.type = c.event;
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
            int handled = 0;
            while (SDL_PollEvent(&event)) {
                EXPECT_EQ(App_HandleEvent(&app, &event), 0);
                handled += event.type == c.event;
            }
            EXPECT_GE(handled, 1);  // a real window adds events of its own
        } else {
            Rain_Tick(ActiveRain);
        }
        const Pixels after = Fast(0.0f);
        const Pixels reference = Reference(0.0f);
        ASSERT_FALSE(Same(before, reference)) << "the change does not show";
        EXPECT_TRUE(Same(after, c.redrawn ? reference : before));
    }
}
