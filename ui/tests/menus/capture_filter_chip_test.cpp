#include "menus/capture_filter_chip.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>
#include <imgui.h>

#include <map>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Shape;

/** The library's filter and the chip row drawn over it, as the capture
    library lays it out. */
struct FilterRow {
    std::optional<GearCategory> kind;
    bool favorites_only = false;

    void draw(editors::Ui& ui) {
        capture_filter_chip(ui, kind, favorites_only, "All  12", std::nullopt, false);
        editors::same_line(6.0f);
        capture_filter_chip(ui, kind, favorites_only, "★ Favorites  3", std::nullopt, true);
        editors::same_line(6.0f);
        capture_filter_chip(ui, kind, favorites_only, "Amp  5", GearCategory::Amp, false);
        editors::same_line(6.0f);
        capture_filter_chip(ui, kind, favorites_only, "Cab  7", GearCategory::Cab, false);
    }
};

/** The chips' boxes by text, and the texts drawn over the selection fill. */
struct Chips {
    std::map<std::string, Rect> boxes;
    std::vector<std::string> selected;
};

Chips read_chips(editors::testing::Harness& h, FilterRow& row) {
    const auto fill = h.ui().style().visuals.selection_fill;
    const PaintRecording rec = h.record([&](editors::Ui& ui) { row.draw(ui); });
    std::vector<Rect> filled;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.fill == fill)
            filled.push_back(s.rect);
    Chips chips;
    for (const Shape& s : rec) {
        if (s.kind != Shape::Kind::Text)
            continue;
        chips.boxes[s.text] = s.rect;
        for (const Rect& r : filled)
            if (r.contains(s.rect.center()))
                chips.selected.push_back(s.text);
    }
    return chips;
}

void click_chip(editors::testing::Harness& h, FilterRow& row, const std::string& text) {
    const Chips chips = read_chips(h, row);
    ASSERT_TRUE(chips.boxes.count(text)) << text;
    h.click(chips.boxes.at(text).center());
    h.frames_until_idle([&](editors::Ui& ui) { row.draw(ui); });
}

using Texts = std::vector<std::string>;

TEST(CaptureFilterChip, ShowsAndSetsTheFilterOfItsChip) {
    editors::testing::Harness h;
    FilterRow row;
    EXPECT_EQ(read_chips(h, row).selected, Texts{ "All  12" });

    // Favourites only with no kind: exactly the favourites chip.
    row.favorites_only = true;
    EXPECT_EQ(read_chips(h, row).selected, Texts{ "★ Favorites  3" });

    // A kind chip turns favourites only off.
    click_chip(h, row, "Cab  7");
    EXPECT_EQ(row.kind, GearCategory::Cab);
    EXPECT_FALSE(row.favorites_only);
    EXPECT_EQ(read_chips(h, row).selected, Texts{ "Cab  7" });

    // Clicking the selected chip leaves the filter as it is.
    click_chip(h, row, "Cab  7");
    EXPECT_EQ(row.kind, GearCategory::Cab);
    EXPECT_FALSE(row.favorites_only);

    click_chip(h, row, "★ Favorites  3");
    EXPECT_EQ(row.kind, std::nullopt);
    EXPECT_TRUE(row.favorites_only);

    click_chip(h, row, "Amp  5");
    click_chip(h, row, "All  12");
    EXPECT_EQ(row.kind, std::nullopt);
    EXPECT_FALSE(row.favorites_only);
    EXPECT_EQ(read_chips(h, row).selected, Texts{ "All  12" });
}

TEST(CaptureFilterChip, TheStarIsInTheInterfaceFont) {
    // A code point the font was not baked with would show as "?".
    editors::testing::Harness h;
    FilterRow row;
    ImFont* font = nullptr;
    h.frame([&](editors::Ui& ui) {
        font = ImGui::GetFont();
        row.draw(ui);
    });
    ASSERT_NE(font, nullptr);
    const ImFontGlyph* star = font->FindGlyphNoFallback(0x2605);
    ASSERT_NE(star, nullptr);
    EXPECT_NE(star, font->FallbackGlyph);
    EXPECT_TRUE(star->Visible);
}

} // namespace
} // namespace orvella::ui
