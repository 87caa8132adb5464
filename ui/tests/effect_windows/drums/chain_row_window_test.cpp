// The chain row in the Pattern tab of the drum machine editor, drawn by the
// insert body in a window of its own on a private X server and driven by
// scripted pointer events: the length field's drags and their undo steps,
// the bar cells' texts, sizes and colours, the seek of a click, the bar
// menu's choices applied to the clip, and the outline of the playing bar.

#include "effect_windows/drums/chain_row.hpp"
#include "effect_windows/instrument_editor.hpp"

#include "effect_windows/drums/drum_test_notes.hpp"
#include "support/document_fixture.hpp"
#include "support/host_window_test.hpp"
#include "support/menu_popups.hpp"
#include "support/session_input.hpp"
#include "support/test_window.hpp"

#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"
#include "orvella/ui/effect_windows/drums/bar_operations.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace orvella::ui::drums {
namespace {

using namespace test;
using editors::InputEvent;
using editors::PointerButton;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;

constexpr std::uint64_t k_track = 1;
constexpr std::uint64_t k_drums = 10;
constexpr std::uint64_t k_clip = 20;
constexpr std::uint8_t F = VARIATION_FILL;

// Each bar holds the groove; a bar of a value other than A adds a ride on
// the step of its value, so that bars of different values differ.
NoteList notes_for(const std::vector<std::uint8_t>& values) {
    NoteList notes;
    for (std::uint64_t bar = 0; bar < values.size(); ++bar) {
        const NoteList groove = groove_bar(bar);
        notes.insert(notes.end(), groove.begin(), groove.end());
        // Bars of A and of no variation keep the plain groove. Otherwise the value picks the step:
        // B, value 1, in bar 2 puts its ride on step 33 of the clip.
        if (values[bar] != VARIATION_A && values[bar] != VARIATION_NONE)
            notes.push_back(hit(k_ride, static_cast<double>(16 * bar + values[bar] % 16)));
    }
    return notes;
}

/** A cell of the chain as painted. */
struct Cell {
    Rect rect{};
    Rgba fill{};
    std::string text{};
};

// Fixture with a real document and the insert's editor in a window. Tests act through the pointer,
// then read the clip, the undo stack and the painted shapes.
class ChainWindow : public ::orvella::ui::test::PointerWindowTest {
protected:
    ::orvella::ui::test::Rig rig;
    std::optional<Document> doc;
    // Not reset by open(), so the variation shown carries over when a test opens a second
    // document.
    InsertEditorState state;

    void open(std::vector<std::uint8_t> values, std::map<std::uint8_t, std::string> names = {},
              std::uint64_t start = 0, bool real_engine = false) {
        Project p = Project::create("Chain", 48000);
        Track track;
        track.id = k_track;
        track.inserts.push_back(Insert{ .id = k_drums, .effect = "drums" });
        Clip clip{ .id = k_clip, .start = start, .length = values.size() * k_bar };
        // The notes and the length above are both worked out from values, so they must come before
        // the move on the next line empties it.
        clip.notes = Shared<NoteList>(notes_for(values));
        clip.variations = std::move(values);
        clip.variation_names = std::move(names);
        track.clips.push_back(std::move(clip));
        p.tracks.emplace_back(std::move(track));
        // Above the ids given by hand (1, 10 and 20), so that ids handed out later cannot collide
        // with them.
        p.next_id = 100;
        DocumentEnv env = rig.env();
        // By default the rig's engine stays in place, whose commands and transport the tests read
        // and set. The replacement gives the document a real link instead.
        if (real_engine)
            env.make_engine = [] { return make_engine_link(); };
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, env));
        session = ::orvella::ui::test::open_test_window({ 1000, 900 });
        ASSERT_TRUE(session);
        state.drum_tab = DrumTab::Pattern;
        app.body = [this](editors::Ui& ui) {
            // The host is looked up by its ids in every frame, so none is kept across an edit, an
            // undo or a new document.
            InsertParamHost host = *InsertParamHost::of(*doc, ChainOwner::track(k_track), k_drums);
            insert_editor_body(ui, host, {}, state);
        };
        frame(3);
    }

    /** The bar cells, left to right. */
    std::vector<Cell> cells() {
        const editors::PaintRecording rec = recorded();
        std::vector<Cell> out;
        // Cells are known by their look: the cell height, a rounding of 4 and a visible fill. A
        // change to how the row is painted has to be made here too, or the tests find no cells.
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Rect && s.rect.height() == k_chain_cell_height && s.rounding == 4.0f &&
                s.fill.a != 0)
                out.push_back({ s.rect, s.fill, {} });
        // A text belongs to the cell that contains its centre, so a cell without a label keeps an
        // empty string.
        for (Cell& c : out)
            for (const Shape& s : rec)
                if (s.kind == Shape::Kind::Text && c.rect.contains(s.rect.center()))
                    c.text = s.text;
        return out;
    }
    /** Outlines painted over the cells. */
    std::vector<Rect> outlines() {
        std::vector<Rect> out;
        for (const Shape& s : recorded())
            if (s.kind == Shape::Kind::Rect && s.rect.height() == k_chain_cell_height && s.stroke.width == 1.5f &&
                s.stroke.color == editors::white)
                out.push_back(s.rect);
        return out;
    }
    /** The middle of the length field, right of the caption. */
    Vec2 length_field() {
        const editors::PaintRecording rec = recorded();
        // The field is located from its caption: 3 for the gap after it and 42 more to reach the
        // middle of the field.
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Text && s.text == "Chain")
                return { s.rect.max.x + 3.0f + 42.0f, s.rect.center().y };
        // The failure is recorded but the helper goes on and returns the origin, so later failures
        // in the same test may follow from this one.
        ADD_FAILURE() << "no chain row";
        return {};
    }
    /** One drag of the length field, a point a frame: to each length of
        `bars` in turn, or by `points` when the field cannot get there. Each
        drag presses 24 points from where the one before pressed: two presses
        on one spot within the toolkit's double-click time (real time here,
        so a fast machine gets there) turn the field into a text field. */
    void drag_length(std::initializer_list<std::size_t> bars, float points = 0.0f) {
        Vec2 at = length_field();
        at.x += (drags_++ % 2 == 0) ? -12.0f : 12.0f;
        press(at);
        for (const std::size_t target : bars) {
            // The direction is chosen again for each target, so { 3, 2, 3, 4 } turns around in the
            // middle of one drag.
            const float step = target > clip().variations.size() ? 1.0f : -1.0f;
            // The limit of 200 points ends the loop when the field does not respond, and the
            // assertion below then reports the length it got stuck at.
            for (int n = 0; n < 200 && clip().variations.size() != target; ++n) {
                at.x += step;
                move(at);
            }
            ASSERT_EQ(clip().variations.size(), target);
        }
        // Used where the length is expected not to move, as at either end of the range, so there
        // is no target to wait for.
        for (float done = 0; done < std::abs(points); done += 1.0f) {
            at.x += points > 0 ? 1.0f : -1.0f;
            move(at);
        }
        // The button goes up once, after all targets, so everything between the press and this
        // line is one gesture and should be one undo step.
        release(at);
    }
    /** Opens bar `bar`'s menu and clicks its row `text`. */
    void choose(std::uint64_t bar, std::string_view text) {
        click(cells().at(bar).rect.center(), PointerButton::Secondary);
        const editors::PaintRecording rec = recorded();
        ImGuiWindow* menu = ::orvella::ui::test::open_popup(*session->ui().context(), 0);
        ASSERT_NE(menu, nullptr) << "the bar menu opened";
        for (const Shape* s : ::orvella::ui::test::texts_in(rec, *menu))
            if (s->text == text) {
                click(s->rect.center());
                return;
            }
        ADD_FAILURE() << "no row " << text;
    }

    // Its parity picks the side of the next press. It keeps counting when a test opens another
    // document.
    int drags_ = 0;

    // Fetched from the project each time, since an edit, an undo or a new document may replace the
    // clip. A test that needs the old state has to copy it.
    const Clip& clip() const { return *doc->project().clip(k_clip); }
    const NoteList& notes() const { return **clip().notes; }
    std::size_t steps() const { return doc->history.undo_stack.size(); }
    std::string label() const { return steps() == 0 ? std::string() : doc->history.undo_stack.back().label; }
};

TEST_F(ChainWindow, LengtheningRepeatsTheChainAndShorteningDropsTheBarsPastTheEndEachDragOneStep) {
    open({ 0, 0, 1, F });
    EXPECT_EQ(cells().size(), 4u);
    drag_length({ 8 });
    EXPECT_EQ(clip().variations, (std::vector<std::uint8_t>{ 0, 0, 1, F, 0, 0, 1, F }));
    EXPECT_EQ(clip().length, 8 * k_bar);
    for (std::uint64_t bar = 0; bar < 4; ++bar)
        EXPECT_EQ(bar_notes(notes(), bar + 4), bar_notes(notes(), bar)) << bar;
    ASSERT_EQ(steps(), 1u) << "the whole drag";
    EXPECT_EQ(label(), "Pattern length");
    EXPECT_EQ(cells().size(), 8u);

    drag_length({ 2 });
    EXPECT_EQ(clip().variations, (std::vector<std::uint8_t>{ 0, 0 }));
    EXPECT_EQ(clip().length, 2 * k_bar);
    // Two bars remain, so a note that starts exactly at the end of bar 1 would already be outside
    // the pattern.
    EXPECT_TRUE(std::all_of(notes().begin(), notes().end(), [](const Note& n) { return n.start < 2 * k_bar; }));
    EXPECT_EQ(steps(), 2u) << "a second drag, a second step";
    // One undo goes from 2 bars straight to 8, although the drag passed through every length in
    // between.
    ASSERT_TRUE(doc->history.undo());
    EXPECT_EQ(clip().variations.size(), 8u);
}

TEST_F(ChainWindow, ADragThatShrinksAndGrowsBackKeepsTheUsersBars) {
    open({ 0, 0, 1, F });
    const NoteList before = notes();
    // Bars 2 and 3 are cut on the way. Growing from the shortened { 0, 0 } would bring them back
    // as A, so getting 1 and F with their own rides means the drag works from the pattern it began
    // with.
    drag_length({ 3, 2, 3, 4 });
    EXPECT_EQ(clip().variations, (std::vector<std::uint8_t>{ 0, 0, 1, F }));
    for (std::uint64_t bar = 0; bar < 4; ++bar)
        EXPECT_EQ(bar_notes(notes(), bar), bar_notes(before, bar)) << bar;
    EXPECT_EQ(steps(), 1u);
}

TEST_F(ChainWindow, TheFieldStopsAtOneAndAtSixtyFourBars) {
    open({ 0 });
    // Thirty points to the left of a one-bar pattern change nothing, and a drag without a change
    // must not leave an undo step.
    drag_length({}, -30.0f);
    EXPECT_EQ(clip().variations.size(), 1u);
    EXPECT_EQ(steps(), 0u);
    session.reset();
    open(std::vector<std::uint8_t>(64, 0));
    drag_length({}, 30.0f);
    EXPECT_EQ(clip().length, 64 * k_bar);
    EXPECT_EQ(steps(), 0u);
}

TEST_F(ChainWindow, CellsShowNamesOrLettersInTheirColoursNeverNarrowerThan38) {
    open({ 0, 1, 255, 0 }, { { VARIATION_B, "Verse" } });
    const std::vector<Cell> c = cells();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].text, "A");
    EXPECT_EQ(c[1].text, "Verse");
    EXPECT_EQ(c[2].text, "-");
    // A one-letter cell has the minimum width of 38, a longer name widens its cell, and cells
    // stand 3 apart.
    EXPECT_FLOAT_EQ(c[0].rect.width(), 38.0f);
    EXPECT_GT(c[1].rect.width(), 38.0f);
    EXPECT_FLOAT_EQ(c[1].rect.min.x - c[0].rect.max.x, 3.0f);
    EXPECT_EQ(c[0].fill, variation_colour(VARIATION_A)) << "A is shown";
    // Variations that are not shown are painted at 0.45 of their opacity. A bar of no variation
    // has a fixed grey in place of a variation colour, dimmed by the same rule.
    EXPECT_EQ(c[1].fill, editors::scale_opacity(variation_colour(VARIATION_B), 0.45f));
    EXPECT_EQ(c[2].fill, editors::scale_opacity(Rgba::rgb(48, 54, 66), 0.45f));

    // A bar of no variation can be shown as well, and its grey then loses the dimming.
    click(c[2].rect.center());
    EXPECT_EQ(state.pattern.shown_variation, VARIATION_NONE);
    EXPECT_EQ(cells()[2].fill, Rgba::rgb(48, 54, 66));
}

TEST_F(ChainWindow, AClickShowsTheBarsVariationAndSeeksToItsStart) {
    open({ 0, 0, 1, F });
    click(cells()[3].rect.center());
    EXPECT_EQ(state.pattern.shown_variation, F);
    // Bar 3 starts at 3 times 96000, which is 288000. The whole command list is compared, so a
    // second seek or any other command fails too.
    EXPECT_EQ(rig.engine->commands, (std::vector<std::string>{ "Seek 288000" }));
    EXPECT_EQ(steps(), 0u);
    session.reset();

    // A real engine whose stream runs at 44.1 kHz converts the project's
    // position once.
    open({ 0, 0, 1, F }, {}, 0, true);
    ASSERT_NE(doc->engine->handle(), nullptr);
    // Built before the click, so that the stream's rate is in force when the seek is made, and
    // held in a local so that it lives until the check.
    auto processor = doc->build_processor(44100, 256);
    click(cells()[3].rect.center());
    // Converting a second time would give about 243101, and not converting at all would leave
    // 288000.
    EXPECT_EQ(doc->engine->handle()->position, 264600u) << "288000 at 44100 / 48000";
}

TEST_F(ChainWindow, TheBarMenusChoiceRewritesTheBarAsOneChainStep) {
    struct Case {
        const char* row;
        std::uint8_t value;
        std::uint64_t source; ///< the bar whose notes bar 2 takes; 2 keeps its own
    };
    // Bar 2 plays B at first. A takes the notes of bar 0, the first bar with that value, and Fill
    // those of bar 3. No bar plays C yet, so the bar keeps its own notes.
    for (const Case& c : { Case{ "A", VARIATION_A, 0 }, Case{ "Fill", F, 3 }, Case{ "New: C", 3, 2 } }) {
        SCOPED_TRACE(c.row);
        open({ 0, 0, 1, F });
        const NoteList before = notes();
        choose(2, c.row);
        EXPECT_EQ(clip().variations, (std::vector<std::uint8_t>{ 0, 0, c.value, F }));
        EXPECT_EQ(bar_notes(notes(), 2), bar_notes(before, c.source));
        ASSERT_EQ(steps(), 1u);
        EXPECT_EQ(label(), "Chain");
        EXPECT_FALSE(doc->history.undo_stack.back().merge_id);
        EXPECT_EQ(state.pattern.shown_variation, c.value);
        session.reset();
    }

    // The first fill of a pattern is the generated one.
    open({ 0, 0, 1, 1 });
    const StepGrid grid = step_grid(doc->project(), clip());
    // Worked out before the click, because notes() reads the live clip and would already hold the
    // fill afterwards.
    const NoteList expected = add_fill(notes(), grid, 3, 50.0);
    choose(3, "New: Fill");
    EXPECT_EQ(clip().variations, (std::vector<std::uint8_t>{ 0, 0, 1, F }));
    EXPECT_EQ(bar_notes(notes(), 3), bar_notes(expected, 3));
    // Bars 2 and 3 both began as B with equal notes, so a difference between them now shows that
    // bar 3 was really rewritten.
    EXPECT_NE(bar_notes(notes(), 3), bar_notes(notes(), 2));

    // The value the bar plays already changes nothing.
    const std::size_t recorded_steps = steps();
    // Bar 3 plays the fill by now, so the row reads "Fill" and no longer "New: Fill".
    choose(3, "Fill");
    EXPECT_EQ(steps(), recorded_steps);
    EXPECT_FALSE(::orvella::ui::test::open_popup(*session->ui().context(), 0)) << "the menu closed";
}

TEST_F(ChainWindow, TheTimelinesBarPickGivesWhatTheChainRowGives) {
    open({ 0, 0, 1, 1 });
    choose(3, "New: Fill");
    // A copy and not a reference, because the second open() replaces the document that this clip
    // lives in.
    const Clip by_row = clip();
    session.reset();
    open({ 0, 0, 1, 1 });
    // Called directly on the document, without the row or its menu, and expected to give the same
    // values, notes and undo label.
    apply_bar_variation(*doc, k_clip, 3, F);
    EXPECT_EQ(clip().variations, by_row.variations);
    EXPECT_EQ(bar_notes(notes(), 3), bar_notes(**by_row.notes, 3));
    EXPECT_EQ(label(), "Chain");
}

TEST_F(ChainWindow, ARenameFromTheBarMenuNamesTheVariation) {
    open({ 0, 1, 0, 1 });
    click(cells()[1].rect.center(), PointerButton::Secondary);
    // Moving onto the row opens its submenu without a click, and the name menu is then the popup
    // at depth 1.
    for (const Shape& s : recorded())
        if (s.kind == Shape::Kind::Text && s.text == "Rename B")
            move(s.rect.center());
    frame(2);
    ImGuiWindow* names = ::orvella::ui::test::open_popup(*session->ui().context(), 1);
    ASSERT_NE(names, nullptr) << "the name menu opened";
    const editors::PaintRecording rec = recorded();
    for (const Shape* s : ::orvella::ui::test::texts_in(rec, *names))
        if (s->text == "Verse")
            click(s->rect.center());
    EXPECT_EQ(clip().variation_names, (std::map<std::uint8_t, std::string>{ { VARIATION_B, "Verse" } }));
    EXPECT_EQ(label(), "Name the variation");
    // Once a name is chosen the typed text for that variation is dropped, so the next opening
    // starts from the stored name.
    EXPECT_FALSE(state.pattern.typed_names.contains(VARIATION_B));
    EXPECT_EQ(cells()[1].text, "Verse");
    // The name belongs to the variation and not to the bar, so bar 3, which also plays B, changes
    // with bar 1.
    EXPECT_EQ(cells()[3].text, "Verse");
}

TEST_F(ChainWindow, TheOutlineFollowsThePlayingBarAndLeavesTheChainOutsideThePattern) {
    open({ 0, 0, 1, F }, {}, 2 * k_bar);
    // The position is on the timeline and the clip starts at bar 2, so 192000 + 96000 + 30000 =
    // 318000 lies on step 5 of the pattern's bar 1.
    rig.engine->transport.position = 2 * k_bar + k_bar + 5 * 6000;
    frame();
    const std::vector<Rect> playing = outlines();
    ASSERT_EQ(playing.size(), 1u);
    EXPECT_EQ(playing[0], cells()[1].rect);
    rig.engine->transport.position = 2 * k_bar + 3 * k_bar + 10;
    frame();
    EXPECT_EQ(outlines().at(0), cells()[3].rect);
    // The pattern covers 192000 up to but not including 576000. The three positions are the
    // project's start, the last one before the pattern and the first one after it.
    for (const std::uint64_t outside : { std::uint64_t{ 0 }, 2 * k_bar - 1, 6 * k_bar }) {
        rig.engine->transport.position = outside;
        frame();
        EXPECT_TRUE(outlines().empty()) << outside;
    }
}

} // namespace
} // namespace orvella::ui::drums
