// The renderer draws each frame that changed whole and leaves one like the
// last undrawn: what the window shows is, frame after frame and size after
// size, what a window opened afresh shows. Kept pictures of a frame's parts
// show the pixels of painting the parts straight into it.
#include "orvella/editors/controls/meters.hpp"
#include "orvella/editors/window/gl_renderer.hpp"
#include "orvella/editors/window/kept_layer.hpp"
#include "orvella/editors/window/window_loop.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <imgui.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

constexpr int k_width = 320;
constexpr int k_height = 200;
// A kept picture is painted into a texture, the frame into the window; the
// software rasteriser may round a soft edge one level apart in the two.
constexpr int k_texture_rounding = 1;

NativeWindowOptions window_options(const char* title, float x, int width = k_width, int height = k_height) {
    NativeWindowOptions o;
    o.title = title;
    o.app_id = "orvella-test";
    o.size = { static_cast<float>(width), static_cast<float>(height) };
    // Side by side: a window covered by another loses what it showed there.
    o.position = Vec2{ x, 0.0f };
    return o;
}

/** One window's frames drawn by hand, each shown as the window loop shows
    it, and read back from the X server: what the window really shows. */
struct Drawer {
    std::unique_ptr<WindowSession> session;
    std::vector<std::uint8_t> shown; ///< the picture the window shows now
    ImTextureID dots = nullptr;
    int width = k_width;
    int height = k_height;

    /** Draws one frame; false when it left the last picture up. */
    bool frame(const std::function<void(ImTextureID)>& body) {
        glfwMakeContextCurrent(session->window().handle());
        Ui& ui = session->ui();
        ui.begin_frame({ static_cast<float>(width), static_cast<float>(height) }, 1.0f / 60.0f);
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize({ static_cast<float>(width), static_cast<float>(height) });
        ImGui::Begin("##all", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        body(dots);
        ImGui::End();
        ImDrawData* data = ui.end_frame();
        const bool drawn = session->renderer().render(data, width, height, { 0.1f, 0.12f, 0.3f, 1.0f });
        if (drawn)
            glfwSwapBuffers(session->window().handle());
        shown = testing::shown_pixels(session->window().handle(), width, height);
        return drawn;
    }

    /** The window made `width` × `height` as the window system tells it. */
    void resize(int new_width, int new_height) {
        glfwSetWindowSize(session->window().handle(), new_width, new_height);
        XSync(glfwGetX11Display(), False);
        width = new_width;
        height = new_height;
    }

    void upload_dots() {
        glfwMakeContextCurrent(session->window().handle());
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                for (std::uint8_t c : { static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 30),
                                        std::uint8_t{ 200 }, static_cast<std::uint8_t>((x + y) % 2 ? 255 : 90) })
                    rgba.push_back(c);
        dots = session->ui().texture_uploader()->upload("dots", 8, 8, rgba.data(), {});
    }
};

class GlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server_.running())
            GTEST_SKIP() << "no private X server: " << server_.error();
        for (Drawer* d : { &kept_, &painted_ }) {
            auto opened = d == &kept_ ? WindowSession::open(window_options("kept", 0.0f))
                                      : WindowSession::open(window_options("painted", 400.0f));
            ASSERT_TRUE(opened.ok()) << opened.error().message;
            d->session = std::move(*opened);
        }
        // Drawn every frame with every part painted straight into it.
        painted_.session->renderer().reuse_frames(false);
        painted_.session->renderer().keep_layers(false);
    }
    void TearDown() override {
        for (Drawer* d : { &kept_, &painted_ })
            d->session.reset();
    }

    /** Draws each step's scene with pictures kept in one window and painted
        straight in the other, and checks the pixels and the pictures
        painted and kept after each. */
    template <typename Scene, typename Step>
    void draw_kept_steps(std::span<const Step> steps, void (*draw)(const Scene&)) {
        const GlRenderer& layers = kept_.session->renderer();
        Scene scene;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.change(scene);
            const std::uint64_t before = layers.layers_painted();
            const auto body = [&](ImTextureID) { draw(scene); };
            kept_.frame(body);
            ASSERT_TRUE(painted_.frame(body));
            EXPECT_EQ(testing::pixel_differences(kept_.shown, painted_.shown, k_width, k_texture_rounding), "");
            EXPECT_EQ(layers.layers_painted() - before, step.painted);
            EXPECT_EQ(layers.layers_kept(), step.kept);
        }
    }

    testing::XServer server_;
    Drawer kept_;
    Drawer painted_;
};

/** What each frame of the sequence changes. */
struct Scene {
    float line_x = 60.3f;       ///< a playhead: a thin line that moves
    float meter = 0.5f;         ///< a meter's bar, 0..1
    std::string readout = "0";  ///< a text whose glyphs change in number
    bool extra_clip = false;    ///< a command more, in the middle of the list
    bool popup = false;         ///< a list more, over the others
    float image_x = -1.0f;      ///< where the texture shows (none below 0)
    float everything = 0.0f;    ///< moves every shape at once
    bool meters = false;        ///< a row of narrow meters on the bottom edge
    std::array<float, 20> levels{ 0.9f, 0.1f, 0.5f, 0.7f, 0.2f, 0.95f, 0.3f, 0.6f, 0.05f, 0.8f,
                                  0.4f, 0.65f, 0.15f, 0.85f, 0.35f, 0.55f, 0.25f, 0.75f, 0.45f, 1.0f };
};

void draw_scene(const Scene& s, ImTextureID dots) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Rows of still shapes, some past an uneven clip, behind what moves.
    draw->PushClipRect({ 4.3f, 6.6f }, { 300.7f, 170.4f }, false);
    for (int row = 0; row < 14; ++row)
        for (int column = 0; column < 12; ++column) {
            const float x = -6.0f + s.everything + static_cast<float>(column) * 27.1f;
            const float y = 2.0f + static_cast<float>(row) * 12.7f;
            draw->AddRectFilled({ x, y }, { x + 22.4f, y + 9.2f },
                                IM_COL32(40 + column * 15, 90 + row * 9, 200, 180 + row * 5), 3.0f);
            draw->AddRect({ x, y }, { x + 22.4f, y + 9.2f }, IM_COL32(236, 237, 240, 200), 3.0f, 0, 1.3f);
        }
    if (s.extra_clip) {
        draw->PushClipRect({ 120.2f, 40.5f }, { 180.6f, 90.1f }, true);
        draw->AddCircleFilled({ 150.0f, 65.0f }, 30.0f, IM_COL32(255, 146, 56, 220));
        draw->PopClipRect();
    }
    draw->AddText({ 200.4f, 20.7f }, IM_COL32(255, 255, 255, 255), s.readout.c_str());
    draw->AddLine({ s.line_x, 0.0f }, { s.line_x, 180.0f }, IM_COL32(255, 220, 90, 230), 1.5f);
    draw->PopClipRect();
    // A meter in a clip of its own: a bar of as many segments as its level
    // asks for, between still scales drawn before and after it.
    draw->PushClipRect({ 305.0f, 10.0f }, { 315.0f, 190.0f }, false);
    for (int mark = 0; mark < 18; ++mark)
        draw->AddLine({ 305.0f, 10.5f + mark * 10.0f }, { 315.0f, 10.5f + mark * 10.0f }, IM_COL32(120, 120, 120, 255));
    for (int segment = 0; segment < static_cast<int>(s.meter * 30.0f); ++segment)
        draw->AddRectFilled({ 307.0f, 185.0f - segment * 6.0f }, { 313.0f, 189.7f - segment * 6.0f },
                            IM_COL32(60, 220 - segment * 4, 90, 200));
    for (int mark = 0; mark < 18; ++mark)
        draw->AddCircleFilled({ 306.0f, 15.0f + mark * 10.0f }, 1.5f, IM_COL32(200, 200, 200, 255));
    draw->PopClipRect();
    if (s.meters) {
        // Twenty narrow meters on the window's bottom edge, each moving on
        // its own: many small rectangles apart, drawn again under still
        // translucent shapes and lines that cross their edges.
        draw->PushClipRect({ 0.0f, 0.0f }, { 320.0f, 200.0f }, false);
        for (std::size_t i = 0; i < s.levels.size(); ++i) {
            const float x = 1.5f + static_cast<float>(i) * 15.9f;
            const float top = 200.0f - s.levels[i] * 60.0f;
            draw->AddRectFilledMultiColor({ x, top }, { x + 6.3f, 200.0f }, IM_COL32(250, 60, 40, 210),
                                          IM_COL32(250, 60, 40, 210), IM_COL32(40, 220, 90, 150),
                                          IM_COL32(40, 220, 90, 150));
        }
        draw->AddRectFilled({ 0.0f, 171.3f }, { 320.0f, 176.8f }, IM_COL32(255, 255, 255, 70), 2.0f);
        draw->AddLine({ -10.0f, 150.0f }, { 330.0f, 199.0f }, IM_COL32(255, 200, 60, 150), 1.7f);
        for (int mark = 0; mark < 12; ++mark)
            draw->AddLine({ 0.0f, 142.5f + mark * 5.0f }, { 320.0f, 142.5f + mark * 5.0f }, IM_COL32(0, 0, 0, 110));
        draw->PopClipRect();
    }
    if (s.image_x >= 0.0f && dots != nullptr)
        draw->AddImage(dots, { s.image_x, 120.0f }, { s.image_x + 40.5f, 160.5f });
    if (s.popup) {
        ImGui::SetNextWindowPos({ 70.0f, 50.0f });
        ImGui::SetNextWindowSize({ 90.0f, 60.0f });
        ImGui::Begin("##popup", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::TextUnformatted("a list more");
        ImGui::End();
    }
}

TEST_F(GlRendererTest, AFrameThatChangedOrResizedShowsWhatAWindowOpenedAtItsSizeShows) {
    struct Step {
        const char* what;
        std::function<void(Scene&)> change;
        int width;
        int height;
    };
    const Step steps[] = {
        { "the first frame", [](Scene&) {}, k_width, k_height },
        { "a line moves", [](Scene& s) { s.line_x += 3.7f; }, k_width, k_height },
        { "a list more, a texture shown", [](Scene& s) {
              s.popup = true;
              s.image_x = 30.2f;
          }, k_width, k_height },
        { "smaller", [](Scene&) {}, 200, 120 },
        { "larger than at first", [](Scene& s) { s.meters = true; }, 360, 240 },
        { "every shape moves", [](Scene& s) { s.everything = 1.6f; }, 360, 240 },
        { "back to the first size", [](Scene& s) { s.popup = false; }, k_width, k_height },
    };
    kept_.upload_dots();
    Scene scene;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(scene);
        const bool resized = step.width != kept_.width || step.height != kept_.height;
        if (resized)
            kept_.resize(step.width, step.height);
        const auto body = [&](ImTextureID dots) { draw_scene(scene, dots); };
        EXPECT_TRUE(kept_.frame(body));
        // The software driver shows the first frame at a new size in a
        // buffer of the old: the one after it is drawn too, and asked for.
        EXPECT_EQ(kept_.session->renderer().drew_at_new_size(), resized);
        if (resized) {
            EXPECT_TRUE(kept_.frame(body));
        }
        // The same frame again is left up: the window shows the one before.
        const std::vector<std::uint8_t> drawn = kept_.shown;
        EXPECT_FALSE(kept_.frame(body));
        EXPECT_EQ(testing::pixel_differences(kept_.shown, drawn, step.width), "");
        // A window of its own at that size, its first frame drawn; the
        // texture is shared by all contexts.
        Drawer fresh;
        auto opened = WindowSession::open(window_options("fresh", 400.0f, step.width, step.height));
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        fresh.session = std::move(*opened);
        fresh.width = step.width;
        fresh.height = step.height;
        fresh.dots = kept_.dots;
        ASSERT_TRUE(fresh.frame(body));
        ASSERT_FALSE(kept_.shown.empty());
        EXPECT_EQ(testing::pixel_differences(kept_.shown, fresh.shown, step.width), "");
    }
}

TEST_F(GlRendererTest, ScaleLinesPaintedAsOneRepeatingPictureShowThePixelsOfOneRectangleALine) {
    // A meter's scale is one quad over a picture of a line and two gaps
    // where its lines fall on rows of their own, 3 apart; each pixel must
    // be what a rectangle a line shows, over a ground of every colour.
    struct Case {
        const char* what;
        float left, right, top, bottom;
        bool as_one; ///< drawn as one quad, not a rectangle a line
    };
    const Case cases[] = {
        { "whole points: each line's edges through pixel centres", 20.0f, 27.0f, 10.0f, 190.0f, true },
        { "a quarter point down", 40.0f, 47.0f, 10.25f, 190.25f, true },
        { "half a point down: edges between rows", 60.0f, 67.0f, 10.5f, 190.5f, true },
        { "three quarters down", 80.0f, 87.0f, 10.75f, 190.75f, true },
        { "a hair above whole points", 100.0f, 107.0f, 9.998f, 189.998f, true },
        { "a hair below whole points", 120.0f, 127.0f, 10.002f, 190.002f, true },
        { "columns edged between pixels", 140.3f, 147.6f, 10.0f, 190.0f, true },
        { "the top just above a line", 160.0f, 167.0f, 186.9f, 190.0f, true },
        { "the top on a line: it is left out", 180.0f, 187.0f, 187.0f, 193.0f, true },
        { "no line fits", 200.0f, 207.0f, 187.5f, 190.0f, false },
    };
    const auto ground = [] {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        for (int band = 0; band < 20; ++band)
            draw->AddRectFilledMultiColor({ 0.0f, band * 10.0f }, { 320.0f, band * 10.0f + 10.0f },
                                          IM_COL32(band * 12, 255 - band * 9, 90, 255),
                                          IM_COL32(255 - band * 5, band * 13, 200, 255),
                                          IM_COL32(30, 120 + band * 6, 255 - band * 11, 255),
                                          IM_COL32(220, 40 + band * 10, band * 7, 255));
    };
    int as_one = 0;
    kept_.frame([&](ImTextureID) {
        ground();
        ImDrawList* draw = ImGui::GetWindowDrawList();
        for (const Case& c : cases)
            for (float y = c.bottom - 3.0f; y > c.top; y -= 3.0f)
                draw->AddRectFilled({ c.left, y - 0.5f }, { c.right, y + 0.5f }, IM_COL32(0, 0, 0, 110));
    });
    ASSERT_TRUE(painted_.frame([&](ImTextureID) {
        ground();
        ImDrawList* draw = ImGui::GetWindowDrawList();
        Painter p = painted_.session->ui().painter();
        for (const Case& c : cases) {
            const int before = draw->VtxBuffer.Size;
            paint_scale_lines(p, c.left, c.right, c.top, c.bottom);
            const int lines = std::max(0, static_cast<int>(std::ceil((c.bottom - 3.0f - c.top) / 3.0f)));
            if (c.as_one && lines > 1) {
                EXPECT_EQ(draw->VtxBuffer.Size - before, 4) << c.what;
                ++as_one;
            }
        }
    }));
    EXPECT_EQ(as_one, 7);
    EXPECT_EQ(testing::pixel_differences(kept_.shown, painted_.shown, k_width), "");
}


/** What each frame of the kept layers' sequence shows. */
struct LayerScene {
    float line_x = 40.3f;      ///< drawn over the layers
    float shape_a = 0.0f;      ///< moves layer A's shapes (its key follows)
    bool show_b = true;
    float b_y = 100.0f;        ///< layer B's top
    float b_x0 = 10.0f;        ///< layer B's left edge (not whole pixels: painted straight)
};

/** A layer's picture: an opaque ground, soft shapes off the pixel grid, a
    text, and a line crossing it whole, cut at its edges. */
void paint_layer_content(Painter& p, Rect rect, float shift, std::uint32_t tint) {
    p.rect_filled(rect, 0.0f, Rgba::rgb(30, 34, 40 + static_cast<std::uint8_t>(tint)));
    for (int i = 0; i < 5; ++i) {
        const float x = rect.min.x + 6.3f + shift + static_cast<float>(i) * 27.7f;
        p.rect({ { x, rect.min.y + 8.4f }, { x + 20.2f, rect.max.y - 9.6f } }, 4.0f,
               { 200, static_cast<std::uint8_t>(90 + i * 30), 120, 170 }, { 1.3f, Rgba::white_alpha(160) });
    }
    p.with_clip_rect(rect).line_segment({ rect.min.x - 20.0f, rect.min.y - 5.0f }, { rect.max.x + 20.0f, rect.max.y + 7.0f },
                   { 2.2f, Rgba::rgb(250, 200, 60) });
    p.text({ rect.min.x + 12.6f, rect.min.y + 2.2f }, left_top, "kept 1:02", FontId{ proportional_family, 11.0f },
           Rgba::rgb(240, 240, 240));
}

void draw_layer_scene(const LayerScene& s) {
    Ui& ui = *Ui::of(ImGui::GetCurrentContext());
    Painter painter = ui.painter();
    // Under the layers: shows where they are not.
    painter.rect_filled({ { 0.0f, 0.0f }, { 320.0f, 200.0f } }, 0.0f, Rgba::rgb(70, 40, 50));
    const Rect a{ { 10.0f, 10.0f }, { 160.0f, 90.0f } };
    paint_layer(painter, key_mix(1, std::bit_cast<std::uint32_t>(s.shape_a)), a,
                [&](Painter& p) { paint_layer_content(p, a, s.shape_a, 0); });
    if (s.show_b) {
        const Rect b{ { s.b_x0, s.b_y }, { 160.0f, s.b_y + 80.0f } };
        paint_layer(painter, 2, b, [&](Painter& p) { paint_layer_content(p, b, 0.0f, 60); });
    }
    painter.line_segment({ s.line_x, 0.0f }, { s.line_x, 200.0f }, { 1.5f, Rgba::rgb(255, 78, 66) });
}

TEST_F(GlRendererTest, KeptLayersShowThePixelsOfPaintingThemAndArePaintedAgainExactlyWhenTheirKeyChanges) {
    struct Step {
        const char* what;
        std::function<void(LayerScene&)> change;
        std::uint64_t painted; ///< layers painted in this frame
        std::size_t kept;      ///< layers kept after it
    };
    const Step steps[] = {
        { "the first frame paints both", [](LayerScene&) {}, 2, 2 },
        { "nothing changes", [](LayerScene&) {}, 0, 2 },
        { "a line moves over them", [](LayerScene& s) { s.line_x += 7.4f; }, 0, 2 },
        { "layer A shows its shapes a fraction further", [](LayerScene& s) { s.shape_a = 0.3f; }, 1, 2 },
        { "and the line moves again", [](LayerScene& s) { s.line_x += 0.6f; }, 0, 2 },
        { "layer B is not asked for", [](LayerScene& s) { s.show_b = false; }, 0, 1 },
        { "and comes back: painted again", [](LayerScene& s) { s.show_b = true; }, 1, 2 },
        { "layer B moves down by a pixel", [](LayerScene& s) { s.b_y = 101.0f; }, 1, 2 },
        { "layer B overlaps A: painted straight", [](LayerScene& s) { s.b_y = 60.0f; }, 0, 1 },
        { "layer B off whole pixels: painted straight", [](LayerScene& s) {
              s.b_y = 100.0f;
              s.b_x0 = 10.5f;
          }, 0, 1 },
        { "layer A shows its first shapes again", [](LayerScene& s) {
              s.shape_a = 0.0f;
              s.b_x0 = 10.0f;
          }, 2, 2 },
    };
    draw_kept_steps<LayerScene, Step>(steps, draw_layer_scene);
}

struct PartScene {
    float level = 0.4f;          ///< the moving bar's height, 0..1
    const char* still = "still"; ///< a text beside the bar
};

/** A part kept by its painted triangles: an opaque ground and a well, a
    bar that moves with the signal, then a shape painted over the bar, one
    over that shape beside the bar, and a text apart from both. */
void draw_part_scene(const PartScene& s) {
    Ui& ui = *Ui::of(ImGui::GetCurrentContext());
    Painter painter = ui.painter();
    painter.rect_filled({ { 0.0f, 0.0f }, { 320.0f, 200.0f } }, 0.0f, Rgba::rgb(70, 40, 50));
    const PaintMark mark = paint_mark(painter);
    const Rect part{ { 20.0f, 20.0f }, { 140.0f, 180.0f } };
    painter.rect_filled(part, 0.0f, Rgba::rgb(30, 34, 40));
    painter.rect({ { 40.3f, 30.2f }, { 70.6f, 170.4f } }, 3.0f, Rgba::rgb(20, 20, 24), { 1.0f, Rgba::white_alpha(90) });
    {
        const MovingPaint moving(painter, { { 42.0f, 30.0f }, { 69.0f, 171.0f } });
        painter.rect_filled({ { 44.2f, 168.0f - s.level * 130.0f }, { 66.7f, 168.0f } }, 2.0f, { 80, 200, 120, 220 });
    }
    painter.rect_filled({ { 36.5f, 95.3f }, { 75.5f, 104.8f } }, 2.0f, { 240, 240, 240, 140 });
    painter.rect_filled({ { 74.0f, 98.0f }, { 120.0f, 140.0f } }, 4.0f, { 200, 90, 60, 180 });
    painter.text({ 90.4f, 40.2f }, left_top, s.still, FontId{ proportional_family, 11.0f }, Rgba::rgb(240, 240, 240));
    keep_painted(painter, mark, part);
}

TEST_F(GlRendererTest, APartKeptWhileItsSignalMovesShowsWhatIsPaintedAfterTheSignalOverIt) {
    struct Step {
        const char* what;
        std::function<void(PartScene&)> change;
        std::uint64_t painted; ///< pictures painted in this frame
        std::size_t kept;      ///< pictures kept after it
    };
    const Step steps[] = {
        { "the first frame: painted straight", [](PartScene&) {}, 0, 0 },
        { "shown the same: kept, the bar in the picture", [](PartScene&) {}, 1, 1 },
        { "the bar rises: drawn apart, the rest painted straight", [](PartScene& s) { s.level = 0.7f; }, 0, 0 },
        { "and falls under the shapes over it: kept without it", [](PartScene& s) { s.level = 0.45f; }, 1, 1 },
        { "and falls below them", [](PartScene& s) { s.level = 0.1f; }, 0, 1 },
        { "the text beside changes: painted straight", [](PartScene& s) {
              s.still = "moved";
              s.level = 0.8f;
          }, 0, 0 },
        { "and kept again as the bar moves", [](PartScene& s) { s.level = 0.3f; }, 1, 1 },
        { "the bar full", [](PartScene& s) { s.level = 1.0f; }, 0, 1 },
        { "the bar at rest", [](PartScene&) {}, 0, 1 },
        { "", [](PartScene&) {}, 0, 1 },
        { "", [](PartScene&) {}, 0, 1 },
        { "at rest long enough: back in the picture, painted straight", [](PartScene&) {}, 0, 0 },
        { "and kept", [](PartScene&) {}, 1, 1 },
        { "", [](PartScene&) {}, 0, 1 },
    };
    draw_kept_steps<PartScene, Step>(steps, draw_part_scene);
}

/** What each frame of the bordered part's sequence shows. */
struct BorderScene {
    float reach = 6.4f; ///< how far the frame around the part reaches past it
};

/** A part whose shapes reach past its picture on every side, some vertices
    exactly on its edges: those past it are drawn around the picture. */
void draw_border_scene(const BorderScene& s) {
    Ui& ui = *Ui::of(ImGui::GetCurrentContext());
    Painter painter = ui.painter();
    painter.rect_filled({ { 0.0f, 0.0f }, { 320.0f, 200.0f } }, 0.0f, Rgba::rgb(70, 40, 50));
    const PaintMark mark = paint_mark(painter);
    const Rect part{ { 30.0f, 24.0f }, { 150.0f, 170.0f } };
    painter.rect(part.shrink(-s.reach), 7.0f, Rgba::rgb(30, 34, 40), { 1.0f, Rgba::white_alpha(120) });
    painter.rect_filled({ { 30.0f, 60.0f }, { 150.0f, 80.0f } }, 0.0f, Rgba::rgb(90, 120, 160));
    painter.line_segment({ 30.0f, 100.5f }, { 150.0f, 100.5f }, { 1.0f, Rgba::rgb(240, 200, 60) });
    painter.line_segment({ 90.5f, 24.0f }, { 90.5f, 170.0f }, { 1.0f, Rgba::rgb(60, 200, 240) });
    painter.text({ 60.4f, 130.2f }, left_top, "edge", FontId{ proportional_family, 11.0f }, Rgba::rgb(240, 240, 240));
    keep_painted(painter, mark, part);
}

TEST_F(GlRendererTest, APartKeptShowsWhatReachesPastItsPictureAroundIt) {
    struct Step {
        const char* what;
        std::function<void(BorderScene&)> change;
        std::uint64_t painted;
        std::size_t kept;
    };
    const Step steps[] = {
        { "the first frame: painted straight", [](BorderScene&) {}, 0, 0 },
        { "shown the same: kept", [](BorderScene&) {}, 1, 1 },
        { "and shown again", [](BorderScene&) {}, 0, 1 },
        { "its frame reaches a fraction further: painted straight", [](BorderScene& s) { s.reach = 8.7f; }, 0, 0 },
        { "and kept", [](BorderScene&) {}, 1, 1 },
    };
    draw_kept_steps<BorderScene, Step>(steps, draw_border_scene);
}

/** What each frame of the odd part's sequence shows. */
struct OddScene {
    Rgba last = Rgba::rgb(240, 200, 60); ///< the colour of the part's last vertex
};

/** A part of seven vertices, an opaque ground and one triangle: its
    vertices' bytes end half-way through a word, in the last vertex's
    colour. */
void draw_odd_scene(const OddScene& s) {
    Ui& ui = *Ui::of(ImGui::GetCurrentContext());
    Painter painter = ui.painter();
    painter.rect_filled({ { 0.0f, 0.0f }, { 320.0f, 200.0f } }, 0.0f, Rgba::rgb(70, 40, 50));
    const PaintMark mark = paint_mark(painter);
    const Rect part{ { 20.0f, 20.0f }, { 180.0f, 160.0f } };
    const Rgba ground = Rgba::rgb(30, 34, 40);
    Mesh mesh;
    mesh.vertices = { { part.min, ground },
                      { { part.max.x, part.min.y }, ground },
                      { part.max, ground },
                      { { part.min.x, part.max.y }, ground },
                      { { 30.0f, 30.0f }, Rgba::rgb(90, 120, 160) },
                      { { 170.0f, 40.0f }, Rgba::rgb(90, 120, 160) },
                      { { 90.0f, 150.0f }, s.last } };
    mesh.indices = { 0, 1, 2, 0, 2, 3, 4, 5, 6 };
    painter.mesh(mesh);
    if (mark.vertices >= 0) {
        EXPECT_EQ(painter.draw_list()->VtxBuffer.Size - mark.vertices, 7);
    }
    keep_painted(painter, mark, part);
}

TEST_F(GlRendererTest, APartWhoseLastVertexAloneChangesColourIsPaintedAnew) {
    struct Step {
        const char* what;
        std::function<void(OddScene&)> change;
        std::uint64_t painted;
        std::size_t kept;
    };
    const Step steps[] = {
        { "the first frame: painted straight", [](OddScene&) {}, 0, 0 },
        { "shown the same: kept", [](OddScene&) {}, 1, 1 },
        { "the last vertex's colour changes: painted straight", [](OddScene& s) { s.last = Rgba::rgb(60, 200, 240); },
          0, 0 },
        { "and kept", [](OddScene&) {}, 1, 1 },
        { "and back: painted straight", [](OddScene& s) { s.last = Rgba::rgb(240, 200, 60); }, 0, 0 },
    };
    draw_kept_steps<OddScene, Step>(steps, draw_odd_scene);
}

} // namespace
} // namespace orvella::editors
