// A window that draws only what changed shows, frame after frame, the very
// pixels of one that draws every frame in full, also where its changed part
// is copied onto the shown picture without a swap.
#include "orvella/editors/controls/meters.hpp"
#include "orvella/editors/window/gl_renderer.hpp"
#include "orvella/editors/window/kept_layer.hpp"
#include "orvella/editors/window/window_loop.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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

NativeWindowOptions window_options(const char* title, float x, int width = k_width, int height = k_height) {
    NativeWindowOptions o;
    o.title = title;
    o.app_id = "orvella-test";
    o.size = { static_cast<float>(width), static_cast<float>(height) };
    // Side by side: a window covered by another loses what it showed there.
    o.position = Vec2{ x, 0.0f };
    return o;
}

/** Whether the current context can copy part of its back buffer onto the
    shown picture. */
bool copies_in_place() {
    Display* display = glXGetCurrentDisplay();
    const char* extensions = display != nullptr ? glXQueryExtensionsString(display, DefaultScreen(display)) : nullptr;
    if (extensions == nullptr)
        return false;
    const std::string padded = " " + std::string(extensions) + " ";
    return padded.find(" GLX_MESA_copy_sub_buffer ") != std::string::npos;
}

/** One window's frames drawn by hand, each shown as the window loop shows
    it, and read back from the X server: what the window really shows. */
struct Drawer {
    std::unique_ptr<WindowSession> session;
    std::vector<std::uint8_t> shown; ///< the picture the window shows now
    ImTextureID dots = nullptr;
    bool in_full = false; ///< every frame drawn in full into the kept picture
    int in_place = 0;     ///< frames shown without a swap
    Presented last = Presented::nothing;
    std::function<void()> before_render{}; ///< after the frame is built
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
        if (in_full)
            session->renderer().redraw_next();
        if (before_render)
            before_render();
        const Presented presented = session->renderer().render(data, width, height, { 0.1f, 0.12f, 0.3f, 1.0f });
        last = presented;
        if (presented == Presented::swap_needed)
            glfwSwapBuffers(session->window().handle());
        if (presented == Presented::in_place)
            ++in_place;
        shown = testing::shown_pixels(session->window().handle(), width, height);
        return presented != Presented::nothing;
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
        for (Drawer* d : { &in_part_, &in_full_ }) {
            auto opened = d == &in_part_ ? WindowSession::open(window_options("in part", 0.0f))
                                         : WindowSession::open(window_options("in full", 400.0f));
            ASSERT_TRUE(opened.ok()) << opened.error().message;
            d->session = std::move(*opened);
        }
        // Drawn in full the same way, into the renderer's own framebuffer:
        // drawn straight into the window the software rasteriser may round
        // a shape's soft edge one level apart.
        in_full_.in_full = true;
    }
    void TearDown() override {
        for (Drawer* d : { &in_part_, &in_full_ })
            d->session.reset();
    }

    /** Draws each step's scene with pictures kept in one window and painted
        straight in the other, and checks the pixels and the pictures
        painted and kept after each. */
    template <typename Scene, typename Step>
    void draw_kept_steps(std::span<const Step> steps, void (*draw)(const Scene&)) {
        in_full_.session->renderer().keep_layers(false);
        const GlRenderer& layers = in_part_.session->renderer();
        Scene scene;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.change(scene);
            const std::uint64_t before = layers.layers_painted();
            const auto body = [&](ImTextureID) { draw(scene); };
            in_part_.frame(body);
            ASSERT_TRUE(in_full_.frame(body));
            EXPECT_EQ(testing::pixel_differences(in_part_.shown, in_full_.shown, k_width), "");
            EXPECT_EQ(layers.layers_painted() - before, step.painted);
            EXPECT_EQ(layers.layers_kept(), step.kept);
        }
    }

    testing::XServer server_;
    Drawer in_part_;
    Drawer in_full_;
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

TEST_F(GlRendererTest, DrawingOnlyWhatChangedShowsTheSamePixelsAsDrawingInFull) {
    struct Step {
        const char* what;
        std::function<void(Scene&)> change;
        bool upload = false;
        std::uint64_t apart = 0; ///< at least as many rectangles drawn again
    };
    const Step steps[] = {
        { "the first frame", [](Scene&) {} },
        { "the line moves", [](Scene& s) { s.line_x += 3.7f; } },
        { "and again, by less than a pixel", [](Scene& s) { s.line_x += 0.4f; } },
        { "nothing changes", [](Scene&) {} },
        { "the meter falls", [](Scene& s) { s.meter = 0.2f; } },
        { "and rises by a segment", [](Scene& s) { s.meter = 0.24f; } },
        { "the line and the meter at once", [](Scene& s) {
              s.line_x += 11.0f;
              s.meter = 0.9f;
          } },
        { "the text grows", [](Scene& s) { s.readout = "1:02.5"; } },
        { "the text shrinks", [](Scene& s) { s.readout = "1:3"; } },
        { "a clipped command is added", [](Scene& s) { s.extra_clip = true; } },
        { "and taken away", [](Scene& s) { s.extra_clip = false; } },
        { "a list is added", [](Scene& s) { s.popup = true; } },
        { "the line moves under it", [](Scene& s) { s.line_x = 100.2f; } },
        { "and the list goes", [](Scene& s) { s.popup = false; } },
        { "a texture is made", [](Scene&) {}, true },
        { "the texture shows", [](Scene& s) { s.image_x = 20.0f; } },
        { "and moves", [](Scene& s) { s.image_x = 33.3f; } },
        { "everything moves", [](Scene& s) { s.everything = 2.5f; } },
        { "the line leaves the view", [](Scene& s) { s.line_x = 400.0f; } },
        { "and comes back", [](Scene& s) { s.line_x = 10.8f; } },
        { "a row of meters shows", [](Scene& s) { s.meters = true; } },
        { "every meter moves its own way", [](Scene& s) {
              for (std::size_t i = 0; i < s.levels.size(); ++i)
                  s.levels[i] = std::fmod(s.levels[i] + 0.07f + 0.013f * static_cast<float>(i), 1.0f);
          }, false, 20 },
        { "every other meter moves, one to nothing", [](Scene& s) {
              for (std::size_t i = 0; i < s.levels.size(); i += 2)
                  s.levels[i] = std::fmod(s.levels[i] + 0.31f, 1.0f);
              s.levels[0] = 0.0f;
          }, false, 10 },
        { "the first and last meters, at the frame's edges", [](Scene& s) {
              s.levels[0] = 0.97f;
              s.levels[19] = 0.12f;
          } },
        { "the line crosses a moving meter", [](Scene& s) {
              s.line_x = 97.4f;
              s.levels[6] = 0.9f;
              s.levels[7] = 0.85f;
              s.levels[12] = 0.02f;
          } },
        { "the meters and the text at once", [](Scene& s) {
              for (std::size_t i = 1; i < s.levels.size(); i += 3)
                  s.levels[i] = 1.0f - s.levels[i];
              s.readout = "12:00.1";
          } },
        { "the meters go", [](Scene& s) { s.meters = false; } },
    };
    Scene scene;
    const GlRenderer& renderer = in_part_.session->renderer();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(scene);
        if (step.upload)
            for (Drawer* d : { &in_part_, &in_full_ })
                d->upload_dots();
        const auto body = [&](ImTextureID dots) { draw_scene(scene, dots); };
        const std::uint64_t boxes = renderer.rectangles_drawn_in_part();
        in_part_.frame(body);
        ASSERT_TRUE(in_full_.frame(body));
        EXPECT_EQ(testing::pixel_differences(in_part_.shown, in_full_.shown, k_width), "");
        EXPECT_GE(renderer.rectangles_drawn_in_part() - boxes, step.apart);
    }
    // The sequence must have taken the way it tests: where the server can
    // copy part of a back buffer onto the window, the frames drawn in part
    // were shown that way.
    EXPECT_GE(renderer.frames_drawn_in_part(), 10u);
    EXPECT_GE(renderer.frames_reused(), 1u);
    glfwMakeContextCurrent(in_part_.session->window().handle());
    if (copies_in_place())
        EXPECT_EQ(in_part_.in_place, static_cast<int>(renderer.frames_drawn_in_part()));
    else
        EXPECT_EQ(in_part_.in_place, 0);
    EXPECT_EQ(in_full_.in_place, 0);
}

TEST_F(GlRendererTest, FramesShownInPlaceThroughTheBackBufferShowWhatTheyShowPutFromThePicture) {
    // A software rasteriser's frames drawn in part are put onto the window
    // from the kept picture; larger ones, and any other driver's, go through
    // the back buffer, which after such puts no longer holds the last frame. Each way, and
    // switched from one to the other, the window shows what a frame drawn
    // in full shows.
    struct Step {
        const char* what;
        std::function<void(Scene&)> change;
        bool puts;
    };
    const Step steps[] = {
        { "the first frame", [](Scene&) {}, false },
        { "the line moves", [](Scene& s) { s.line_x += 3.7f; }, false },
        { "a row of meters shows", [](Scene& s) { s.meters = true; }, false },
        { "every meter moves its own way", [](Scene& s) {
              for (std::size_t i = 0; i < s.levels.size(); ++i)
                  s.levels[i] = std::fmod(s.levels[i] + 0.07f + 0.013f * static_cast<float>(i), 1.0f);
          }, false },
        { "put: the line and the meter at once", [](Scene& s) {
              s.line_x += 11.0f;
              s.meter = 0.9f;
          }, true },
        { "put: the first and last meters, at the frame's edges", [](Scene& s) {
              s.levels[0] = 0.97f;
              s.levels[19] = 0.12f;
          }, true },
        { "copied: the text grows", [](Scene& s) { s.readout = "1:02.5"; }, false },
        { "copied: a list is added", [](Scene& s) { s.popup = true; }, false },
        { "copied: the line moves under it", [](Scene& s) { s.line_x = 100.2f; }, false },
        { "put: and the list goes", [](Scene& s) { s.popup = false; }, true },
        { "copied: everything moves", [](Scene& s) { s.everything = 2.5f; }, false },
    };
    Scene scene;
    GlRenderer& renderer = in_part_.session->renderer();
    std::array<int, 2> in_place{}; // copied, put
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(scene);
        renderer.put_in_place(step.puts);
        const auto body = [&](ImTextureID dots) { draw_scene(scene, dots); };
        in_part_.frame(body);
        in_place[step.puts] += in_part_.last == Presented::in_place;
        ASSERT_TRUE(in_full_.frame(body));
        EXPECT_EQ(testing::pixel_differences(in_part_.shown, in_full_.shown, k_width), "");
    }
    // Both ways taken, where the server can show part of a frame at all.
    glfwMakeContextCurrent(in_part_.session->window().handle());
    if (copies_in_place()) {
        EXPECT_EQ(in_part_.in_place, static_cast<int>(renderer.frames_drawn_in_part()));
        EXPECT_GE(in_place[0], 3);
        EXPECT_GE(in_place[1], 2);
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
    in_part_.frame([&](ImTextureID) {
        ground();
        ImDrawList* draw = ImGui::GetWindowDrawList();
        for (const Case& c : cases)
            for (float y = c.bottom - 3.0f; y > c.top; y -= 3.0f)
                draw->AddRectFilled({ c.left, y - 0.5f }, { c.right, y + 0.5f }, IM_COL32(0, 0, 0, 110));
    });
    ASSERT_TRUE(in_full_.frame([&](ImTextureID) {
        ground();
        ImDrawList* draw = ImGui::GetWindowDrawList();
        Painter p = in_full_.session->ui().painter();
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
    EXPECT_EQ(testing::pixel_differences(in_part_.shown, in_full_.shown, k_width), "");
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
    // A picture painted again is damage like any change: the frames that
    // painted one were drawn in part all the same.
    EXPECT_GE(in_part_.session->renderer().frames_drawn_in_part(), 6u);
}

/** What each frame of the direct fills' sequence shows. */
struct FillScene {
    float ground_x = 0.0f;          ///< the opaque ground's left edge
    float panel_x = 30.0f;          ///< an opaque panel of rectangles that tile it
    float panel_y = 20.0f;
    std::uint8_t panel_red = 90;
    float clip_x1 = 590.0f;         ///< the clip of the panels and the pictures
    float pictures_y = 20.0f;       ///< two pictures side by side (whole pixels: kept)
    bool over = true;               ///< shapes drawn over the panels and the pictures
};

void draw_fill_scene(const FillScene& s) {
    Ui& ui = *Ui::of(ImGui::GetCurrentContext());
    Painter painter = ui.painter();
    painter.rect_filled({ { s.ground_x, 0.0f }, { 600.0f, 360.0f } }, 0.0f, Rgba::rgb(70, 40, 50));
    // Under the panel: covered where the panel is, whatever fills it.
    painter.circle_filled({ 60.4f, 50.2f }, 28.0f, { 255, 146, 56, 200 });
    Painter clipped = painter.with_clip_rect({ { 6.5f, 4.3f }, { s.clip_x1, 350.6f } });
    // A large panel with rounded corners off whole pixels: its inside
    // cleared, its corners and soft edge drawn around it.
    clipped.rect_filled({ { 10.3f, 180.2f }, { 580.6f, 345.0f } }, 8.0f, Rgba::rgb(60, 70, s.panel_red));
    const Rgba panel = Rgba::rgb(s.panel_red, 110, 130);
    // Drawn before and after the panel among the same command's triangles.
    clipped.circle_filled({ s.panel_x + 100.0f, s.panel_y + 10.0f }, 16.0f, { 90, 220, 255, 230 });
    clipped.rect_filled({ { s.panel_x, s.panel_y }, { s.panel_x + 240.0f, s.panel_y + 40.0f } }, 0.0f, panel);
    // Below it, in thirds side by side, the last of another colour.
    const Rgba foot = Rgba::rgb(s.panel_red, 140, 130);
    for (int i = 0; i < 3; ++i) {
        const float x = s.panel_x + 80.0f * static_cast<float>(i);
        clipped.rect_filled({ { x, s.panel_y + 40.0f }, { x + 80.0f, s.panel_y + 145.0f } }, 0.0f,
                            i < 2 ? foot : Rgba::rgb(40, 140, s.panel_red));
    }
    clipped.circle_filled({ s.panel_x + 20.0f, s.panel_y + 60.0f }, 9.0f, { 250, 250, 90, 255 });
    // Not opaque: drawn as it is.
    clipped.rect_filled({ { 150.2f, 30.0f }, { 230.0f, 90.0f } }, 0.0f, { 20, 200, 90, 140 });
    // Rounded and small: drawn as it is.
    clipped.rect_filled({ { s.panel_x + 170.0f, 120.0f }, { s.panel_x + 260.0f, 170.0f } }, 6.0f,
                        Rgba::rgb(200, 200, 220));
    const Rect a{ { 300.0f, s.pictures_y }, { 430.0f, s.pictures_y + 60.0f } };
    const Rect b{ { 430.0f, s.pictures_y }, { 580.0f, s.pictures_y + 60.0f } };
    paint_layer(clipped, key_mix(3, std::bit_cast<std::uint32_t>(s.pictures_y)), a,
                [&](Painter& p) { paint_layer_content(p, a, 0.0f, 0); });
    paint_layer(clipped, key_mix(4, std::bit_cast<std::uint32_t>(s.pictures_y)), b,
                [&](Painter& p) { paint_layer_content(p, b, 0.0f, 60); });
    if (s.over) {
        const FontId font{ proportional_family, 13.0f };
        clipped.text({ s.panel_x + 8.3f, s.panel_y + 6.1f }, left_top, "over 0:12", font, Rgba::rgb(240, 240, 240));
        clipped.rect_filled({ { s.panel_x + 60.0f, s.panel_y + 30.0f }, { s.panel_x + 90.0f, s.panel_y + 90.0f } },
                            0.0f, Rgba::rgb(30, 180, 220));
        painter.line_segment({ 100.3f, 0.0f }, { 100.3f, 360.0f }, { 1.5f, Rgba::rgb(255, 78, 66) });
        painter.line_segment({ 0.0f, 50.6f }, { 600.0f, 50.6f }, { 1.5f, Rgba::rgb(255, 78, 66) });
        clipped.text({ s.panel_x + 200.2f, 300.4f }, left_top, "over the large panel", font, Rgba::rgb(240, 240, 240));
    }
}

/** Two larger windows side by side, one filling rectangles directly and
    one drawing them, else alike. */
class DirectFillsTest : public ::testing::Test {
protected:
    static constexpr int k_fill_width = 600;
    static constexpr int k_fill_height = 360;

    void SetUp() override {
        if (!server_.running())
            GTEST_SKIP() << "no private X server: " << server_.error();
        for (Drawer* d : { &direct_, &drawn_ }) {
            const bool first = d == &direct_;
            auto opened = WindowSession::open(
                window_options(first ? "direct" : "drawn", first ? 0.0f : 640.0f, k_fill_width, k_fill_height));
            ASSERT_TRUE(opened.ok()) << opened.error().message;
            d->session = std::move(*opened);
            d->width = k_fill_width;
            d->height = k_fill_height;
        }
        drawn_.session->renderer().fill_directly(false);
    }
    void TearDown() override {
        for (Drawer* d : { &direct_, &drawn_ })
            d->session.reset();
    }

    /** How both windows draw a sequence. */
    struct Way {
        const char* what;
        bool reuse;   ///< through the kept picture, drawn in part where it can be
        bool in_full; ///< every frame drawn in full
    };
    static constexpr Way k_ways[] = {
        { "straight into the window", false, true },
        { "in full into the kept picture", true, true },
        { "in part", true, false },
    };

    /** Both windows set to draw `way`, then each step's change made and
        its scene drawn into both, their pixels compared. */
    template <typename Scene, typename StepT>
    void draw_steps(const Way& way, std::span<const StepT> steps, void (*draw)(const Scene&)) {
        for (Drawer* d : { &direct_, &drawn_ }) {
            d->session->renderer().reuse_frames(way.reuse);
            d->in_full = way.in_full;
        }
        Scene scene;
        for (const StepT& step : steps) {
            SCOPED_TRACE(step.what);
            step.change(scene);
            const auto body = [&](ImTextureID) { draw(scene); };
            direct_.frame(body);
            drawn_.frame(body);
            EXPECT_EQ(testing::pixel_differences(direct_.shown, drawn_.shown, k_fill_width), "");
        }
    }

    testing::XServer server_;
    Drawer direct_;
    Drawer drawn_;
};

TEST_F(DirectFillsTest, RectanglesClearedAndPicturesCopiedIntoPlaceShowThePixelsOfDrawingThem) {
    struct Step {
        const char* what;
        std::function<void(FillScene&)> change;
    };
    const Step steps[] = {
        { "whole pixels everywhere", [](FillScene&) {} },
        { "nothing changes", [](FillScene&) {} },
        { "the panel moves by a fraction", [](FillScene& s) { s.panel_x = 30.3f; } },
        { "its edges a hair from pixel centres", [](FillScene& s) {
              s.panel_x = 30.49f;
              s.panel_y = 20.52f;
          } },
        { "its edges on pixel centres", [](FillScene& s) {
              s.panel_x = 30.5f;
              s.panel_y = 20.5f;
          } },
        { "past them", [](FillScene& s) {
              s.panel_x = 30.75f;
              s.panel_y = 19.8f;
          } },
        { "the clip cuts the panels", [](FillScene& s) { s.clip_x1 = 150.4f; } },
        { "and a picture", [](FillScene& s) { s.clip_x1 = 350.4f; } },
        { "and the other picture", [](FillScene& s) { s.clip_x1 = 480.0f; } },
        { "the pictures move down a pixel", [](FillScene& s) {
              s.pictures_y = 21.0f;
              s.clip_x1 = 590.0f;
          } },
        { "the panel changes colour", [](FillScene& s) { s.panel_red = 140; } },
        { "nothing is drawn over them", [](FillScene& s) { s.over = false; } },
        { "and it is again", [](FillScene& s) { s.over = true; } },
        { "the ground leaves a strip", [](FillScene& s) { s.ground_x = 12.6f; } },
        { "the panel reaches past the window", [](FillScene& s) {
              s.clip_x1 = 640.0f;
              s.panel_x = 250.3f;
          } },
    };
    const GlRenderer& renderer = direct_.session->renderer();
    for (const Way& way : k_ways) {
        SCOPED_TRACE(way.what);
        const std::uint64_t cleared = renderer.rectangles_cleared();
        const std::uint64_t copied = renderer.pictures_copied();
        const std::uint64_t in_part = renderer.frames_drawn_in_part();
        draw_steps<FillScene, Step>(way, steps, draw_fill_scene);
        // The ways they were meant to take: the ground and the panel
        // cleared, the pictures copied, the frames drawn in part.
        EXPECT_GE(renderer.rectangles_cleared() - cleared, 8u);
        EXPECT_GE(renderer.pictures_copied() - copied, 4u);
        if (!way.in_full) {
            EXPECT_GE(renderer.frames_drawn_in_part() - in_part, 4u);
        }
    }
    EXPECT_EQ(drawn_.session->renderer().rectangles_cleared() + drawn_.session->renderer().pictures_copied(), 0u);
}

/** What each frame of the plain shapes' sequence shows. */
struct PlainScene {
    float x = 20.0f;              ///< where the bands and strokes start
    float clip_x1 = 590.0f;       ///< the clip of the small panels
    std::uint8_t green = 150;     ///< the bands' colour
    float picture_y = 200.0f;     ///< a kept picture of the same kinds
    bool text_between = true;     ///< texts and thin lines between the solid runs
};

/** A band of one-pixel columns as the waveform paints them: each column's
    top and bottom joined to the last by two triangles, edge to centre in
    two colours. */
void paint_band(Painter& p, float x0, float y, float height, int columns, Rgba edge, Rgba centre) {
    Mesh mesh;
    for (int k = 0; k < columns; ++k) {
        const float x = x0 + static_cast<float>(k) + 0.5f;
        const float h = height * (0.3f + 0.7f * std::abs(std::sin(0.11f * static_cast<float>(k))));
        if (k > 0) {
            const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
            mesh.indices.insert(mesh.indices.end(), { base - 2, base, base + 1, base - 2, base + 1, base - 1 });
        }
        mesh.vertices.push_back({ { x, y - h }, edge });
        mesh.vertices.push_back({ { x, y }, centre });
    }
    p.mesh(mesh);
}

void paint_plain_kinds(Painter& painter, const PlainScene& s, float top) {
    const FontId font{ proportional_family, 12.0f };
    const Rgba edge{ 60, s.green, 200, 230 };
    const Rgba centre = Rgba::rgb(200, s.green, 90);
    paint_band(painter, s.x, top + 40.0f, 34.0f, 300, edge, centre);
    if (s.text_between) {
        painter.text({ s.x + 4.3f, top + 2.2f }, left_top, "band 0:01", font, Rgba::rgb(240, 240, 240));
        painter.line_segment({ s.x, top + 44.5f }, { s.x + 300.0f, top + 44.5f }, { 1.0f, Rgba::white_alpha(120) });
    }
    paint_band(painter, s.x + 0.25f, top + 80.0f, 30.0f, 260, centre, edge);
    // A curve stroked thicker than a pixel (solid, soft-edged) beside one a
    // pixel thick (the atlas's drawn lines).
    std::vector<Vec2> curve;
    for (int i = 0; i <= 40; ++i)
        curve.push_back({ s.x + 320.0f + 5.0f * static_cast<float>(i), top + 50.0f - 40.0f * std::sin(0.15f * i) });
    painter.path(curve, false, transparent, { 1.5f, Rgba::rgb(240, 170, 90) });
    if (s.text_between)
        painter.path(curve, false, transparent, { 1.0f, Rgba::rgb(120, 200, 240) });
    painter.path(curve, false, transparent, { 2.5f, { 255, 255, 255, 90 } });
    // Small panels under clips of their own that hold them, one cut by its
    // clip, between them one the area's clip cuts.
    for (int i = 0; i < 6; ++i) {
        const float x = s.x + 10.3f + 45.0f * static_cast<float>(i);
        const Rect box{ { x, top + 95.2f }, { x + 38.6f, top + 118.7f } };
        const Rect clip = i == 3 ? Rect{ box.min, { box.max.x - 9.5f, box.max.y } }
                                 : Rect{ { box.min.x - 2.0f, box.min.y - 2.0f }, { box.max.x + 2.0f, box.max.y + 2.0f } };
        Painter inner = painter.with_clip_rect({ clip.min, { std::min(clip.max.x, s.clip_x1), clip.max.y } });
        inner.rect_filled(box, 5.0f, { 90, static_cast<std::uint8_t>(60 + 25 * i), 140, 255 });
        inner.circle_filled(box.center(), 6.0f, { 250, 250, 90, 160 });
        if (s.text_between && i == 4)
            inner.text({ box.min.x + 3.0f, box.min.y + 2.0f }, left_top, "x", font, Rgba::rgb(240, 240, 240));
    }
    // Two triangles, large and soft: solid; small: left to the toolkit.
    painter.rect_filled({ { s.x + 330.2f, top + 60.0f }, { s.x + 560.0f, top + 118.0f } }, 0.0f, { 20, 200, 90, 100 });
    painter.rect_filled({ { s.x + 500.2f, top + 5.0f }, { s.x + 520.0f, top + 20.0f } }, 0.0f, { 200, 30, 90, 200 });
}

void draw_plain_scene(const PlainScene& s) {
    Ui& ui = *Ui::of(ImGui::GetCurrentContext());
    Painter painter = ui.painter();
    painter.rect_filled({ { 0.0f, 0.0f }, { 600.0f, 360.0f } }, 0.0f, Rgba::rgb(70, 40, 50));
    paint_plain_kinds(painter, s, 10.0f);
    const Rect kept{ { 0.0f, s.picture_y }, { 600.0f, s.picture_y + 125.0f } };
    std::uint64_t key = 7;
    for (float v : { s.x, s.clip_x1, s.picture_y })
        key = key_mix(key, std::bit_cast<std::uint32_t>(v));
    key = key_mix(key, s.green * 2u + (s.text_between ? 1u : 0u));
    paint_layer(painter, key, kept, [&](Painter& p) {
        p.rect_filled(kept, 0.0f, Rgba::rgb(30, 34, 40));
        paint_plain_kinds(p, s, s.picture_y);
    });
}

/** The same two windows, one drawing solid shapes without the atlas's
    fetch and joining draws, one drawing every shape through the toolkit's
    shader, each command its own draw. */
class PlainShapesTest : public DirectFillsTest {
protected:
    void SetUp() override {
        DirectFillsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        drawn_.session->renderer().fill_directly(true);
        drawn_.session->renderer().draw_plain(false);
        // Whichever thread rasterises here.
        direct_.session->renderer().draw_plain(true);
    }
};

TEST_F(PlainShapesTest, SolidShapesDrawnWithoutTheAtlasShowThePixelsOfTheToolkitsShader) {
    struct Step {
        const char* what;
        std::function<void(PlainScene&)> change;
    };
    const Step steps[] = {
        { "columns on whole pixels", [](PlainScene&) {} },
        { "nothing changes", [](PlainScene&) {} },
        { "moved by a fraction", [](PlainScene& s) { s.x = 20.3f; } },
        { "columns on pixel centres", [](PlainScene& s) { s.x = 20.5f; } },
        { "past them", [](PlainScene& s) { s.x = 20.75f; } },
        { "the area's clip cuts the panels", [](PlainScene& s) { s.clip_x1 = 150.4f; } },
        { "and no longer", [](PlainScene& s) { s.clip_x1 = 590.0f; } },
        { "the bands change colour", [](PlainScene& s) { s.green = 60; } },
        { "no texts or thin lines between the solid runs", [](PlainScene& s) { s.text_between = false; } },
        { "and again", [](PlainScene& s) { s.text_between = true; } },
        { "the picture moves down a pixel", [](PlainScene& s) { s.picture_y = 201.0f; } },
    };
    const GlRenderer& renderer = direct_.session->renderer();
    for (const Way& way : k_ways) {
        SCOPED_TRACE(way.what);
        const std::uint64_t runs = renderer.plain_runs();
        const std::uint64_t joined = renderer.draws_joined();
        draw_steps<PlainScene, Step>(way, steps, draw_plain_scene);
        // The bands, the thick curves and the large rectangle went the
        // plain way, in the frame and in the picture; the held panels' draws
        // were joined.
        EXPECT_GE(renderer.plain_runs() - runs, 4u * std::size(steps));
        EXPECT_GE(renderer.draws_joined() - joined, std::size(steps));
    }
    EXPECT_EQ(drawn_.session->renderer().plain_runs() + drawn_.session->renderer().draws_joined(), 0u);
}

/** What each frame of the kept part's sequence shows. */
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

TEST_F(GlRendererTest, AWindowResizedDuringItsFrameIsShownThroughASwap) {
    // As full screen chosen in a frame does: the window changes size after
    // the frame measured it. The back buffer follows the window, and a box
    // of the frame copied from it would lie outside (an X error, the end of
    // the program).
    Scene scene;
    const auto body = [&](ImTextureID dots) { draw_scene(scene, dots); };
    ASSERT_TRUE(in_part_.frame(body));
    GLFWwindow* window = in_part_.session->window().handle();
    in_part_.before_render = [&] {
        glfwSetWindowSize(window, 40, 30);
        XSync(glfwGetX11Display(), False);
    };
    scene.line_x += 3.7f;
    ASSERT_TRUE(in_part_.frame(body));
    EXPECT_EQ(in_part_.session->renderer().frames_drawn_in_part(), 1u);
    EXPECT_EQ(in_part_.last, Presented::swap_needed);
}

} // namespace
} // namespace orvella::editors
