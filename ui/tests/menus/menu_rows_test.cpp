/*
 * Draws menu rows in a popup under a test harness, then checks the shapes they paint, the actions
 * they append and whether the popup stays open. A test fills in its key bindings and row callback,
 * calls settle() for a first recording, and then sends pointer input and draws further frames. A
 * clicked row runs nothing here: it only appends its action to a vector, so that vector and the
 * rig's shown flag are the evidence of a click. The callback has to be set before the first frame
 * is drawn.
 */
#include "orvella/ui/menus/menu_rows.hpp"

#include "support/menu_popups.hpp"
#include "support/popup_rig.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/english_after.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Shape;
using test::painted_text;

Binding bind(Shortcut shortcut, Action action) { return { std::move(shortcut), action }; }
// The flags are positional: the first gives Ctrl, the third Shift, and the fourth, set where Undo
// is bound anew below, Alt.
Shortcut ctrl(std::string key, bool shift = false) { return { true, false, shift, false, std::move(key) }; }

// Rows drawn in a popup that stands open until a row closes it.
struct RowsInAPopup : test::PopupRig {
    Keymap keymap;
    bool symbols = false;
    std::vector<Action> chosen;
    // Called in each drawn frame; an empty std::function throws when called, so a test assigns it
    // before settle().
    std::function<void(editors::Ui&, const MenuKeys&)> rows;

    RowsInAPopup() {
        // MenuKeys is built again on each draw, so a change to keymap or symbols reaches the rows
        // in the next frame. The lambda holds this, so the object must stay where it was
        // constructed.
        draw = [this](editors::Ui& ui) { rows(ui, MenuKeys{ keymap.bindings, symbols }); };
    }
};
TEST(MenuRows, ShowTheLabelAndTheFirstBindingAndAReboundKeyFromTheNextFrame) {
    RowsInAPopup t;
    // Undo has two bindings and their order matters: Ctrl+Z stands first and is the one the row
    // should show. Redo has none on purpose.
    t.keymap.bindings = { bind(ctrl("Z"), Action::Undo), bind(ctrl("Y", true), Action::Undo),
                          bind(ctrl("S"), Action::Save) };
    t.rows = [&](editors::Ui& ui, const MenuKeys& keys) {
        menu_action_row(ui, keys, t.chosen, Action::Undo);
        menu_action_row(ui, keys, t.chosen, Action::Redo);
        menu_action_row(ui, keys, t.chosen, Action::Save, "Save the mix");
    };
    const PaintRecording rec = t.settle();
    const Shape* undo = painted_text(rec, "Undo");
    const Shape* keys = painted_text(rec, "Ctrl+Z");
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(painted_text(rec, "Ctrl+Shift+Y"), nullptr) << "only the first binding";
    // Equal tops put label and shortcut on one line; the next check puts the shortcut wholly to
    // the right of the label.
    EXPECT_EQ(keys->rect.min.y, undo->rect.min.y);
    EXPECT_GT(keys->rect.min.x, undo->rect.max.x);
    const editors::Palette palette = editors::dark_palette();
    EXPECT_EQ(undo->fill, palette.text);
    // The shortcut stays secondary, made only as strong as its glyphs need
    // to read on the menu as drawn.
    EXPECT_NE(keys->fill, palette.text);
    // Thin glyphs cover their pixels only in part, so the contrast is measured on the fill blended
    // into the surface by the coverage at this font size, not on the plain fill.
    EXPECT_GE(editors::contrast_ratio(
                  editors::mix(palette.surface, keys->fill, editors::glyph_coverage(keys->font.size)), palette.surface),
              editors::k_text_contrast);
    // The upper bound to the check above: readable, yet weaker than the label's own colour.
    EXPECT_LT(editors::contrast_ratio(keys->fill, palette.surface), editors::contrast_ratio(palette.text, palette.surface));
    // A text of the caller's is shown as given, with the action's shortcut;
    // an action without a binding shows its label alone.
    ASSERT_NE(painted_text(rec, "Save the mix"), nullptr);
    EXPECT_NE(painted_text(rec, "Ctrl+S"), nullptr);
    const Shape* redo = painted_text(rec, "Redo");
    ASSERT_NE(redo, nullptr);
    // Counts the texts whose top equals that of Redo. A count of 1 is the label itself, so no
    // shortcut, not even a blank one, was painted beside it.
    const auto on_redo_line = std::count_if(rec.begin(), rec.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Text && s.rect.min.y == redo->rect.min.y;
    });
    EXPECT_EQ(on_redo_line, 1);
    // A key of its own for Undo: the next frame shows it.
    std::erase_if(t.keymap.bindings, [](const Binding& b) { return b.action == Action::Undo; });
    Keymap::bind(t.keymap, { true, false, false, true, "U" }, Action::Undo);
    // One recorded frame and no settle(), so the new key has to show at once.
    const PaintRecording next = t.h.record(t.body());
    EXPECT_NE(painted_text(next, "Ctrl+Alt+U"), nullptr);
    EXPECT_EQ(painted_text(next, "Ctrl+Z"), nullptr);
}

TEST(MenuRows, ShortcutsReadInWordsOrSymbols) {
    const std::vector<Binding> bindings = { bind(ctrl("Z", true), Action::Redo) };
    EXPECT_EQ(action_shortcut_text(MenuKeys{ bindings, false }, Action::Redo), "Ctrl+Shift+Z");
    EXPECT_EQ(action_shortcut_text(MenuKeys{ bindings, true }, Action::Redo), "⌘⇧Z");
    // An action with no binding gives an empty text, not a placeholder.
    EXPECT_EQ(action_shortcut_text(MenuKeys{ bindings, true }, Action::Undo), "");

    RowsInAPopup t;
    t.keymap.bindings = bindings;
    t.symbols = true;
    t.rows = [&](editors::Ui& ui, const MenuKeys& keys) { menu_action_row(ui, keys, t.chosen, Action::Redo); };
    EXPECT_NE(painted_text(t.settle(), "⌘⇧Z"), nullptr);
}

TEST(MenuRows, FrenchLabelsComeFromTheCatalogueAndCallersTextsStandAsGiven) {
    // set_language() takes no Ui, so the language is not tied to this test's popup. The guard is
    // declared before the change and so is also destroyed when an assertion returns early.
    editors::testing::EnglishAfter restore;
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    RowsInAPopup t;
    t.rows = [&](editors::Ui& ui, const MenuKeys& keys) {
        menu_action_row(ui, keys, t.chosen, Action::Save);
        menu_action_row(ui, keys, t.chosen, Action::SaveAs, "Save as");
    };
    const PaintRecording rec = t.settle();
    EXPECT_NE(painted_text(rec, "Enregistrer"), nullptr);
    EXPECT_NE(painted_text(rec, "Save as"), nullptr) << "a caller's text is never translated again";
}

// What a click leaves behind: the ids appended and whether the menu closed.
TEST(MenuRows, OnlyAPrimaryClickOnAnEnabledRowAppendsItsActionAndClosesTheMenu) {
    struct Case {
        const char* what;
        bool enabled;
        editors::PointerButton button;
        std::vector<Action> chosen;
        bool closed;
    };
    const Case cases[] = {
        { "primary", true, editors::PointerButton::Primary, { Action::Save }, true },
        { "disabled", false, editors::PointerButton::Primary, {}, false },
        { "secondary", true, editors::PointerButton::Secondary, {}, false },
        { "middle", true, editors::PointerButton::Middle, {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh popup for each case, so neither a chosen action nor a closed menu carries over
        // to the next.
        RowsInAPopup t;
        t.rows = [&](editors::Ui& ui, const MenuKeys& keys) {
            menu_action_row(ui, keys, t.chosen, Action::Save, std::nullopt, c.enabled);
            menu_action_row(ui, keys, t.chosen, Action::Quit);
        };
        t.settle();
        // Without this, a menu that never opened would pass for one closed by the click.
        ASSERT_TRUE(t.shown);
        t.click("Save", c.button);
        EXPECT_EQ(t.chosen, c.chosen);
        EXPECT_EQ(!t.shown, c.closed);
    }
}

TEST(MenuRows, ADisabledRowIsGreyed) {
    RowsInAPopup t;
    t.rows = [&](editors::Ui& ui, const MenuKeys& keys) {
        menu_action_row(ui, keys, t.chosen, Action::Save, std::nullopt, false);
        menu_action_row(ui, keys, t.chosen, Action::Quit);
    };
    const PaintRecording rec = t.settle();
    ASSERT_NE(painted_text(rec, "Save"), nullptr);
    ASSERT_NE(painted_text(rec, "Quit"), nullptr);
    // Greying is read from the alpha of the label: below 200 when disabled, against a full 255 for
    // the enabled row in the same recording.
    EXPECT_LT(painted_text(rec, "Save")->fill.a, 200);
    EXPECT_EQ(painted_text(rec, "Quit")->fill.a, 255);
}

TEST(MenuRows, ARowInASubmenuAppendsOnceAndClosesTheWholeChain) {
    RowsInAPopup t;
    t.rows = [&](editors::Ui& ui, const MenuKeys& keys) {
        menu_action_row(ui, keys, t.chosen, Action::Save);
        menu_submenu(ui, "More", [&] {
            menu_action_row(ui, keys, t.chosen, Action::ZoomIn);
            menu_action_row(ui, keys, t.chosen, Action::ZoomOut);
        });
    };
    t.settle();
    const editors::Vec2 more = t.at("More").center();
    t.h.move_to(more);
    for (int i = 0; i < 30; ++i) // the submenu opens after a short hover
        t.h.frame(t.body());
    // ImGui works on one global current context, so the harness's is made current before its
    // popups are looked up.
    ImGui::SetCurrentContext(t.h.ui().context());
    // Level 0 is the menu itself and level 1 the submenu opened from it.
    ASSERT_NE(test::open_popup(*t.h.ui().context(), 1), nullptr) << "the submenu is open";
    const editors::Vec2 zoom_out = t.at("Zoom out").center();
    // Crosses into the submenu level with More before going down to the row, so the pointer does
    // not leave More on a slanting path while still over the parent menu.
    t.h.move_to({ zoom_out.x, more.y });
    t.click("Zoom out");
    EXPECT_EQ(t.chosen, std::vector<Action>{ Action::ZoomOut });
    EXPECT_FALSE(t.shown);
    // An empty stack shows that the parent closed along with the submenu.
    EXPECT_EQ(t.h.ui().context()->OpenPopupStack.Size, 0);
}

TEST(MenuRows, ATickedRowIsFilledWithTheSelectionColourAndStaysTickedInTheFrameOfItsClick) {
    RowsInAPopup t;
    // Stays true throughout: a click appends ToggleSnap but does not touch this flag, so the row
    // should go on painting as ticked.
    bool snap = true;
    t.rows = [&](editors::Ui& ui, const MenuKeys& keys) {
        menu_check_row(ui, keys, t.chosen, Action::ToggleSnap, snap);
        menu_check_row_text(ui, keys, t.chosen, Action::TransportAtBottom, false, "At the bottom");
    };
    // The colour is taken after apply_visuals(), because the fills are matched by exact equality.
    const editors::Rgba selection = editors::apply_visuals(editors::dark_palette()).selection_fill;
    const auto fills = [&](const PaintRecording& rec) {
        std::vector<Rect> out;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Rect && s.fill == selection)
                out.push_back(s.rect);
        return out;
    };
    const PaintRecording rec = t.settle();
    const Shape* label = painted_text(rec, "Toggle snap to grid");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(painted_text(rec, "At the bottom"), nullptr);
    const std::vector<Rect> filled = fills(rec);
    ASSERT_EQ(filled.size(), 1u) << "only the ticked row";
    // The row reaches 2 points beyond its text across and is as high as it;
    // no tick is drawn.
    EXPECT_FLOAT_EQ(label->rect.min.x - filled[0].min.x, 2.0f);
    EXPECT_FLOAT_EQ(label->rect.min.y, filled[0].min.y);
    EXPECT_FLOAT_EQ(label->rect.height(), filled[0].height());
    EXPECT_TRUE(std::none_of(rec.begin(), rec.end(), [](const Shape& s) { return s.kind == Shape::Kind::Path; }));

    // The frame of the click still paints the row ticked: the state changes
    // only when the action runs.
    const editors::Vec2 c = label->rect.center();
    t.h.move_to(c);
    t.h.frames_until_idle(t.body());
    // click() is given no body, so the rows meet the click in the frames recorded by the loop
    // below.
    t.h.click(c);
    bool ticked_when_clicked = false;
    // Stops at the first frame that fills chosen. The flag is overwritten each time round, so it
    // ends with that very frame: if the action arrives in the third recording, the third decides.
    // Eight frames is the limit if none arrives.
    for (int i = 0; i < 8 && t.chosen.empty(); ++i)
        ticked_when_clicked = fills(t.h.record(t.body())).size() == 1;
    EXPECT_EQ(t.chosen, std::vector<Action>{ Action::ToggleSnap });
    EXPECT_TRUE(ticked_when_clicked);
}

TEST(MenuRows, RowsCaptionsAndSubmenuTitlesLineUp) {
    RowsInAPopup t;
    t.keymap.bindings = { bind(ctrl("S"), Action::Save), bind(ctrl("Q"), Action::Quit) };
    t.rows = [&](editors::Ui& ui, const MenuKeys& keys) {
        menu_action_row(ui, keys, t.chosen, Action::Save);
        menu_caption(ui, "Selected tracks");
        menu_submenu(ui, "More", [] {});
        menu_action_row(ui, keys, t.chosen, Action::Quit);
    };
    const PaintRecording rec = t.settle();
    ImGui::SetCurrentContext(t.h.ui().context());
    const ImGuiWindow* menu = test::open_popup(*t.h.ui().context(), 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(test::row_labels(rec, *menu), (std::vector<std::string>{ "Save", "Selected tracks", "More", "Quit" }));
    // The first row's left edge is the reference for the caption, the submenu title and the last
    // row.
    const float left = painted_text(rec, "Save")->rect.min.x;
    for (const char* text : { "Selected tracks", "More", "Quit" })
        EXPECT_FLOAT_EQ(painted_text(rec, text)->rect.min.x, left) << text;
    EXPECT_EQ(painted_text(rec, "Selected tracks")->fill, editors::dark_palette().text_weak);
    // The shortcuts end at one right edge.
    EXPECT_FLOAT_EQ(painted_text(rec, "Ctrl+S")->rect.max.x, painted_text(rec, "Ctrl+Q")->rect.max.x);
    // The caption answers no click.
    t.click("Selected tracks");
    EXPECT_TRUE(t.chosen.empty());
    EXPECT_TRUE(t.shown);
}

// With no popup around it, the row has no menu to close, and the click must still be reported.
TEST(MenuRows, OutsideAnyMenuARowStillAppendsAndNothingCloses) {
    editors::testing::Harness h({ 400, 200 });
    std::vector<Action> chosen;
    const auto body = [&](editors::Ui& ui) { menu_action_row(ui, MenuKeys{}, chosen, Action::Save); };
    const PaintRecording rec = h.record(body);
    ASSERT_NE(painted_text(rec, "Save"), nullptr);
    h.click(painted_text(rec, "Save")->rect.center());
    h.frames_until_idle(body);
    EXPECT_EQ(chosen, std::vector<Action>{ Action::Save });
}

// A body that ends its menu itself closes it with the menus it came from;
// drawn outside any menu it only leaves a warning.
TEST(MenuRows, ABodyClosesItsMenuChainAndOutsideAnyMenuOnlyWarns) {
    log::testing::LogCapture log("orvella::ui::menus");
    RowsInAPopup t;
    // Stays empty until close_menu() is called, which tells "never reached" from a call that
    // returned false.
    std::optional<bool> closed;
    bool close_now = false;
    t.rows = [&](editors::Ui& ui, const MenuKeys&) {
        menu_caption(ui, "a body of its own");
        menu_submenu(ui, "More", [&] {
            menu_caption(ui, "inside");
            if (close_now)
                closed = close_menu(ui);
        });
    };
    t.settle();
    std::optional<bool> outside;
    // Kept in a local so the wrapping lambda can draw the usual menu after its own call.
    const auto body = t.body();
    t.h.frame([&](editors::Ui& ui) {
        outside = close_menu(ui); // before the menu's popup begins
        body(ui);
    });
    EXPECT_EQ(outside, false);
    EXPECT_EQ(log.lines(), std::vector<std::string>{ "warning Called ui.close() on a Ui that has no closable parent." });
    // One more frame, in case the stray call had an effect that only showed later.
    t.h.frame(t.body());
    EXPECT_TRUE(t.shown) << "the menu stays open";

    const editors::Vec2 more = t.at("More").center();
    t.h.move_to(more);
    for (int i = 0; i < 30; ++i) // the submenu opens after a short hover
        t.h.frame(t.body());
    ASSERT_NE(test::open_popup(*t.h.ui().context(), 1), nullptr);
    // Set for a single frame, so close_menu() is called from inside the submenu's body; the frame
    // after it is drawn with the flag off and shows the result.
    close_now = true;
    t.h.frame(t.body());
    close_now = false;
    t.h.frame(t.body());
    EXPECT_EQ(closed, true);
    EXPECT_FALSE(t.shown) << "the whole chain closed";
    EXPECT_EQ(t.h.ui().context()->OpenPopupStack.Size, 0);
    // Still only the warning from the call outside the menu: closing from within logged nothing.
    EXPECT_EQ(log.lines().size(), 1u);
}

} // namespace
} // namespace orvella::ui
