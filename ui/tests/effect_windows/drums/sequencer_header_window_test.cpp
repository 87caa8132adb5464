// The sequencer header and the Rhythms menu in windows of their own on a
// private X server, driven by scripted pointer and key events: the pills
// and add pills each pattern offers, the swing as one undo step per drag
// or typed value, Clear on the variation shown, and the rhythm a card
// reports, once, in English and French, clicked or from the keyboard.

#include "effect_windows/drums/rhythms_menu.hpp"
#include "effect_windows/drums/sequencer_header.hpp"

#include "effect_windows/drums/drum_test_notes.hpp"
#include "support/document_fixture.hpp"
#include "support/host_window_test.hpp"
#include "support/key_events.hpp"
#include "support/menu_popups.hpp"
#include "support/painted_text.hpp"
#include "support/session_input.hpp"
#include "support/test_window.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/ui/effect_windows/drums/pattern_tab.hpp"
#include "orvella/ui/effect_windows/drums/rhythm_library.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>

namespace orvella::ui::drums {
namespace {

using namespace test;
using editors::InputEvent;
using editors::PointerButton;
using editors::Shape;
using editors::Vec2;

// The ids open() builds its project with, all below the next_id of 100 it sets. The host and the
// clip are looked up by them.
constexpr std::uint64_t k_track = 1;
constexpr std::uint64_t k_drums = 10;
constexpr std::uint64_t k_clip = 20;

// Drives a window by events, each followed by at least one frame, and finds its targets by the
// text painted there. Tests therefore don't depend on fixed widget positions, but they do depend
// on the exact labels.
class ScriptedWindow : public ::orvella::ui::test::HostWindowTest {
protected:

    // The language is set outside the fixture and would outlast a test that changes it. The other
    // tests look for English labels, so it is put back here.
    void TearDown() override { editors::set_language(editors::InterfaceLanguage::English); }
    // The body is run again on every frame, so whatever it captures must live as long as the
    // window. Three frames let the layout settle before a test looks for text.
    void show(std::function<void(editors::Ui&)> body) {
        session = ::orvella::ui::test::open_test_window({ 1000, 700 });
        ASSERT_TRUE(session);
        app.body = std::move(body);
        frame(3);
    }
    // One frame per event keeps a press and its release in separate frames, so widgets see both
    // states.
    void push(InputEvent e) {
        session->ui().push_event(std::move(e));
        frame();
    }
    void move(Vec2 to) {
        InputEvent e;
        e.kind = InputEvent::Kind::PointerMoved;
        e.pos = to;
        push(e);
    }
    void button(Vec2 at, bool pressed) {
        InputEvent e;
        e.kind = InputEvent::Kind::Button;
        e.pos = at;
        e.pressed = pressed;
        push(e);
    }
    // The pointer arrives and rests for a frame before the press, because ImGui works out what is
    // hovered from the windows and items already laid out. The last two frames let the click's
    // effect be drawn.
    void click(Vec2 at) {
        move(at);
        frame();
        button(at, true);
        button(at, false);
        frame(2);
    }
    void keys(editors::Key k) {
        for (InputEvent e : ::orvella::ui::test::key_stroke(k))
            push(e);
    }
    void type(std::string text) {
        InputEvent e;
        e.kind = InputEvent::Kind::Text;
        e.text = std::move(text);
        push(e);
    }
    const Shape* text(const editors::PaintRecording& rec, std::string_view t) {
        return ::orvella::ui::test::painted_text(rec, t);
    }
    // The centre is copied out because the shape belongs to the local recording and is gone on
    // return. Text that isn't painted gives an empty result.
    std::optional<Vec2> centre_of(std::string_view t) {
        const editors::PaintRecording rec = recorded();
        const Shape* s = text(rec, t);
        return s != nullptr ? std::optional(s->rect.center()) : std::nullopt;
    }
    // Clicks the middle of a label, which works for any widget that surrounds its text. Returns
    // false without sending an event when the label isn't painted, so callers assert on it.
    bool choose(std::string_view t) {
        const auto at = centre_of(t);
        if (at)
            click(*at);
        return at.has_value();
    }
};

// ---- the header in the Pattern tab -------------------------------------------

class HeaderWindow : public ScriptedWindow {
protected:
    ::orvella::ui::test::Rig rig;
    std::optional<Document> doc;
    // Kept between frames and not reset by open(). A test that opens a second document and needs a
    // fresh start must reset it first.
    SequencerState state;
    std::uint64_t pad = 0;

    // Takes one variation value per bar. With no notes given, it fills each bar with the groove;
    // with with_clip false the track stays empty and clip() must not be called.
    void open(std::vector<std::uint8_t> values, NoteList notes = {}, bool with_clip = true) {
        Project p = Project::create("Header", 48000);
        Track track;
        track.id = k_track;
        track.inserts.push_back(Insert{ .id = k_drums, .effect = "drums" });
        Clip clip{ .id = k_clip, .start = 0, .length = values.size() * k_bar };
        if (notes.empty())
            for (std::uint64_t bar = 0; bar < values.size(); ++bar) {
                const NoteList g = groove_bar(bar);
                notes.insert(notes.end(), g.begin(), g.end());
                // A bar other than A gets one ride hit more, so its notes differ from the plain
                // groove. Value 3 in bar 2 lands on step 16 * 2 + 3 = 35; the remainder keeps the
                // hit inside its own bar.
                if (values[bar] != VARIATION_A)
                    notes.push_back(hit(k_ride, static_cast<double>(16 * bar + values[bar] % 16)));
            }
        clip.notes = Shared<NoteList>(std::move(notes));
        // The values are moved last, because the clip's length and the loop over the bars still
        // need them.
        clip.variations = std::move(values);
        if (with_clip)
            track.clips.push_back(std::move(clip));
        p.tracks.emplace_back(std::move(track));
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        show([this](editors::Ui& ui) {
            // The host is found anew on each frame, so it belongs to the document as it stands
            // after the previous frame's edits.
            InsertParamHost host = *InsertParamHost::of(*doc, ChainOwner::track(k_track), k_drums);
            pattern_tab(ui, host, state, pad, {});
        });
    }
    /** The pills painted: their texts, left to right. */
    std::vector<std::string> pills() {
        const editors::PaintRecording rec = recorded();
        std::vector<std::pair<float, std::string>> found;
        // A pill is recognised by its shape alone: 22 high, rounded by 11 and not transparent. The
        // comparisons are exact, so a change to the pill's size in the header must be made here
        // too.
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Rect && s.rect.height() == 22.0f && s.rounding == 11.0f && s.fill.a != 0)
                for (const Shape& t : rec)
                    if (t.kind == Shape::Kind::Text && s.rect.contains(t.rect.center()))
                        found.emplace_back(s.rect.min.x, t.text);
        // Pairs sort by their left edge first, which turns paint order into reading order.
        std::sort(found.begin(), found.end());
        std::vector<std::string> out;
        for (auto& [x, t] : found)
            out.push_back(t);
        return out;
    }
    const Clip& clip() const { return *doc->project().clip(k_clip); }
    std::size_t steps() const { return doc->history.undo_stack.size(); }
    // The empty stack is handled first, since back() on an empty vector is undefined.
    std::string label() const { return steps() == 0 ? std::string() : doc->history.undo_stack.back().label; }
};

// Starting from A alone, C isn't offered until B exists. Adding B removes its add pill and brings
// up "+ C" after "+ Fill".
TEST_F(HeaderWindow, PillsForTheVariationsThenTheAddPillsTheirRulesAllow) {
    open({ VARIATION_A });
    const std::string section = "+ Section  \xE2\x96\xBE";
    EXPECT_EQ(pills(), (std::vector<std::string>{ "A", "+ B", "+ Fill", section }));
    const editors::PaintRecording rec = recorded();
    EXPECT_TRUE(std::any_of(rec.begin(), rec.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.rounding == 11.0f && s.fill == variation_colour(VARIATION_A);
    })) << "A is the selected, filled pill";
    ASSERT_TRUE(choose("+ B"));
    EXPECT_EQ(label(), "Add B");
    EXPECT_EQ(pills(), (std::vector<std::string>{ "A", "B", "+ Fill", "+ C", section }));
    // The first window is closed before open() replaces the document that its body reads.
    session.reset();

    std::vector<std::uint8_t> every{ VARIATION_A, VARIATION_B };
    // With A and B this makes 26 bars, each with its own variation and none of them the fill. No
    // section is left to add, so only the fill's pill may remain.
    for (std::uint8_t v = 3; v <= 26; ++v)
        every.push_back(v);
    open(every);
    const std::vector<std::string> shown = pills();
    // rfind with position 0 matches only at the start, so this counts the texts that begin with "+
    // ".
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](const std::string& t) { return t.rfind("+ ", 0) == 0; }), 1)
        << "the fill's add pill alone";
    EXPECT_EQ(shown.back(), "+ Fill");
}

TEST_F(HeaderWindow, ADraggedOrTypedSwingIsOneStepAndClearEmptiesTheShownBarsOnly) {
    open({ VARIATION_A, VARIATION_A, VARIATION_B, VARIATION_FILL });
    const auto caption = centre_of("Swing");
    ASSERT_TRUE(caption);
    // The swing field has no fixed text to search for, so it is reached 40 pixels to the right of
    // its caption's centre.
    Vec2 field{ caption->x + 40.0f, caption->y };
    move(field);
    button(field, true);
    // Each pixel runs a frame, so state.swing is current when the loop tests it. The bound of 120
    // pixels ends the loop if the drag has no effect, and the tolerance below allows for the last
    // pixel's overshoot.
    for (int i = 0; i < 120 && state.swing < 62.0f; ++i) {
        field.x += 1.0f;
        move(field);
    }
    button(field, false);
    frame(2);
    EXPECT_NEAR(state.swing, 62.0f, 0.31f);
    // The value changed on many frames, yet the whole drag from press to release counts as one
    // step.
    ASSERT_EQ(steps(), 1u);
    EXPECT_EQ(label(), "Swing");

    // Typed: a double click opens the text, Enter takes it.
    field = { caption->x + 40.0f, caption->y };
    move(field);
    // The second press follows at the same spot with no extra frames between, so that ImGui takes
    // the pair as a double click.
    for (int n = 0; n < 2; ++n) {
        button(field, true);
        button(field, false);
    }
    frame(2);
    keys(editors::Key::Backspace);
    type("60");
    keys(editors::Key::Enter);
    frame(2);
    EXPECT_FLOAT_EQ(state.swing, 60.0f) << "active " << session->ui().context()->ActiveId;
    EXPECT_EQ(steps(), 2u) << "one more step for the typed value";

    // Clear works on the variation shown. Here that is the fill, held by bar 3 alone, so the notes
    // from 3 * k_bar on go while bars 0 and 2 keep theirs.
    state.shown_variation = VARIATION_FILL;
    frame(2);
    ASSERT_TRUE(choose("Clear"));
    EXPECT_EQ(label(), "Clear the pattern");
    const NoteList& notes = **clip().notes;
    EXPECT_TRUE(std::none_of(notes.begin(), notes.end(), [](const Note& n) { return n.start >= 3 * k_bar; }));
    EXPECT_FALSE(bar_notes(notes, 2).empty());
    EXPECT_FALSE(bar_notes(notes, 0).empty());
}

TEST_F(HeaderWindow, ARhythmLeftPendingIsWrittenAndShowsAAndItsSwing) {
    open({ VARIATION_A, VARIATION_A, VARIATION_A, VARIATION_A });
    state.shown_variation = VARIATION_A;
    // Stands in for a choice in the menu: the tab finds the index on its next frame, writes the
    // rhythm and empties the field. Two frames with one undo step show that it isn't written
    // twice.
    state.pending_rhythm = *find_rhythm("Boom bap");
    frame(2);
    EXPECT_FALSE(state.pending_rhythm);
    EXPECT_EQ(label(), "Rhythm Boom bap");
    EXPECT_EQ(clip().variations, (std::vector<std::uint8_t>{ 0, 1, 3, VARIATION_FILL }));
    EXPECT_EQ(state.swing, 58.0f);
    EXPECT_EQ(state.shown_variation, VARIATION_A);
    EXPECT_EQ(steps(), 1u);
}

TEST_F(HeaderWindow, AfterAClickedCardOneClickOnTheMovedButtonReopensTheMenu) {
    // Each rhythm written adds pills, so the button stands further right
    // every time; it is found again where it is drawn.
    open({ VARIATION_A, VARIATION_A, VARIATION_A, VARIATION_A });
    const ImGuiContext& g = *session->ui().context();
    const std::string button = std::string(editors::tr("Rhythms")) + "  \xE2\x96\xBE";
    // The first card comes back at the end, so a rhythm that was written before is written again
    // and still adds a step of its own.
    const std::string cards[] = { "Boom bap  \xC2\xB7  90 BPM", "East coast  \xC2\xB7  94 BPM",
                                  "Boom bap  \xC2\xB7  90 BPM" };
    std::optional<Vec2> before;
    for (std::size_t n = 0; n < std::size(cards); ++n) {
        SCOPED_TRACE(cards[n]);
        const auto at = centre_of(button);
        ASSERT_TRUE(at);
        if (before) {
            // Equality is allowed because two rhythms can lead to the same pills, which leaves the
            // button where it was.
            EXPECT_GE(at->x, before->x);
        }
        before = at;
        click(*at);
        ASSERT_NE(::orvella::ui::test::open_popup(g, 0), nullptr) << "one click opened the menu";
        const auto genre = centre_of("Hip-hop");
        ASSERT_TRUE(genre);
        // Hovering the genre is enough to open its cards; the frames give the submenu time to
        // appear.
        move(*genre);
        frame(3);
        ASSERT_TRUE(choose(cards[n]));
        EXPECT_EQ(::orvella::ui::test::open_popup(g, 0), nullptr) << "the card closed the menu";
        EXPECT_EQ(steps(), n + 1);
        // The undo label carries the name without the tempo, so the card's text is cut at its
        // first double space: "Boom bap" from the first card.
        EXPECT_EQ(label(), "Rhythm " + cards[n].substr(0, cards[n].find("  ")));
    }
}

TEST_F(HeaderWindow, ATrackWithoutAClipOffersANewPatternAloneOrFromARhythm) {
    open({ VARIATION_A }, {}, false);
    EXPECT_FALSE(state.shown_clip);
    ASSERT_TRUE(choose("New pattern"));
    ASSERT_EQ(steps(), 1u);
    EXPECT_EQ(label(), "New drum pattern");
    ASSERT_TRUE(state.shown_clip);
    const Clip* made = doc->project().clip(*state.shown_clip);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->length, 4 * k_bar) << "four bars unless the field says";
    session.reset();

    // From a rhythm: the pattern first, then the rhythm over it on the next frame.
    state = SequencerState{};
    open({ VARIATION_A }, {}, false);
    ASSERT_TRUE(choose(std::string(editors::tr("Rhythms")) + "  \xE2\x96\xBE"));
    const auto genre = centre_of("Hip-hop");
    ASSERT_TRUE(genre);
    move(*genre);
    frame(3);
    ASSERT_TRUE(choose("Boom bap  \xC2\xB7  90 BPM"));
    frame(2);
    // Making the pattern and writing the rhythm are two undo steps, in that order, so undoing once
    // leaves the new pattern in place.
    ASSERT_EQ(steps(), 2u);
    EXPECT_EQ(doc->history.undo_stack[0].label, "New drum pattern");
    EXPECT_EQ(doc->history.undo_stack[1].label, "Rhythm Boom bap");
    EXPECT_EQ(doc->project().clip(*state.shown_clip)->variations,
              (std::vector<std::uint8_t>{ 0, 1, 3, VARIATION_FILL }));
}

// ---- the Rhythms menu ------------------------------------------------------

class RhythmsMenuWindow : public ScriptedWindow {
protected:
    // Holds the menu's result for every frame drawn, mostly empty ones. Tests clear it just before
    // the action whose reports they count.
    std::vector<std::optional<std::size_t>> returned;

    /** Opens the menu through its button, then the genre's submenu. */
    void open_genre(std::string_view genre) {
        const ImGuiContext& g = *session->ui().context();
        // Parks the pointer inside the 1000 by 700 window but away from the menu, so that no hover
        // is left over from an earlier step.
        move({ 900, 650 });
        frame(5);
        const auto rhythms = centre_of(std::string(editors::tr("Rhythms")) + "  \xE2\x96\xBE");
        ASSERT_TRUE(rhythms);
        // A click on the button of an open menu closes it, as any menu
        // button does: the callers close the menu first.
        ASSERT_EQ(::orvella::ui::test::open_popup(g, 0), nullptr) << "the menu is closed before it is opened";
        click(*rhythms);
        ASSERT_NE(::orvella::ui::test::open_popup(g, 0), nullptr) << "one click opened the menu";
        // The genre is passed untranslated and looked up as painted, so this works in either
        // language.
        const auto title = centre_of(editors::tr(genre));
        ASSERT_TRUE(title) << genre;
        move(*title);
        frame(3);
        ASSERT_NE(::orvella::ui::test::open_popup(g, 1), nullptr) << "the genre's cards opened";
    }
    // Popup level 0 is the menu and level 1 the genre's cards. With no submenu open the list is
    // empty, so a size check fails instead of reading a missing window.
    std::vector<std::string> cards() {
        const editors::PaintRecording rec = recorded();
        ImGuiWindow* w = ::orvella::ui::test::open_popup(*session->ui().context(), 1);
        return w != nullptr ? ::orvella::ui::test::row_labels(rec, *w) : std::vector<std::string>{};
    }
    std::size_t reports() const {
        return static_cast<std::size_t>(std::count_if(returned.begin(), returned.end(), [](const auto& r) { return r.has_value(); }));
    }
};

TEST_F(RhythmsMenuWindow, AClickedCardIsReportedInItsFrameOnlyAndClosesTheMenu) {
    show([this](editors::Ui& ui) {
        ImGui::SetCursorScreenPos({ 20, 20 });
        returned.push_back(rhythms_menu(ui));
    });
    open_genre("Hip-hop");
    const std::vector<std::string> hiphop = cards();
    ASSERT_EQ(hiphop.size(), 8u);
    EXPECT_EQ(hiphop.front(), "Boom bap  \xC2\xB7  90 BPM");
    EXPECT_EQ(hiphop.back(), "Old school  \xC2\xB7  98 BPM");
    EXPECT_EQ(reports(), 0u) << "open, nothing clicked";

    returned.clear();
    ASSERT_TRUE(choose("Boom bap  \xC2\xB7  90 BPM"));
    frame(3);
    // Several frames have passed since the click, so a count of one shows that the choice isn't
    // repeated on later frames.
    EXPECT_EQ(reports(), 1u);
    // The reported value is the row's index in RHYTHMS, not its place in the submenu. Chillwave
    // below shows the difference: it is reported as 92.
    EXPECT_EQ(*std::find_if(returned.begin(), returned.end(), [](const auto& r) { return r.has_value(); }), 0u);
    EXPECT_FALSE(::orvella::ui::test::open_popup(*session->ui().context(), 0)) << "the menu closed";

    // Closed without a click: nothing, every frame.
    returned.clear();
    open_genre("Lo-fi and chill");
    click({ 900, 650 });
    frame(3);
    EXPECT_EQ(reports(), 0u);

    open_genre("Synthwave and 80s");
    EXPECT_EQ(cards().size(), 5u);
    // The button of the open menu closes it, and reports nothing.
    returned.clear();
    ASSERT_TRUE(choose(std::string(editors::tr("Rhythms")) + "  \xE2\x96\xBE"));
    EXPECT_FALSE(::orvella::ui::test::open_popup(*session->ui().context(), 0));
    EXPECT_EQ(reports(), 0u);
    open_genre("Lo-fi and chill");
    returned.clear();
    ASSERT_TRUE(choose("Chillwave  \xC2\xB7  104 BPM"));
    EXPECT_EQ(reports(), 1u);
    EXPECT_EQ(*std::find_if(returned.begin(), returned.end(), [](const auto& r) { return r.has_value(); }), 92u);
}

TEST_F(RhythmsMenuWindow, FrenchTranslatesTitlesAndNamesAndEveryGenreKeepsItsList) {
    editors::set_language(editors::InterfaceLanguage::French);
    show([this](editors::Ui& ui) {
        ImGui::SetCursorScreenPos({ 20, 20 });
        returned.push_back(rhythms_menu(ui));
    });
    for (const std::string_view genre : RHYTHM_GENRES) {
        SCOPED_TRACE(genre);
        open_genre(genre);
        // The expected count is taken from the table by the untranslated genre, so translating the
        // titles must not change which rows a genre lists.
        const std::size_t expected = static_cast<std::size_t>(
            std::count_if(RHYTHMS.begin(), RHYTHMS.end(), [&](const Rhythm& r) { return r.genre == genre; }));
        EXPECT_EQ(cards().size(), expected);
        // Clicking outside closes the menu, which open_genre requires before the next round.
        click({ 900, 650 });
        frame(2);
    }
    open_genre("Hip-hop");
    EXPECT_EQ(cards().at(1), std::string(editors::tr("East coast")) + "  \xC2\xB7  94 BPM");
    // Without these two checks, a missing French text would go unnoticed: the comparison above
    // calls tr on both sides in effect and would match English with English.
    EXPECT_NE(editors::tr("East coast"), "East coast");
    EXPECT_NE(editors::tr("Trap and drill"), "Trap and drill");
}

TEST_F(RhythmsMenuWindow, ACardActivatedFromTheKeyboardCountsAsAClick) {
    show([this](editors::Ui& ui) {
        ImGui::SetCursorScreenPos({ 20, 20 });
        returned.push_back(rhythms_menu(ui));
    });
    ImGuiContext& g = *session->ui().context();
    g.IO.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    open_genre("Hip-hop");
    const auto first = centre_of("Boom bap  \xC2\xB7  90 BPM");
    ASSERT_TRUE(first);
    move(*first); // the row takes the keyboard's focus on hover
    frame(2);
    // ImGui lets Space activate the focused item only while the navigation highlight is on, and
    // moving the mouse turned it off.
    g.NavDisableHighlight = false;
    // Cleared after the hover, so the one report counted below can come only from the key.
    returned.clear();
    keys(editors::Key::Space);
    frame(3);
    EXPECT_EQ(reports(), 1u);
}

} // namespace
} // namespace orvella::ui::drums
