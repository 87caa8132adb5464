// The effect picker's header in a real window on a private X server, with
// only the built-ins listed: typed text reaches the search field, a format
// segment sets the format filter, the vendor chip's pop-up lists "All" and
// "Orvella" and a choice closes it, and Close clears the open flag, each
// gesture delivered frame by frame as the window layer delivers input.

#include "browser/picker_header.hpp"

#include "support/drawn_glyphs.hpp"
#include "support/test_window.hpp"

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

namespace orvella::ui {
namespace {

using editors::Vec2;

constexpr Vec2 k_size{ 1000, 300 };

class HeaderFrames final : public editors::FrameworkApp {
public:
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        test::begin_host_window();
        picker_header(state, ui, vendors, formats, open);
        ImGui::End();
    }
    EffectPickerState state{};
    std::vector<std::string> vendors{ "Orvella" };
    std::vector<std::string> formats{ "Orvella" };
    bool open = true;
};

struct Window : test::WindowInput {
    editors::testing::XServer server{};
    std::unique_ptr<editors::WindowSession> owned{};
    HeaderFrames frames{};

    Window() {
        if (!server.running())
            return;
        owned = test::open_test_window(k_size);
        if (!owned)
            return;
        session = owned.get();
        app = &frames;
        session->ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        frame(3);
    }
    ~Window() { owned.reset(); }
    void click(Vec2 pos) {
        move(pos);
        button(true);
        button(false);
        frame(2);
    }
    void click(std::string_view text, std::size_t nth = 0) { click(test::text_point(ImGui::GetDrawData(), text, nth)); }
    std::size_t drawn(std::string_view text) const { return test::drawn_text(ImGui::GetDrawData(), text).size(); }
};

TEST(PickerHeaderWindow, SearchSegmentsVendorMenuAndCloseActOnTheState) {
    Window w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_NE(w.session, nullptr);
    // The field's first glyph touches its clip edge and is drawn cut, so
    // the hint is found from its second letter on.
    for (const char* text : { "Add an effect", "All", "Kesto", "Vendor", "earch effects and plugins" })
        EXPECT_TRUE(w.shows(text)) << text;

    w.click("earch effects");
    w.push(test::typed("comp"));
    w.frame(2);
    EXPECT_EQ(w.frames.state.search, "comp");
    EXPECT_TRUE(w.shows("omp"));

    w.click("Kesto");
    EXPECT_EQ(w.frames.state.format_filter, std::optional<std::string>("Orvella"));
    EXPECT_EQ(w.frames.state.search, "comp") << "leaving the field keeps its text";

    w.click("Vendor");
    EXPECT_EQ(w.drawn("All"), 2u) << "the segment and the pop-up's first row";
    ASSERT_EQ(w.drawn("Orvella"), 1u) << "the pop-up's one vendor";
    w.click("Orvella");
    EXPECT_EQ(w.frames.state.vendor_filter, std::optional<std::string>("Orvella"));
    EXPECT_EQ(w.drawn("All"), 1u) << "the choice closed the pop-up";
    EXPECT_EQ(w.drawn("Orvella"), 1u) << "the chip names the vendor";

    // The chip's menu again: "All" clears the vendor, not the format.
    w.click("Orvella");
    ASSERT_EQ(w.drawn("All"), 2u);
    w.click("All", 1);
    EXPECT_FALSE(w.frames.state.vendor_filter.has_value());
    EXPECT_EQ(w.frames.state.format_filter, std::optional<std::string>("Orvella"));
    EXPECT_TRUE(w.shows("Vendor"));
    EXPECT_TRUE(w.frames.open);

    // Close is the 30-point button 14 from the right edge.
    w.click(Vec2{ k_size.x - 14.0f - 15.0f, k_picker_header_height / 2.0f });
    EXPECT_FALSE(w.frames.open);
}

} // namespace
} // namespace orvella::ui
