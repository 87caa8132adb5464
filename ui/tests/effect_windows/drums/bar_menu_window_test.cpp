// The bar menu and the variation name menu open in a window of their own
// on a private X server, driven by scripted pointer and key events: the
// rows and new-variation buttons each chain offers, the selected row, the
// rename submenu's title, and the names the name menu reports for its
// ready buttons, its field and its way back to the letter.

#include "effect_windows/drums/bar_menu.hpp"
#include "effect_windows/drums/variation_names.hpp"

#include "support/body_window.hpp"
#include "support/key_events.hpp"
#include "support/menu_popups.hpp"
#include "support/painted_text.hpp"
#include "support/session_input.hpp"
#include "support/test_window.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/ui/effect_windows/drums/step_patterns.hpp"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <utility>

namespace orvella::ui::drums {
namespace {

using editors::InputEvent;
using editors::PointerButton;
using editors::Vec2;
using Names = std::map<std::uint8_t, std::string>;

/** A popup standing open at (100, 100) until a choice closes it. */
class MenuFrames final : public editors::FrameworkApp {
public:
    std::function<void(editors::Ui&)> draw;
    // Armed request to open the popup. The first ui() call after it is set consumes it, so a test
    // that wants the menu again must set it back to true.
    bool open_once = true;
    // What BeginPopup returned in the latest frame. Tests read it as the proof that a choice or an
    // outside click closed the menu.
    bool shown = false;
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        ::orvella::ui::test::begin_host_window();
        // The exchange clears the flag as it reads it. With an OpenPopup in every frame the popup
        // would come straight back after a choice, and shown would not stay false.
        if (std::exchange(open_once, false))
            ImGui::OpenPopup("menu");
        ImGui::SetNextWindowPos({ 100, 100 });
        // ImGui wants EndPopup when BeginPopup returned true and not otherwise, whereas End below
        // runs on both paths.
        shown = ImGui::BeginPopup("menu");
        if (shown) {
            draw(ui);
            ImGui::EndPopup();
        }
        ImGui::End();
    }
};

// Fixture that draws one menu in a real session. Its helpers send input and run frames in the same
// call, so an assertion after a helper sees the result of that input.
class MenuWindow : public ::orvella::ui::test::PrivateServerTest {
protected:
    std::unique_ptr<editors::WindowSession> session;
    MenuFrames app;

    // The interface language is set outside the fixture and would outlive a test that changes it,
    // so English is put back after each one.
    void TearDown() override { editors::set_language(editors::InterfaceLanguage::English); }
    void open(std::function<void(editors::Ui&)> draw) {
        session = ::orvella::ui::test::open_test_window({ 700, 500 });
        ASSERT_TRUE(session);
        // The body has to be in place before the first frame, because ui() calls draw as soon as
        // the popup is open.
        app.draw = std::move(draw);
        frame(3);
    }
    void frame(int count = 1) {
        for (int i = 0; i < count; ++i)
            session->frame(app);
    }
    // Gives every event a frame of its own. A press and a release pushed one after the other are
    // thus seen in two frames, as a button needs.
    void push(InputEvent e) {
        session->ui().push_event(std::move(e));
        frame();
    }
    void move(Vec2 to) {
        InputEvent e;
        e.kind = InputEvent::Kind::PointerMoved;
        e.pos = to;
        push(e);
        // With the frame in push this makes three frames at the new place, which lets hover settle
        // and a submenu open before the caller looks.
        frame(2);
    }
    void click(Vec2 at) {
        // The pointer goes there first, so the item is already hovered when the press arrives. The
        // two frames at the end let a closing popup show up in app.shown.
        move(at);
        InputEvent e;
        e.kind = InputEvent::Kind::Button;
        e.pos = at;
        e.pressed = true;
        push(e);
        e.pressed = false;
        push(e);
        frame(2);
    }
    void key(editors::Key k) {
        for (InputEvent e : ::orvella::ui::test::key_stroke(k))
            push(e);
        frame(2);
    }
    void type(std::string text) {
        InputEvent e;
        e.kind = InputEvent::Kind::Text;
        e.text = std::move(text);
        push(e);
    }
    editors::PaintRecording recorded() { return ::orvella::ui::test::record_frame(*session, app); }
    // Copies the centre out, since the shape belongs to the local recording and ends with it. An
    // absent text gives nullopt, which tests also use to check that a row is not offered.
    std::optional<Vec2> text_at(std::string_view text) {
        const editors::PaintRecording rec = recorded();
        const editors::Shape* s = ::orvella::ui::test::painted_text(rec, text);
        if (s == nullptr)
            return std::nullopt;
        return s->rect.center();
    }
    // Returns false without clicking when the text is not painted, so a caller's ASSERT_TRUE stops
    // at the missing row and not at a later effect.
    bool choose(std::string_view text) {
        const auto at = text_at(text);
        if (at)
            click(*at);
        return at.has_value();
    }
    // Depth 0 is the menu itself and depth 1 the submenu opened from it.
    ImGuiWindow* popup(int depth) { return ::orvella::ui::test::open_popup(*session->ui().context(), depth); }
    std::vector<std::string> rows(int depth) {
        const editors::PaintRecording rec = recorded();
        // Looked up after the recording, so that the window belongs to the frame just drawn. With
        // no popup at that depth the result is empty, which a caller must rule out before it takes
        // front().
        ImGuiWindow* w = popup(depth);
        return w != nullptr ? ::orvella::ui::test::row_labels(rec, *w) : std::vector<std::string>{};
    }
    std::vector<std::string> ticked(int depth) {
        const editors::PaintRecording rec = recorded();
        ImGuiWindow* w = popup(depth);
        return w != nullptr ? ::orvella::ui::test::ticked_labels(rec, *w, session->ui().style().visuals.selection_fill)
                            : std::vector<std::string>{};
    }
};

// ---- the bar menu -----------------------------------------------------------

class BarMenuWindow : public MenuWindow {
protected:
    std::vector<std::uint8_t> chain;
    std::vector<std::uint8_t> used;
    std::uint8_t bar_value = 0;
    Names names;
    Names typed;
    // Holds the last choice reported. Later frames do not clear it, so a test that runs several
    // cases resets it itself.
    std::optional<std::uint8_t> bar_choice;
    // The outer optional says whether a rename was asked for. An inner nullopt is a request to go
    // back to the letter, not a missing request.
    std::optional<std::pair<std::uint8_t, std::optional<std::string>>> rename_request;

    void open_menu(std::vector<std::uint8_t> values, std::uint8_t value) {
        chain = std::move(values);
        used = used_variations(chain);
        bar_value = value;
        // The lambda reads the fixture's members in every frame, so the chain, the names and the
        // typed text must stay alive and in place while the window is open.
        open([this](editors::Ui& ui) {
            // The context is built anew each frame, so a choice made in one frame would be gone in
            // the next. It is therefore copied to the members below, and only when set.
            BarMenuContext context{ .chain = chain, .used = used, .bar_value = bar_value, .names = names,
                                    .typed_names = typed };
            bar_menu(ui, context);
            if (context.bar_choice)
                bar_choice = context.bar_choice;
            if (context.rename_request)
                rename_request = context.rename_request;
        });
    }
};

TEST_F(BarMenuWindow, EachChainOffersItsVariationsThenTheNewOnesInOrder) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> chain;
        std::uint8_t bar;
        std::vector<std::string> rows;
        std::vector<std::string> ticked;
    };
    // Values 0, 1 and 2 are A, B and the fill, and 3 to 26 are the letters C to Z, which makes 27
    // values in all.
    std::vector<std::uint8_t> every_letter{ VARIATION_A, VARIATION_B, VARIATION_FILL };
    for (std::uint8_t v = 3; v <= 26; ++v)
        every_letter.push_back(v);
    std::vector<std::string> every_row{ "This bar plays", "A", "B", "Fill" };
    for (char c = 'C'; c <= 'Z'; ++c)
        every_row.emplace_back(1, c);
    // With every value in use no "New:" button is left, so the list ends with the rename row of
    // the bar's value 3, which is C.
    every_row.emplace_back("Rename C");
    // Rows follow the values, not the chain: { 0, 1, 3, 2 } lists A, B, Fill, C. The new ones are
    // B and the fill if unused, then the first free letter, so { 0, 3, 0, 3 } offers B, Fill and
    // D. Value 255 gets no row and no tick.
    const Case cases[] = {
        { "all A", { 0, 0, 0, 0 }, 0, { "This bar plays", "A", "Rename A", "New: B", "New: Fill", "New: C" }, { "A" } },
        { "A, B, C and the fill", { 0, 1, 3, 2 }, 1, { "This bar plays", "A", "B", "Fill", "C", "Rename B", "New: D" },
          { "B" } },
        { "A and C without B", { 0, 3, 0, 3 }, 3, { "This bar plays", "A", "C", "Rename C", "New: B", "New: Fill", "New: D" },
          { "C" } },
        { "every value", every_letter, 3, every_row, { "C" } },
        { "a bar of none", { 0, 255, 0, 0 }, 255, { "This bar plays", "A", "Rename -", "New: B", "New: Fill", "New: C" },
          {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open_menu(c.chain, c.bar);
        EXPECT_EQ(rows(0), c.rows);
        EXPECT_EQ(ticked(0), c.ticked);
        // The next case needs a fresh window, while app outlives it, so the open request has to be
        // armed again by hand.
        session.reset();
        app.open_once = true;
    }
}

TEST_F(BarMenuWindow, ARowOrANewButtonReportsItsValueAndCloses) {
    for (const auto& [text, value] : { std::pair{ "B", VARIATION_B }, std::pair{ "A", VARIATION_A },
                                       std::pair{ "New: C", std::uint8_t{ 3 } } }) {
        SCOPED_TRACE(text);
        bar_choice.reset();
        names = { { VARIATION_B, "Verse" } };
        // The chain uses A, B and the fill, so C is the one new variation on offer, with value 3.
        // The bar plays A, which makes the "A" case a choice of the current value.
        open_menu({ 0, 1, 0, 2 }, VARIATION_A);
        // A named variation is listed under its name with the letter after it, so the row for B
        // has to be looked for as "Verse  (B)".
        ASSERT_TRUE(choose(value == VARIATION_B ? "Verse  (B)" : text));
        EXPECT_EQ(bar_choice, value) << "the current value is reported too";
        EXPECT_FALSE(app.shown) << "the menu closed";
        EXPECT_FALSE(rename_request);
        session.reset();
        app.open_once = true;
    }
}

TEST_F(BarMenuWindow, TheRenameSubmenuHoldsTheNameMenuOfTheBarsVariation) {
    names = { { VARIATION_FILL, "Break it" } };
    open_menu({ 0, 1, 2 }, VARIATION_FILL);
    const auto title = text_at("Rename Break it  (Fill)");
    ASSERT_TRUE(title);
    // No click is sent: resting on the row is enough to open the submenu.
    move(*title);
    const std::vector<std::string> inner = rows(1);
    ASSERT_FALSE(inner.empty()) << "the submenu opened on hover";
    EXPECT_EQ(inner.front(), "Name of the variation");
    // Drawing the submenu has already filled the typed text from the variation's current name.
    EXPECT_EQ(typed.at(VARIATION_FILL), "Break it");
    ASSERT_TRUE(choose("Back to its letter"));
    ASSERT_TRUE(rename_request);
    EXPECT_EQ(*rename_request, (std::pair<std::uint8_t, std::optional<std::string>>{ VARIATION_FILL, std::nullopt }));
    EXPECT_FALSE(bar_choice);
    EXPECT_FALSE(app.shown) << "the whole menu closed";
}

// ---- the name menu ---------------------------------------------------------

class NameMenuWindow : public MenuWindow {
protected:
    Names names;
    Names typed;
    std::uint8_t value = VARIATION_B;
    std::optional<VariationNameChoice> choice;

    void open_menu() {
        open([this](editors::Ui& ui) {
            // The menu returns its choice in the frame where it is made and nothing in the others,
            // so the result is stored only when there is one.
            if (auto c = variation_name_menu(ui, names, value, typed))
                choice = std::move(c);
        });
    }
    /** Activates the name field, which lies under the last ready name. */
    void click_field() {
        // The field paints no label to search for, so it is found from the last ready name: 30
        // right of its left edge and 14 below its bottom. The name is translated first, to match
        // what is painted.
        const editors::PaintRecording rec = recorded();
        const editors::Shape* last = ::orvella::ui::test::painted_text(rec, editors::tr("Outro"));
        ASSERT_NE(last, nullptr);
        click({ last->rect.min.x + 30.0f, last->rect.max.y + 14.0f });
        // A nonzero ActiveId means that an item is active. Without this check a missed click would
        // surface later as lost text.
        ASSERT_TRUE(session->ui().context()->ActiveId != 0) << "the field holds the keyboard";
    }
};

TEST_F(NameMenuWindow, TheFieldStartsFromTheNameOrTheLetterAndOnlyANameOffersTheLetter) {
    open_menu();
    EXPECT_EQ(typed.at(VARIATION_B), "B");
    EXPECT_EQ(rows(0), (std::vector<std::string>{ "Name of the variation", "Intro", "Verse", "Hook", "Bridge", "Outro" }));
    EXPECT_FALSE(text_at("Back to its letter"));
    session.reset();
    app.open_once = true;

    names = { { VARIATION_B, "Verse" } };
    // Text already typed for a variation wins over its name, so the "B" left by the first opening
    // must go before the field can start from "Verse".
    typed.clear();
    open_menu();
    EXPECT_EQ(typed.at(VARIATION_B), "Verse");
    EXPECT_TRUE(text_at("Back to its letter"));
    EXPECT_FALSE(choice);
}

TEST_F(NameMenuWindow, EnterChoosesTheTrimmedTextOrTheLetterForNone) {
    for (const auto& [text, name] : { std::pair<std::string, std::optional<std::string>>{ "  Chorus  ", "Chorus" },
                                      std::pair<std::string, std::optional<std::string>>{ "   ", std::nullopt } }) {
        SCOPED_TRACE(text);
        // Text placed here beforehand is what the field opens with, so the spaces reach the menu
        // without being typed. "  Chorus  " must come out as "Chorus", and three spaces as no name
        // at all.
        typed = { { VARIATION_B, text } };
        choice.reset();
        open_menu();
        click_field();
        EXPECT_FALSE(choice);
        key(editors::Key::Enter);
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->name, name);
        EXPECT_FALSE(app.shown) << "the menu closed";
        session.reset();
        app.open_once = true;
    }
}

TEST_F(NameMenuWindow, TypingThenClickingOutsideKeepsTheTextAndChoosesNothing) {
    open_menu();
    click_field();
    type("x");
    // The field opened with "B" and the click left the caret behind it, so typing adds to the text
    // and does not replace it.
    EXPECT_EQ(typed.at(VARIATION_B), "Bx");
    // Inside the 700 by 500 window but far from the popup at (100, 100), so it counts as a click
    // outside.
    click({ 650, 450 });
    EXPECT_FALSE(app.shown);
    EXPECT_FALSE(choice);
    EXPECT_EQ(typed.at(VARIATION_B), "Bx") << "kept for the next opening";
    // The session and typed are both kept this time, so the reopened menu must find "Bx" and not
    // start again from the letter.
    app.open_once = true;
    frame(3);
    EXPECT_TRUE(app.shown);
    EXPECT_EQ(typed.at(VARIATION_B), "Bx");
}

TEST_F(NameMenuWindow, AReadyNameIsChosenInTheLanguageShown) {
    editors::set_language(editors::InterfaceLanguage::French);
    open_menu();
    const std::string hook(editors::tr("Hook"));
    // If the French word were the same as the English one, the test could not tell a translated
    // name from an untranslated one.
    ASSERT_NE(hook, "Hook");
    ASSERT_TRUE(choose(hook));
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->name, hook);
    EXPECT_FALSE(app.shown);
}

} // namespace
} // namespace orvella::ui::drums
