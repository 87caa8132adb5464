// The custom theme dialog of the real App in a window on a private X
// server, started from each built-in theme: the Contrast slider's value
// lies beside its end labels, over none of them, and reads on the dialog.
#include "support/drawn_glyphs.hpp"
#include "support/window_pictures.hpp"
#include "support/window_rig.hpp"
#include "windows/preferences/theme_chooser.hpp"

#include <orvella/editors/theme/palette.hpp>

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace orvella::ui {
namespace {

// "0.50" lay over the word "Strong" at the slider's right end, from every
// starting theme.
TEST(CustomThemeWindow, TheContrastValueStandsBesideItsEndLabelsInEveryTheme) {
    for (const ThemeChoice from : { ThemeChoice::Dark, ThemeChoice::Studio, ThemeChoice::Light }) {
        SCOPED_TRACE(static_cast<int>(from));
        test::WindowRig t({ 1200, 800 }, [from](test::AppRig& r) {
            r.adjust = [from](AppStart& start) {
                start.prefs.theme = ThemeChoice::Custom;
                start.prefs.custom = custom_theme_preset(from);
            };
        });
        ASSERT_TRUE(t.ready()) << t.error;
        t.frame();
        t.app->run_action(t.ui(), Action::Preferences);
        t.app->preferences().custom_theme_open = true;
        // Frames until the dialog reaches the screen (a new window is drawn
        // unseen in its first frame), and one more kept.
        ImGui::SetCurrentContext(t.ui().context());
        const ImDrawData* drawn = &t.ui().context()->Viewports[0]->DrawDataP;
        for (int i = 0; i < 200 && test::drawn_text(drawn, "Strong").empty(); ++i)
            t.frame();
        const editors::PaintRecording shown_frame = t.record();
        const std::optional<editors::PaintRecording> dialog =
            test::WindowRig::painted(shown_frame, "Strong") ? std::optional(shown_frame) : std::nullopt;
        ASSERT_TRUE(dialog) << "the dialog shows its Contrast row";
        const editors::Rect soft = *test::WindowRig::painted(*dialog, "Soft");
        const editors::Rect strong = *test::WindowRig::painted(*dialog, "Strong");

        ImGui::SetCurrentContext(t.ui().context());
        const std::string value = "0.50";
        std::optional<editors::Rect> shown;
        // The rightmost on the row: the toolkit still lays an unseen copy
        // across the track.
        for (const editors::Vec2 at : test::drawn_text(drawn, value))
            if (std::abs(at.y + ImGui::GetTextLineHeight() / 2.0f - strong.center().y) < 12.0f &&
                (!shown || at.x > shown->min.x))
                shown = editors::Rect{ at, { at.x + ImGui::CalcTextSize(value.c_str()).x, at.y + ImGui::GetTextLineHeight() } };
        ASSERT_TRUE(shown) << "the value on the Contrast row";
        // Soft, the track, Strong, then the value clear of the word.
        EXPECT_LT(soft.max.x, strong.min.x);
        EXPECT_GE(shown->min.x, strong.max.x + 2.0f) << "the value lies over the word";

        // It reads on the dialog's own pixels beside it.
        const editors::RgbaPicture shot = test::window_picture(t);
        const editors::Rgba ground = test::pixel_at(shot, { shown->min.x - 2.0f, shown->center().y });
        const ImVec4 c = ImGui::GetStyleColorVec4(ImGuiCol_Text);
        const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255.0f)); };
        EXPECT_GE(editors::contrast_ratio(editors::Rgba::rgb(byte(c.x), byte(c.y), byte(c.z)), ground),
                  editors::k_text_contrast);
    }
}

} // namespace
} // namespace orvella::ui
