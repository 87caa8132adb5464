// The note editor tool bar's menus drawn headless in an open popup: the
// scale found from the notes, the key and scale menu's choices and its
// disabled options, the grid menu and the chord menu's body.
#include "piano_roll/panel_menus.hpp"

#include "piano_roll/scale_controls.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/menu_popups.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors_testing/harness.hpp"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <functional>

namespace orvella::ui {
namespace {

using editors::Vec2;

Note key(std::uint8_t k, std::uint64_t length = 1000) { return Note{ .start = 0, .length = length, .key = k, .velocity = 100 }; }

TEST(DetectScale, WeighsTheKeysByLengthAndBreaksTiesByTheRoot) {
    struct Case {
        const char* what;
        std::vector<Note> notes;
        ScaleSetting expect;
    };
    // A setting reads as active, kind, root, with kind 0 for major, 1 for minor and roots counted
    // from C as 0. C, E flat and G fit both E flat major and C minor; at equal weight major is
    // expected, and a second C doubles that root's weight and tips it to C minor. A, C and E go
    // the same way: C major first, A minor once A lasts 2000 against 1000.
    const Case cases[] = {
        { "one E", { key(64) }, { true, 0, 4 } },
        { "C, E flat, G", { key(60), key(63), key(67) }, { true, 0, 3 } },
        { "a second C", { key(60), key(63), key(67), key(72) }, { true, 1, 0 } },
        { "A, C, E", { key(57), key(60), key(64) }, { true, 0, 0 } },
        { "A twice as long", { key(57, 2000), key(60), key(64) }, { true, 1, 9 } },
        { "a note of length 0 weighs 1", { key(64, 0) }, { true, 0, 4 } },
        { "no notes", {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(detect_scale(c.notes), c.expect);
    }
}

/** A popup opened on the first frame and drawn by `menu` while open. */
struct MenuRig {
    editors::testing::Harness h{ { 800, 600 } };
    // Must be set before the first frame, as calling an empty std::function throws. The tests'
    // lambdas capture locals by reference, so those must outlive the last frame drawn.
    std::function<void(editors::Ui&)> menu;
    bool opened = false;
    // Dear ImGui's draw data holds only until the next frame begins, so text must be looked up in
    // the latest frame.
    ImDrawData* last = nullptr;

    MenuRig() { h.ui().set_visuals(editors::apply_visuals(editors::dark_palette())); }
    void body(editors::Ui& ui) {
        // OpenPopup is called on the first frame alone. Calling it each time would reopen a menu
        // that a click has just closed, and open() could not tell the difference.
        if (!std::exchange(opened, true))
            ImGui::OpenPopup("##menu");
        ImGui::SetNextWindowPos({ 20, 20 });
        if (ImGui::BeginPopup("##menu")) {
            menu(ui);
            ImGui::EndPopup();
        }
    }
    /** A frame; the first two when the menu is yet to open, as a popup
        shows from its second frame on. */
    void frame() {
        if (!opened)
            h.frame([&](editors::Ui& ui) { body(ui); });
        last = h.frame([&](editors::Ui& ui) { body(ui); });
    }
    bool open() { return test::open_popup(*h.ui().context(), 0) != nullptr; }
    /** Clicks where `text` was drawn (the nth place from the top). */
    void click(std::string_view text, std::size_t nth = 0) {
        // Drawn anew so that `last` matches the present layout. The frames run until idle do not
        // update `last`, hence the further frame at the end for the caller's lookups.
        frame();
        const Vec2 at = test::text_point(last, text, nth);
        h.click(at);
        h.frames_until_idle([&](editors::Ui& ui) { body(ui); });
        frame();
    }
    /** The place of a root label: on the first row, left of every other. */
    void click_root(std::string_view name) {
        frame();
        // "C#" marks the height of the root row. Root names also begin other words in the menu, as
        // "D" does "Dorian", so matches at another height are dropped.
        const std::vector<editors::Vec2> sharp = test::drawn_text(last, "C#");
        ASSERT_FALSE(sharp.empty());
        const float row = sharp[0].y;
        std::vector<editors::Vec2> places;
        for (const editors::Vec2 p : test::drawn_text(last, name))
            if (p.y == row)
                places.push_back(p);
        // A failed ASSERT leaves this helper, not the calling test, which goes on and then fails
        // on the unchanged scale.
        ASSERT_FALSE(places.empty()) << name;
        // "D" is also the start of "D#": the leftmost place is the root's own.
        const auto first = std::min_element(places.begin(), places.end(), [](Vec2 a, Vec2 b) { return a.x < b.x; });
        h.click({ first->x + 3, first->y + 5 });
        h.frames_until_idle([&](editors::Ui& ui) { body(ui); });
        frame();
    }
};

TEST(ScaleMenu, ChoicesKeepTheRootOrTheScaleAndTheMenuOpen) {
    struct Case {
        const char* what;
        ScaleSetting before;
        const char* root;  ///< clicked on the root row, else
        const char* scale; ///< clicked among the scales
        ScaleSetting after;
    };
    // Choosing one half fills in the other: a root without a scale takes major, a scale without a
    // root takes C. Over D Dorian, Minor replaces the kind and keeps root 2. "No scale" resets the
    // root as well, back to a default setting.
    const Case cases[] = {
        { "root D without a scale", {}, "D", nullptr, { true, 0, 2 } },
        { "Minor without a scale", {}, nullptr, "Minor", { true, 1, 0 } },
        { "Minor over D Dorian", { true, 3, 2 }, nullptr, "Minor", { true, 1, 2 } },
        { "No scale", { true, 3, 2 }, nullptr, "No scale", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuRig rig;
        ScaleSetting scale = c.before;
        bool fold = false, keep = false;
        rig.menu = [&](editors::Ui& ui) { scale_menu(ui, scale, fold, keep, {}); };
        // Each case sets one of the two names; "No scale" is clicked like a scale.
        if (c.root != nullptr)
            rig.click_root(c.root);
        else
            rig.click(c.scale);
        EXPECT_EQ(scale, c.after);
        EXPECT_TRUE(rig.open()) << "a choice leaves the menu open";
    }
}

TEST(ScaleMenu, TheOptionsAreDisabledWithoutAScaleAndDetectionKeepsTheMenuOpen) {
    MenuRig rig;
    ScaleSetting scale;
    bool fold = false, keep = false;
    // A weighs 2000 against 1000 for C and E, so detection gives A minor, kind 1 on root 9.
    const std::vector<Note> notes{ key(57, 2000), key(60), key(64) };
    rig.menu = [&](editors::Ui& ui) { scale_menu(ui, scale, fold, keep, notes); };
    rig.click("Keep the notes in the scale");
    EXPECT_FALSE(keep) << "no scale: the option does not react";
    rig.click("Detect from the notes");
    EXPECT_EQ(scale, (ScaleSetting{ true, 1, 9 }));
    EXPECT_TRUE(rig.open());
    // The same click that had no effect before now works, which shows that the first one failed
    // for want of a scale and not because it missed the row.
    rig.click("Keep the notes in the scale");
    EXPECT_TRUE(keep);
}

TEST(ScaleMenu, NoScaleThroughTheButtonLeavesBothOptionsOff) {
    editors::testing::Harness h({ 800, 600 });
    h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    PianoRollView view;
    view.scale = { true, 3, 2 };
    // Both options start on, so that finding them off later is the menu's doing.
    view.fold_to_scale = true;
    view.keep_in_scale = true;
    const auto body = [&](editors::Ui& ui) { scale_button(view, ui, {}, scale_menu); };
    ImDrawData* data = h.frame(body);
    h.click(test::text_point(data, "D Dorian"));
    h.frames_until_idle(body);
    // The click opened the popup, so a new frame is needed to find "No scale" in it; the earlier
    // draw data shows the button alone.
    data = h.frame(body);
    h.click(test::text_point(data, "No scale"));
    h.frames_until_idle(body);
    EXPECT_FALSE(view.scale.active);
    // Escape closes the menu; a scale chosen again finds both options off.
    h.ui().push_event(test::key_event(editors::Key::Escape, true));
    h.ui().push_event(test::key_event(editors::Key::Escape, false));
    h.frames_until_idle(body);
    // With a scale active again the flags are read directly: they must have been cleared, not
    // merely ignored while no scale was set.
    view.scale = { true, 3, 2 };
    h.frame(body);
    EXPECT_FALSE(view.fold_to_scale);
    EXPECT_FALSE(view.keep_in_scale);
}

TEST(GridMenu, ARowSetsTheDivisionAndClosesAndSnapLeavesIt) {
    for (const bool french : { false, true }) {
        SCOPED_TRACE(french);
        ASSERT_EQ(editors::set_language(french ? editors::InterfaceLanguage::French : editors::InterfaceLanguage::English),
                  french);
        MenuRig rig;
        // 4 is neither the division clicked below nor the one at the top, so a stray change by the
        // snap row would show.
        std::uint8_t grid = 4;
        bool snap = true;
        rig.menu = [&](editors::Ui& ui) { grid_menu_body(ui, grid, snap); };
        rig.frame();
        for (const char* row : { "1/2", "1/4", "1/8", "1/16", "1/32", "1/4 T", "1/8 T", "1/16 T" })
            EXPECT_FALSE(test::drawn_text(rig.last, row).empty()) << row;
        EXPECT_FALSE(test::drawn_text(rig.last, french ? "1 mesure" : "1 bar").empty());
        rig.click(french ? "Aligner sur la grille" : "Snap to the grid");
        EXPECT_FALSE(snap);
        EXPECT_EQ(grid, 4);
        EXPECT_TRUE(rig.open());
        rig.click("1/8 T");
        // The divisions count from the bar as 0, then 1/2 to 1/32 as 1 to 5 and the triplets from
        // 6, which makes 1/8 T number 7.
        EXPECT_EQ(grid, 7);
        // Snapping was switched off two clicks earlier, so a division that turned it on again
        // would be noticed.
        EXPECT_FALSE(snap) << "a division never switches snapping";
        EXPECT_FALSE(rig.open()) << "a row closes the menu";
    }
    // The language is not part of the rig and outlives it; left in French, later tests would not
    // find the English labels they click.
    editors::set_language(editors::InterfaceLanguage::English);
}

TEST(ChordMenuBody, AKindFromTheGridKeepsTheSize) {
    MenuRig rig;
    ChordSettings chord{ .kind = k_chord_from_scale, .size = 4 };
    rig.menu = [&](editors::Ui& ui) { chord_menu_body(ui, chord, false); };
    rig.frame();
    // With the last argument false the row is not offered, even though the settings still hold
    // that kind.
    EXPECT_TRUE(test::drawn_text(rig.last, "From the scale").empty());
    rig.click("sus2");
    // The two fours are unrelated: 4 is the kind number of sus2, while the size is the one set at
    // the start and must survive the choice.
    EXPECT_EQ(chord.kind, 4);
    EXPECT_EQ(chord.size, 4u);
    EXPECT_TRUE(rig.open());
    ImGuiWindow* popup = test::open_popup(*rig.h.ui().context(), 0);
    ASSERT_NE(popup, nullptr);
    EXPECT_GE(popup->Size.x, k_panel_menu_min_width);
}

} // namespace
} // namespace orvella::ui
