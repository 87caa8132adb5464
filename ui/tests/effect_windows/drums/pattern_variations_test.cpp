// The sequencer's variation edits on a real document: the bars they add and
// the values they store, their undo steps and labels, what undo restores,
// the swing drag as one step, the owners that write nothing, and the stored
// values through a save and a load.

#include "orvella/ui/effect_windows/drums/pattern_variations.hpp"

#include "effect_windows/drums/drum_test_notes.hpp"
#include "support/document_fixture.hpp"

#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/core/project_file/project_writer.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace orvella::ui::drums {
namespace {

using namespace test;

// Calls the variation edits directly, with no window, and compares the clip and the undo history
// before and after. PatternRig holds a document with one drum clip and hands out the host an edit
// writes through and a pattern read from the present project. An edit takes both together with a
// SequencerState, whose shown variation it may change. The pattern is therefore read again for
// each edit, and the tests compare whole bars, stored values, labels and step counts.
constexpr std::uint64_t k_track = 1;
constexpr std::uint64_t k_drums = 10;
constexpr std::uint64_t k_master_drums = 30;
constexpr std::uint64_t k_clip_drums = 31;
constexpr std::uint64_t k_clip = 20;

// Each bar holds the groove; a bar of a value other than A adds a ride on
// the step of its value, so that bars of different values differ.
NoteList notes_for(const std::vector<std::uint8_t>& values) {
    NoteList notes;
    for (std::uint64_t bar = 0; bar < values.size(); ++bar) {
        const NoteList groove = groove_bar(bar);
        notes.insert(notes.end(), groove.begin(), groove.end());
        // Value 3 in bar 2 puts the ride on step 32 + 3 = 35. The remainder keeps large values
        // inside their own bar: 26 lands on step 10 of it.
        if (values[bar] != VARIATION_A)
            notes.push_back(hit(k_ride, static_cast<double>(16 * bar + values[bar] % 16)));
    }
    return notes;
}

struct PatternRig {
    ::orvella::ui::test::Rig rig;
    // Created from rig.env() and declared after rig, so that it is destroyed before it.
    std::optional<Document> doc;

    // The clip starts two bars into the project by default, which leaves room for a bar to be put
    // in front of it.
    explicit PatternRig(std::vector<std::uint8_t> values, std::uint64_t start = 2 * k_bar) {
        Project p = Project::create("Patterns", 48000);
        Track track;
        track.id = k_track;
        track.inserts.push_back(Insert{ .id = k_drums, .effect = "drums" });
        // The length and the notes are both made from values, so they have to be taken before the
        // list is moved into the clip below.
        Clip clip{ .id = k_clip, .start = start, .length = values.size() * k_bar };
        clip.notes = Shared<NoteList>(notes_for(values));
        clip.variations = std::move(values);
        clip.inserts.push_back(Insert{ .id = k_clip_drums, .effect = "drums" });
        track.clips.push_back(std::move(clip));
        p.tracks.emplace_back(std::move(track));
        p.master.inserts.push_back(Insert{ .id = k_master_drums, .effect = "drums" });
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
    }
    // The lookup is dereferenced unchecked: the owner and insert given have to be one of the three
    // drum inserts built above.
    InsertParamHost host(ChainOwner owner = ChainOwner::track(k_track), std::uint64_t insert = k_drums) {
        return *InsertParamHost::of(*doc, owner, insert);
    }
    // Reads the project as it is now. A pattern kept from before an edit would still describe the
    // old bars, so callers ask for a new one each time.
    SequencerPattern pattern(double swing = 50.0) const { return *sequencer_pattern(doc->project(), k_clip, swing); }
    const Clip& clip() const { return *doc->project().clip(k_clip); }
    const NoteList& notes() const { return **clip().notes; }
    std::size_t steps() const { return doc->history.undo_stack.size(); }
    std::string label() const { return steps() == 0 ? std::string() : doc->history.undo_stack.back().label; }
};

using Edit = std::function<void(InsertParamHost&, const SequencerPattern&, SequencerState&)>;

// The notes of a bar before its fill steps.
NoteList before_fill(NoteList bar) {
    // The fill begins on step 12, at 72000 from the start of the bar. Taking 960 off, to 71040,
    // makes a note played a little ahead of step 12 count as part of the fill.
    std::erase_if(bar, [](const Note& n) { return n.start >= 12 * 6000 - 960; });
    return bar;
}

// Each case names the values stored afterwards and, for each bar, the old bar its notes come from.
// B goes on every second bar and copies the first bar of A; the fill goes on every fourth, or on
// the last bar of a two-bar pattern. A single bar is therefore repeated until there is a fourth
// one for the fill. Value 2 is kept for the fill, so the first new letter, C, is 3.
TEST(PatternVariations, AddedVariationsGrowAndFillTheirBars) {
    const Edit add_b = add_second_pattern;
    const Edit add_fill = add_fill_variation;
    const Edit add_letter = add_new_variation;
    // Marks a bar that has no source and has to be empty: with no bar playing A there is nothing
    // for B to copy.
    constexpr int empty = -1;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> values;
        std::uint8_t shown;
        Edit edit;
        std::vector<std::uint8_t> after;
        std::vector<int> sources; ///< the bar of the old pattern each bar now holds
        const char* label;
        std::uint8_t shown_after;
    };
    const Case cases[] = {
        { "B on one bar", { 0 }, 0, add_b, { 0, 1 }, { 0, 0 }, "Add B", 1 },
        { "B on four bars of A", { 0, 0, 0, 0 }, 0, add_b, { 0, 1, 0, 1 }, { 0, 0, 2, 0 }, "Add B", 1 },
        { "B where no bar plays A", { 3 }, 3, add_b, { 3, 1 }, { 0, empty }, "Add B", 1 },
        { "the fill on one bar", { 0 }, 0, add_fill, { 0, 0, 0, 2 }, { 0, 0, 0, 0 }, "Add Fill", 2 },
        { "the fill after A, B, A, B", { 0, 1, 0, 1 }, 0, add_fill, { 0, 1, 0, 2 }, { 0, 1, 2, 0 }, "Add Fill", 2 },
        { "the fill replaces B on the last of two bars", { 0, 1 }, 0, add_fill, { 0, 2 }, { 0, 0 }, "Add Fill", 2 },
        { "the fill on every fourth of eight bars", { 0, 0, 0, 0, 0, 0, 0, 0 }, 0, add_fill,
          { 0, 0, 0, 2, 0, 0, 0, 2 }, { 0, 1, 2, 0, 4, 5, 6, 0 }, "Add Fill", 2 },
        { "a new letter copies the shown variation", { 0, 1 }, 1, add_letter, { 0, 1, 3 }, { 0, 1, 1 }, "Add C", 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PatternRig rig(c.values);
        // Copied before the edit, because the expected bars are compared with the old notes.
        const NoteList before = rig.notes();
        SequencerState state{ .shown_variation = c.shown };
        InsertParamHost host = rig.host();
        c.edit(host, rig.pattern(), state);
        EXPECT_EQ(rig.clip().variations, c.after);
        EXPECT_EQ(rig.clip().length, c.after.size() * k_bar);
        EXPECT_EQ(rig.steps(), 1u);
        EXPECT_EQ(rig.label(), c.label);
        EXPECT_EQ(state.shown_variation, c.shown_after);
        for (std::size_t bar = 0; bar < c.after.size(); ++bar) {
            SCOPED_TRACE(bar);
            const NoteList now = bar_notes(rig.notes(), bar);
            if (c.sources[bar] == empty) {
                EXPECT_TRUE(now.empty());
            } else if (c.after[bar] == VARIATION_FILL) {
                // A fill bar is its source up to step 12. After that a roll of 4 hits on pad 2
                // ends the bar and pad 4 is silent on steps 12 to 15, so the last quarter is
                // checked separately.
                EXPECT_EQ(before_fill(now), before_fill(bar_notes(before, static_cast<std::uint64_t>(c.sources[bar]))));
                EXPECT_EQ(read_step(now, grid_of(16), 2, 15, 50)->hits, 4u);
                for (const std::uint64_t step : { 12, 13, 14, 15 })
                    EXPECT_EQ(read_step(now, grid_of(16), 4, step, 50), std::nullopt);
            } else {
                EXPECT_EQ(now, bar_notes(before, static_cast<std::uint64_t>(c.sources[bar])));
            }
        }
    }

    // The label carries the translated word.
    editors::set_language(editors::InterfaceLanguage::French);
    PatternRig french({ 0 });
    SequencerState state;
    InsertParamHost host = french.host();
    add_fill_variation(host, french.pattern(), state);
    EXPECT_EQ(french.label(), editors::fill_placeholders(editors::tr("Add {name}"), { { "name", variation_letter(2) } }));
    // Without a French translation both sides of the comparison above could be the same English
    // text, so the label also has to differ from that.
    EXPECT_NE(french.label(), "Add Fill");
    // The language is not tied to an object of this test, so it has to be put back for the tests
    // that compare English labels.
    editors::set_language(editors::InterfaceLanguage::English);
}

TEST(PatternVariations, SectionsAddANamedBarThatUndoTakesAway) {
    PatternRig rig({ 0, 1 }, 3 * k_bar);
    // A full copy, so the undo check at the end covers the start, the length and the names as well
    // as the notes.
    const Project original = rig.doc->project();
    const NoteList before = rig.notes();
    SequencerState state;
    InsertParamHost host = rig.host();

    add_section(host, rig.pattern(), state, SectionKind::Intro);
    EXPECT_EQ(rig.label(), "Add Intro");
    EXPECT_EQ(rig.clip().variations, (std::vector<std::uint8_t>{ 3, 0, 1 }));
    EXPECT_EQ(rig.clip().variation_names, (std::map<std::uint8_t, std::string>{ { 3, "Intro" } }));
    // The clip grows by a bar at the front and starts a bar earlier, at 2 instead of 3, so the old
    // bars keep their place in time. Inside the clip they move up by one: old bar 0 is now bar 1.
    EXPECT_EQ(rig.clip().start, 2 * k_bar);
    EXPECT_EQ(rig.clip().length, 3 * k_bar);
    EXPECT_EQ(state.shown_variation, 3);
    EXPECT_EQ(bar_notes(rig.notes(), 1), bar_notes(before, 0));
    EXPECT_EQ(bar_notes(rig.notes(), 2), bar_notes(before, 1));
    const NoteList intro = bar_notes(rig.notes(), 0);
    // The intro has pad 0 on step 0 but not on step 8, and pad 4 without pad 2 on step 4. The roll
    // of 4 hits on step 15 leads into the next bar.
    EXPECT_TRUE(read_step(intro, grid_of(16), 0, 0, 50) && !read_step(intro, grid_of(16), 0, 8, 50));
    EXPECT_TRUE(read_step(intro, grid_of(16), 4, 2, 50) && !read_step(intro, grid_of(16), 2, 4, 50));
    EXPECT_EQ(read_step(intro, grid_of(16), 2, 15, 50)->hits, 4u);

    // Adding a section leaves that section shown, so A is chosen again before the next one.
    state.shown_variation = VARIATION_A;
    add_section(host, rig.pattern(), state, SectionKind::Intro);
    EXPECT_EQ(rig.clip().variations, (std::vector<std::uint8_t>{ 4, 3, 0, 1 }));
    // The name Intro is taken by value 3, which stays as it is, and the new one gets a number.
    EXPECT_EQ(rig.clip().variation_names.at(4), "Intro 2");
    EXPECT_EQ(rig.clip().start, k_bar);

    add_section(host, rig.pattern(), state, SectionKind::Outro);
    EXPECT_EQ(rig.label(), "Add Outro");
    // An outro goes behind the last bar, unlike the intros, and takes the next free value, 5.
    EXPECT_EQ(rig.clip().variations, (std::vector<std::uint8_t>{ 4, 3, 0, 1, 5 }));
    EXPECT_EQ(rig.clip().variation_names.at(5), "Outro");
    const NoteList outro = bar_notes(rig.notes(), 4);
    ASSERT_EQ(outro.size(), 2u);
    EXPECT_EQ(starts_of(outro, k_kick), std::vector<std::uint64_t>{ 0 });
    EXPECT_EQ(starts_of(outro, k_crash), std::vector<std::uint64_t>{ 0 });

    EXPECT_EQ(rig.steps(), 3u);
    for (int i = 0; i < 3; ++i)
        rig.doc->history.undo();
    EXPECT_EQ(rig.doc->project(), original);

    // A clip less than a bar into the project keeps its start; its bars move later.
    PatternRig early({ 0 }, 1000);
    InsertParamHost early_host = early.host();
    add_section(early_host, early.pattern(), state, SectionKind::Bridge);
    EXPECT_EQ(early.clip().variation_names.at(3), "Bridge");
    state.shown_variation = VARIATION_A;
    add_section(early_host, early.pattern(), state, SectionKind::Intro);
    // Starting at 1000, the clip has less than the 96000 in front of it that one more bar needs.
    // The intro still becomes the first bar, but the start has to stay.
    EXPECT_EQ(early.clip().start, 1000u);
    EXPECT_EQ(early.clip().variations, (std::vector<std::uint8_t>{ 4, 0, 3 }));
}

TEST(PatternVariations, NothingIsAddedOnceCToZAreUsed) {
    std::vector<std::uint8_t> values{ 0, 1 };
    // Values 3 to 26 are the 24 letters C to Z. Value 2 is missing from the list, yet it is not
    // offered as free, since it belongs to the fill.
    for (std::uint8_t v = 3; v <= 26; ++v)
        values.push_back(v);
    PatternRig rig(values);
    EXPECT_EQ(next_free_variation(values), std::nullopt);
    SequencerState state{ .shown_variation = VARIATION_B };
    InsertParamHost host = rig.host();
    add_new_variation(host, rig.pattern(), state);
    add_section(host, rig.pattern(), state, SectionKind::Bridge);
    // With no value to give, both edits have to leave the history and the shown variation
    // untouched.
    EXPECT_EQ(rig.steps(), 0u);
    EXPECT_EQ(state.shown_variation, VARIATION_B);
    std::erase(values, 4); // D is free again
    EXPECT_EQ(next_free_variation(values), 4);
}

TEST(PatternVariations, ClearingAndReswingingRecordOnlyWhatChanges) {
    PatternRig rig({ 0, 1, 0, 1, 2 });
    const NoteList before = rig.notes();
    SequencerState state{ .shown_variation = VARIATION_B };
    InsertParamHost host = rig.host();
    clear_shown_variation(host, rig.pattern(), state);
    EXPECT_EQ(rig.label(), "Clear the pattern");
    // Clearing takes the notes out of bars 1 and 3 but keeps their values, so B still exists and
    // can be filled again.
    EXPECT_EQ(rig.clip().variations, (std::vector<std::uint8_t>{ 0, 1, 0, 1, 2 }));
    for (const std::uint64_t bar : { 1, 3 })
        EXPECT_TRUE(bar_notes(rig.notes(), bar).empty());
    for (const std::uint64_t bar : { 0, 2, 4 })
        EXPECT_EQ(bar_notes(rig.notes(), bar), bar_notes(before, bar));
    clear_shown_variation(host, rig.pattern(), state);
    EXPECT_EQ(rig.steps(), 1u); // already empty: nothing recorded

    // One drag of the swing from 50 to 75 is one step; a note on an odd
    // step ends half a step later, one on an even step stays.
    PatternRig swung({ 0 });
    const NoteList straight = swung.notes();
    InsertParamHost swing_host = swung.host();
    NoteList hats;
    for (int s = 0; s < 16; ++s)
        hats.push_back(hit(k_closed, s));
    ASSERT_TRUE(commit_pattern(swing_host, k_clip, PatternWrite{ hats, { 0 }, std::nullopt }, "Steps", false, k_step));
    double swing = 50.0;
    // Each call is given the swing the notes were last written with, as a drag would. That is what
    // lets it recognise the late notes as belonging to odd steps before it moves them.
    for (const double to : { 55.0, 60.0, 68.0, 75.0 }) {
        reswing_notes(swing_host, swung.pattern(swing), swing, to);
        swing = to;
    }
    reswing_notes(swing_host, swung.pattern(75.0), 75.0, 75.0);
    // One step for the hats and one for the four moves of the drag together. The call from 75 to
    // 75 changes nothing and adds none.
    EXPECT_EQ(swung.steps(), 2u);
    EXPECT_EQ(swung.label(), "Swing");
    EXPECT_EQ(swung.doc->history.undo_stack.back().merge_id, "drum-steps");
    for (const Note& n : swung.notes()) {
        const std::uint64_t step = n.start / 6000;
        // (75 − 50) / 25 × half a step is 3000, so step 3 starts at 21000. The delay is shorter
        // than a step, so dividing by 6000 still gives the right one.
        EXPECT_EQ(n.start, step * 6000 + (step % 2 == 1 ? 3000 : 0));
    }

    // Once the drag has ended the next swing is a step of its own.
    swung.doc->history.merge_open = false;
    reswing_notes(swing_host, swung.pattern(75.0), 75.0, 62.0);
    EXPECT_EQ(swung.steps(), 3u);
    swung.doc->history.undo();
    // The two undos take back the change to 62 and then the whole drag, which has to give the
    // straight hats exactly. The third, below, brings back the groove from before them.
    swung.doc->history.undo();
    EXPECT_EQ(swung.notes(), hats);
    swung.doc->history.undo();
    EXPECT_EQ(swung.notes(), straight);
}

// The same write is refused on the master and on the clip's own chain and accepted on the track,
// so the owner alone decides. The clip and its pattern are valid in all three cases.
TEST(PatternVariations, OnlyADrumMachineOnATrackWritesItsPattern) {
    PatternRig rig({ 0 });
    const PatternWrite write{ groove_bar(), { 0, 0 }, 2 };
    for (const auto& [owner, insert] : { std::pair{ ChainOwner::master(), k_master_drums },
                                         std::pair{ ChainOwner::clip(k_clip), k_clip_drums } }) {
        InsertParamHost host = rig.host(owner, insert);
        SequencerState state;
        EXPECT_FALSE(commit_pattern(host, k_clip, write, "Steps", false, k_step));
        add_second_pattern(host, rig.pattern(), state);
        add_section(host, rig.pattern(), state, SectionKind::Outro);
        EXPECT_EQ(rig.steps(), 0u);
    }
    InsertParamHost host = rig.host();
    EXPECT_TRUE(commit_pattern(host, k_clip, write, "Pattern length", false, k_step));
    EXPECT_EQ(rig.clip().length, 2 * k_bar);
    // The project already holds exactly this, so the repeated write reports false and records no
    // second step.
    EXPECT_FALSE(commit_pattern(host, k_clip, write, "Pattern length", false, k_step));
    EXPECT_EQ(rig.steps(), 1u);
}

TEST(PatternVariations, StoredValuesAndNamesSurviveASaveAndALoad) {
    PatternRig rig({ 0, 1 });
    SequencerState state;
    InsertParamHost host = rig.host();
    add_section(host, rig.pattern(), state, SectionKind::Bridge);
    const auto text = project_to_json(rig.doc->project());
    ASSERT_TRUE(text.ok());
    const auto loaded = project_from_json(*text);
    ASSERT_TRUE(loaded.ok());
    // The clip is found by the id it had before the save, so ids have to survive the round trip
    // too.
    const Clip* clip = loaded->clip(k_clip);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->variations, (std::vector<std::uint8_t>{ 0, 1, 3 }));
    EXPECT_EQ(clip->variation_names, (std::map<std::uint8_t, std::string>{ { 3, "Bridge" } }));
    EXPECT_NE(text->find("\"variation_names\": {"), std::string::npos);

    // A clip without bars stores neither values nor names, and the file then leaves both keys out
    // entirely.
    PatternRig plain({});
    const auto bare = project_to_json(plain.doc->project());
    ASSERT_TRUE(bare.ok());
    EXPECT_EQ(bare->find("\"variations\""), std::string::npos);
    EXPECT_EQ(bare->find("\"variation_names\""), std::string::npos);
}

} // namespace
} // namespace orvella::ui::drums
