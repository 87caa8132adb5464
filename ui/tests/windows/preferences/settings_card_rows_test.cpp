/*
 * Runs settings_card_rows inside a test harness and checks what its row callback receives. One
 * test collects the setting and rectangle of each call, then compares them with the cursor
 * position and frame height noted in the same frame. The other passes no settings and checks that
 * nothing is painted and the cursor stays put.
 */
#include "windows/preferences/settings_card_rows.hpp"

#include "orvella/editors_testing/harness.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <vector>

namespace orvella::ui {
namespace {

using editors::Rect;

struct Painted {
    std::uint8_t setting;
    Rect row;
};

TEST(SettingsCardRows, RowsFillTheWidthAtControlHeightTwoApartInOrder) {
    editors::testing::Harness h({ 400, 300 });
    std::vector<Painted> painted;
    float height = 0.0f;
    float cursor_after = 0.0f;
    // Not in numeric order, so rows sorted by value would fail the order check below.
    const std::uint8_t settings[] = { 7, 2, 30 };
    h.frame([&](editors::Ui& ui) {
        ImGui::SetCursorScreenPos({ 10, 20 });
        // Read inside the frame, where ImGui's font and style are current, and kept for the checks
        // made after it.
        height = ImGui::GetFrameHeight();
        settings_card_rows(
            settings,
            [&](editors::Ui&, std::uint8_t setting, Rect row) { painted.push_back({ setting, row }); },
            ui);
        cursor_after = ImGui::GetCursorScreenPos().y;
    });
    ASSERT_EQ(painted.size(), 3u);
    for (std::size_t i = 0; i < painted.size(); ++i) {
        EXPECT_EQ(painted[i].setting, settings[i]);
        EXPECT_FLOAT_EQ(painted[i].row.min.x, 10.0f);
        // The 400 wide harness less the start at x = 10 leaves 390.
        EXPECT_FLOAT_EQ(painted[i].row.width(), 390.0f) << "as wide as the room left";
        EXPECT_FLOAT_EQ(painted[i].row.height(), height);
        if (i > 0) {
            EXPECT_FLOAT_EQ(painted[i].row.min.y - painted[i - 1].row.max.y, 2.0f);
        }
    }
    EXPECT_FLOAT_EQ(painted[0].row.min.y, 20.0f);
    // Only a lower bound: the cursor may stop at the last row's bottom edge or below it.
    EXPECT_GE(cursor_after, painted[2].row.max.y);
}

TEST(SettingsCardRows, ASectionWithoutSettingsDrawsAnEmptyCard) {
    editors::testing::Harness h({ 400, 300 });
    int calls = 0;
    float before = 0.0f;
    float after = 0.0f;
    const editors::PaintRecording shapes = h.record([&](editors::Ui& ui) {
        before = ImGui::GetCursorScreenPos().y;
        settings_card_rows({}, [&](editors::Ui&, std::uint8_t, Rect) { ++calls; }, ui);
        after = ImGui::GetCursorScreenPos().y;
    });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(shapes.empty());
    EXPECT_FLOAT_EQ(after, before);
}

} // namespace
} // namespace orvella::ui
