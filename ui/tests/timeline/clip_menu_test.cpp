// The clip context menu on a real document, drawn in a popup and clicked:
// which clips it acts on, which rows each kind of clip gets, the undo steps
// of its rows; then the drum bar picks and the gain, stretch and pitch
// edits of its sections.

#include "timeline/menus/clip_menu.hpp"
#include "timeline/menus/clip_sections.hpp"

#include "effect_windows/drums/drum_test_notes.hpp"
#include "support/document_fixture.hpp"
#include "support/header_column_window.hpp"
#include "support/timeline_popup_rig.hpp"
#include "support/temp_folder.hpp"

#include "orvella/media/wav_writer.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/drums/pattern_variations.hpp"
#include "orvella/ui/effect_windows/drums/step_patterns.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using editors::Key;
using Ids = std::vector<std::uint64_t>;

// Source 1 is the entry that session() defines, so these clips belong in projects built from it.
// Offset, fades, gain and stretch stay at the defaults of Clip.
Clip audio(std::uint64_t id, std::string name, std::uint64_t start, std::uint64_t length) {
    return Clip{ .id = id, .source = 1, .name = std::move(name), .start = start, .length = length };
}

// Differs from an audio clip in having a note list, even an empty one, and no source.
Clip midi(std::uint64_t id, std::uint64_t start, std::uint64_t length) {
    Clip clip{ .id = id, .name = "Keys", .start = start, .length = length };
    clip.notes = Shared<NoteList>(NoteList{});
    return clip;
}

// Track 1: Vox 11 (0..1000), Vox 12 (2000..3000, one effect), Keys 13 (MIDI,
// 4000..5000); track 2: Gtr 21 (500..2000), Gtr 22 (3000..4000).
Project session() {
    Project p = Project::create("Clips", 48000);
    // The tests work on the clip data alone and do not need this file. The normalize test, which
    // needs real samples, replaces the entry with a file it writes.
    p.sources[1] = Source{ FilePath("/nowhere/take.wav"), 1, 48000, 480000 };
    Track one;
    one.id = 1;
    one.clips = { audio(11, "Vox", 0, 1000), audio(12, "Vox 2", 2000, 1000), midi(13, 4000, 1000) };
    one.clips[1].inserts.push_back(Insert{ .id = 90, .effect = "eq" });
    Track two;
    two.id = 2;
    two.clips = { audio(21, "Gtr", 500, 1500), audio(22, "Gtr 2", 3000, 1000) };
    p.tracks.emplace_back(std::move(one));
    p.tracks.emplace_back(std::move(two));
    // Above the ids given by hand, of which 90 is the highest, so clips made by an edit clash with
    // none of them.
    p.next_id = 100;
    return p;
}

// The draw callback reads the clicked clip, position, view and document anew whenever it runs, so
// a test can set them after construction. It captures this, so a Menu must stay where it was
// built. Some tests replace the callback to draw one section by itself.
struct Menu : test::TimelinePopupRig {
    std::uint64_t clicked = 11;
    // In the middle of Vox 11 and exactly at the start of Gtr 21.
    std::uint64_t position = 500;

    explicit Menu(Project p = session()) : TimelinePopupRig(std::move(p)) {
        draw = [this](editors::Ui& ui) { clip_menu(ui, view, *doc, clicked, position); };
    }
    const Clip& clip(std::uint64_t id) const { return *doc->project().clip(id); }
    // Queues press and release together, then runs frames until the interface is idle, so the
    // caller sees the finished state.
    void key(Key k) {
        h.ui().push_event(test::key_event(k, true));
        h.ui().push_event(test::key_event(k, false));
        h.frames_until_idle(body());
    }
    void type(std::string text) {
        h.ui().push_event(test::typed(std::move(text)));
        h.frames_until_idle(body());
    }
    /** Into the name field (the second "Vox", under the header), at its end. */
    void focus_name() {
        // The index 1 picks the second match, as the header shows the same name. The click may
        // land inside the text, so the End key afterwards puts the caret behind it, where typed
        // letters are appended.
        const editors::Vec2 field = test::text_point(h.frame(body()), clip(clicked).name, 1);
        h.move_to(field);
        h.frames_until_idle(body());
        h.click(field);
        h.frames_until_idle(body());
        key(Key::End);
    }
};

TEST(ClipMenuTargets, TheSelectionOrTheClickedClipWithItsGroupPartners) {
    // The clicked clip 11 is part of this selection, so the menu acts on the whole selection and
    // leaves it unchanged.
    Menu three;
    three.view.selected_clips = { 11, 21, 22 };
    EXPECT_TRUE(three.shows("3 clips"));
    EXPECT_TRUE(three.shows("Heal separation"));
    EXPECT_EQ(test::drawn_text(three.h.frame(three.body()), "Vox").size(), 0u) << "no rename field";
    EXPECT_EQ(three.view.selected_clips, (Ids{ 11, 21, 22 }));

    // Clip 11 is not selected here. The menu then drops the old selection and takes the clicked
    // clip instead.
    Menu alone;
    alone.view.selected_clips = { 21, 22 };
    EXPECT_TRUE(alone.shows("Vox"));
    EXPECT_FALSE(alone.shows("Heal separation"));
    EXPECT_EQ(alone.view.selected_clips, (Ids{ 11 }));

    Project grouped = session();
    // The group links editing on both tracks. A click on 11 then also takes 21, which overlaps it
    // in time, but not 22, which lies later on the same track.
    grouped.groups.push_back(TrackGroup{ .name = "Band", .tracks = { 1, 2 }, .active = true, .edit = true });
    Menu partners(std::move(grouped));
    EXPECT_TRUE(partners.shows("2 clips"));
    EXPECT_EQ(partners.view.selected_clips, (Ids{ 11, 21 }));
}

TEST(ClipMenuRows, EachKindOfClipGetsItsRows) {
    Menu keys;
    // The position stays at 500, outside this clip, and the split row is offered all the same.
    keys.clicked = 13;
    EXPECT_TRUE(keys.shows("Split here"));
    for (const char* absent : { "Add effects to the clip…", "Gain", "Stretch", "Pitch" })
        EXPECT_FALSE(keys.shows(absent)) << absent;
    for (const char* present : { "Fade in", "Fade out", "Open in piano roll", "Quantize notes" })
        EXPECT_TRUE(keys.shows(present)) << present;
    keys.click("Quantize notes");
    // The row does not change the notes itself: it queues an action on the view and closes the
    // menu.
    EXPECT_EQ(keys.view.pending_actions, (std::vector<Action>{ Action::Quantize }));
    EXPECT_FALSE(keys.shown);

    Menu vox;
    // Clip 12 has an effect and clip 11 has none. Opening and automating effects is offered for a
    // single clip, while removing them works on a mixed selection too.
    vox.view.selected_clips = { 11, 12 };
    EXPECT_TRUE(vox.shows("Add effects to the clip…"));
    EXPECT_FALSE(vox.shows("Clip effects (1)…"));
    EXPECT_FALSE(vox.shows("Automate the clip effects"));
    EXPECT_FALSE(vox.shows("Open in piano roll"));
    vox.click("Remove the clip effects");
    EXPECT_TRUE(vox.clip(12).inserts.empty());
    EXPECT_EQ(vox.last_label(), "Remove clip effects");

    Menu with_effects;
    with_effects.clicked = 12;
    EXPECT_TRUE(with_effects.shows("Automate the clip effects"));
    with_effects.click("Clip effects (1)…");
    EXPECT_EQ(with_effects.view.clip_effects_request, (std::pair<std::uint64_t, bool>{ 12, false }));
}

TEST(ClipMenuRows, ARenameTypedKeyByKeyIsOneStep) {
    Menu m;
    m.settle();
    m.focus_name();
    // The letters arrive as separate events with frames in between, as in real typing. They still
    // have to merge into one step, or undo would take the name back letter by letter.
    m.type("a");
    m.type("l");
    EXPECT_EQ(m.clip(11).name, "Voxal");
    ASSERT_EQ(m.steps(), 1u);
    EXPECT_EQ(m.last_label(), "Rename clip");
    EXPECT_TRUE(m.shown) << "the field keeps the menu open";
    // "Voxal" has five letters, so this empties the field. The deletions join the same step, and
    // one undo leads straight back to "Vox".
    for (int k = 0; k < 5; ++k)
        m.key(Key::Backspace);
    EXPECT_EQ(m.clip(11).name, "") << "an empty name is kept";
    EXPECT_EQ(m.steps(), 1u);
    m.doc->history.undo();
    EXPECT_EQ(m.clip(11).name, "Vox");
}

TEST(ClipMenuRows, SplitHereCutsOnlyDeepEnoughAndSelectsBothHalves) {
    Menu shallow;
    shallow.clicked = 21;
    shallow.view.selected_clips = { 21, 11 };
    shallow.position = 510; // 10 samples into Gtr, deep inside Vox
    shallow.click("Split here");
    // Gtr 21 keeps its 1500 samples, because a cut 10 samples after its start is too close to the
    // edge. Vox 11 is cut into 0 to 510 and 510 to 1000.
    EXPECT_EQ(shallow.clip(21).length, 1500u);
    EXPECT_EQ(shallow.clip(11).length, 510u);
    // The two clips selected before, followed by the new right half of Vox.
    ASSERT_EQ(shallow.view.selected_clips.size(), 3u);
    EXPECT_EQ(shallow.doc->project().clip(shallow.view.selected_clips[2])->start, 510u);
    EXPECT_EQ(shallow.last_label(), "Split clips");
    EXPECT_FALSE(shallow.shown);
}

TEST(ClipMenuRows, AClipDeletedMeanwhileClosesTheMenu) {
    Menu m;
    m.settle();
    ASSERT_TRUE(m.shown);
    // Removes the clip while its menu is open. The frames after that draw a menu whose clip id
    // names nothing, and it has to close by itself.
    m.doc->history.edit("Delete clips", std::nullopt, [](Project& p) { p.remove_clips({ 11 }, false); });
    m.h.frame(m.body());
    m.h.frame(m.body());
    EXPECT_FALSE(m.shown);
}

TEST(ClipMenuEdits, DuplicateDeleteMuteAndLoop) {
    Menu dup;
    // Together the clips cover 0 to 2000, so the copies move right by 2000 as a block: 11 lands at
    // 2000 and 21 goes from 500 to 2500. Their spacing and their tracks are kept.
    dup.view.selected_clips = { 11, 21 };
    dup.click("Duplicate");
    ASSERT_EQ(dup.view.selected_clips.size(), 2u);
    const Clip& a = dup.clip(dup.view.selected_clips[0]);
    const Clip& b = dup.clip(dup.view.selected_clips[1]);
    EXPECT_EQ(std::pair(a.start, a.end()), std::pair(std::uint64_t{ 2000 }, std::uint64_t{ 3000 }));
    EXPECT_EQ(std::pair(b.start, b.end()), std::pair(std::uint64_t{ 2500 }, std::uint64_t{ 4000 }));
    EXPECT_EQ(*dup.doc->project().track_of_clip(b.id), 2u);

    // The menu closes no gap, whatever the window's edit mode.
    Menu del;
    del.click("Delete");
    EXPECT_EQ(del.doc->project().clip(11), nullptr);
    EXPECT_EQ(del.clip(12).start, 2000u) << "the gap stays open";
    EXPECT_TRUE(del.view.selected_clips.empty());

    Project some_muted = session();
    // With one clip muted and the other not, the row reads "Mute" and mutes both. It does not flip
    // them one by one.
    some_muted.clip_mut(21)->muted = true;
    Menu mute(std::move(some_muted));
    mute.view.selected_clips = { 11, 21 };
    EXPECT_FALSE(mute.shows("Unmute"));
    mute.click("Mute");
    EXPECT_TRUE(mute.clip(11).muted && mute.clip(21).muted);
    EXPECT_EQ(mute.last_label(), "Mute clips");

    Menu loop;
    loop.view.selected_clips = { 11, 21 };
    // Switches the loop off first, so the check can tell that the row turns it on again. The new
    // range goes from the earliest start, 0, to the latest end, 2000.
    loop.doc->history.edit("Loop off", std::nullopt, [](Project& p) { p.loop_off = true; });
    loop.click("Loop these clips");
    EXPECT_EQ(loop.doc->project().loop_range, (SampleRange{ 0, 2000 }));
    EXPECT_FALSE(loop.doc->project().loop_off);
    const std::size_t steps = loop.steps();
    // Called directly, with the same range already set and the loop on, so there is nothing left
    // to change.
    loop_menu_clips(*loop.doc, Ids{ 11, 21 });
    EXPECT_EQ(loop.steps(), steps) << "an equal loop records nothing";
}

// ---- drum bars --------------------------------------------------------------

using drums::VARIATION_A;
using drums::VARIATION_B;
using drums::VARIATION_FILL;
using drums::test::k_bar;

// Builds bars of 16 steps, one for each value. A bar other than A also gets a ride hit on the step
// numbered like its variation, so bars with different variations differ in their notes and a
// copied bar can be recognised.
NoteList pattern_notes(const std::vector<std::uint8_t>& values) {
    NoteList notes;
    for (std::uint64_t bar = 0; bar < values.size(); ++bar) {
        const NoteList groove = drums::test::groove_bar(bar);
        notes.insert(notes.end(), groove.begin(), groove.end());
        if (values[bar] != VARIATION_A)
            notes.push_back(drums::test::hit(drums::test::k_ride, static_cast<double>(16 * bar + values[bar])));
    }
    return notes;
}

// A drum track whose clip has as many bars as there are values. The document is optional because
// it can be made only once the constructor has put the project together. The rig is declared first
// and so outlives it.
struct Pattern {
    test::Rig rig;
    std::optional<Document> doc;
    explicit Pattern(std::vector<std::uint8_t> values) {
        Project p = Project::create("Drums", 48000);
        Track track;
        track.id = 1;
        track.inserts.push_back(Insert{ .id = 10, .effect = "drums" });
        // The length and the notes must both be worked out before values is moved into the clip
        // below, since its size can no longer be relied on after that.
        Clip clip{ .id = 20, .start = 0, .length = values.size() * k_bar };
        clip.notes = Shared<NoteList>(pattern_notes(values));
        clip.variations = std::move(values);
        track.clips.push_back(std::move(clip));
        p.tracks.emplace_back(std::move(track));
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
    }
    const Clip& clip() const { return *doc->project().clip(20); }
    NoteList bar(std::uint64_t b) const { return drums::test::bar_notes(**clip().notes, b); }
};

TEST(ClipMenuBars, TheBarUnderThePointerAndTheVariationsOnOffer) {
    Pattern plain({ VARIATION_A, VARIATION_A, VARIATION_A, VARIATION_A });
    // Five samples into the second bar, and bars count from 0, so this is bar 1. B is not on offer
    // because no bar plays it, while Fill is offered although none does.
    const auto all_a = bar_choices(plain.doc->project(), plain.clip(), k_bar + 5);
    ASSERT_TRUE(all_a);
    EXPECT_EQ(all_a->bar, 1u);
    EXPECT_EQ(all_a->current, VARIATION_A);
    EXPECT_EQ(all_a->choices, (std::vector<std::uint8_t>{ VARIATION_A, VARIATION_FILL }));
    EXPECT_FALSE(bar_choices(plain.doc->project(), plain.clip(), 4 * k_bar)) << "past the last bar";

    Pattern abab({ VARIATION_A, VARIATION_B, VARIATION_A, VARIATION_B });
    const auto third = bar_choices(abab.doc->project(), abab.clip(), 2 * k_bar + 100);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->bar, 2u);
    EXPECT_EQ(third->choices, (std::vector<std::uint8_t>{ VARIATION_A, VARIATION_B, VARIATION_FILL }));

    Menu menu;
    // Takes the document out of abab, which still owns the rig it was made with. As abab is
    // declared before menu, it is destroyed after it.
    menu.doc = std::make_shared<Document>(std::move(*abab.doc));
    // The view from the constructor belongs to the session document, so the new document needs its
    // own. The menu counts bars from 1, hence "Bar 3" for bar 2.
    menu.view = TimelineView::create(menu.doc);
    menu.clicked = 20;
    menu.position = 2 * k_bar + 100;
    EXPECT_TRUE(menu.shows("Bar 3 plays"));
    menu.clicked = 20;
    menu.view.selected_clips = { 20, 11 };
    EXPECT_FALSE(menu.shows("Bar 3 plays")) << "several clips";
}

TEST(ClipMenuBars, APickCopiesTheFirstBarOrWritesTheStarterFillAsOneStep) {
    Pattern p({ VARIATION_A, VARIATION_B, VARIATION_A, VARIATION_A });
    // Bar 1 is the first that plays B, so its notes go to bar 2. The notes and the stored
    // variation change together in one undo step.
    drums::apply_bar_variation(*p.doc, 20, 2, VARIATION_B);
    EXPECT_EQ(p.clip().variations[2], VARIATION_B);
    EXPECT_EQ(p.bar(2), p.bar(1)) << "B's hits copied";
    EXPECT_EQ(p.doc->history.undo_stack.back().label, "Chain");
    EXPECT_EQ(p.doc->history.undo_stack.size(), 1u);

    // No bar plays Fill yet, so there is nothing to copy and the starter fill is written. With
    // 6000 samples to a step, step 12 begins 72000 samples into the bar.
    drums::apply_bar_variation(*p.doc, 20, 3, VARIATION_FILL);
    EXPECT_EQ(p.clip().variations[3], VARIATION_FILL);
    bool hits_in_fill_steps = false;
    for (const Note& n : p.bar(3))
        if (n.key == drums::test::k_snare && n.start >= 12 * 6000)
            hits_in_fill_steps = true;
    EXPECT_TRUE(hits_in_fill_steps) << "the starter fill in steps 12-15";
    drums::apply_bar_variation(*p.doc, 20, 0, VARIATION_FILL);
    EXPECT_EQ(p.bar(0), p.bar(3)) << "a second Fill copies the first";
    EXPECT_EQ(p.doc->history.undo_stack.size(), 3u);

    drums::apply_bar_variation(*p.doc, 20, 0, VARIATION_FILL);
    EXPECT_EQ(p.doc->history.undo_stack.size(), 3u) << "the current one records nothing";
}

// ---- sections ----------------------------------------------------------------

TEST(ClipSections, GainStretchAndPitchEdits) {
    Project p = session();
    p.clip_mut(11)->gain_db = 23.5f;
    p.clip_mut(13)->gain_db = 0.0f;
    // 23.5 + 1 would be 24.5 and stops at the limit of 24; at the other end -144 stays where it
    // is. Id 999 names no clip and is skipped.
    adjust_clip_gain(p, Ids{ 11, 13, 999 }, gain_plus_one);
    EXPECT_EQ(p.clip(11)->gain_db, 24.0f);
    EXPECT_EQ(p.clip(13)->gain_db, 1.0f) << "MIDI clips have a gain too";
    p.clip_mut(21)->gain_db = -144.0f;
    adjust_clip_gain(p, Ids{ 21 }, gain_minus_one);
    EXPECT_EQ(p.clip(21)->gain_db, -144.0f);

    struct Case {
        std::uint64_t length, offset, fade_in, fade_out;
        double stretch, factor;
        std::uint64_t new_length, new_offset, new_fade_in, new_fade_out;
        double new_stretch;
    };
    // The factor counts from the unstretched clip: 1500 at stretch 1.5 is 1000 originally, so
    // factor 1.0 gives 1000. Lengths have a floor of 16, and the stored stretch follows the
    // resulting length: 20 at factor 0.5 becomes 16, which is 0.8. Fractions are dropped, so a
    // fade of 333 x 0.75 = 249.75 becomes 249.
    const Case cases[] = {
        { 48000, 100, 300, 400, 1.0, 2.0, 96000, 200, 600, 800, 2.0 },
        { 20, 0, 0, 0, 1.0, 0.5, 16, 0, 0, 0, 0.8 },
        { 4, 0, 0, 0, 1.0, 0.5, 16, 0, 0, 0, 4.0 },
        { 1500, 0, 0, 0, 1.5, 1.0, 1000, 0, 0, 0, 1.0 },
        { 1000, 0, 333, 0, 1.0, 0.75, 750, 0, 249, 0, 0.75 },
    };
    for (const Case& c : cases) {
        Project q = session();
        Clip& clip = *q.clip_mut(11);
        clip.length = c.length;
        clip.offset = c.offset;
        clip.fade_in = c.fade_in;
        clip.fade_out = c.fade_out;
        clip.stretch = c.stretch;
        stretch_clips(q, Ids{ 11, 13 }, c.factor);
        const Clip& after = *q.clip(11);
        EXPECT_EQ(after.length, c.new_length) << c.length << " x " << c.factor;
        EXPECT_EQ(after.offset, c.new_offset) << c.length;
        EXPECT_EQ(after.fade_in, c.new_fade_in) << c.length;
        EXPECT_EQ(after.fade_out, c.new_fade_out) << c.length;
        EXPECT_NEAR(after.stretch, c.new_stretch, 1e-12) << c.length;
        EXPECT_EQ(q.clip(13)->stretch, 1.0) << "MIDI clips keep their speed";
    }

    Project pitched = session();
    pitched.clip_mut(12)->pitch = 20.0f;
    // Sets base plus change, 3 + 1 = 4, on the audio clips alike, so the 20 that clip 12 had does
    // not count. Further down 20 + 12 stops at 24, and a change of 0 means back to pitch 0, not
    // the base left as it is.
    transpose_clips(pitched, Ids{ 11, 12, 13 }, 3.0f, 1.0f);
    EXPECT_EQ(pitched.clip(11)->pitch, 4.0f);
    EXPECT_EQ(pitched.clip(12)->pitch, 4.0f);
    EXPECT_EQ(pitched.clip(13)->pitch, 0.0f) << "MIDI clips keep their pitch";
    transpose_clips(pitched, Ids{ 11 }, 20.0f, 12.0f);
    EXPECT_EQ(pitched.clip(11)->pitch, 24.0f);
    transpose_clips(pitched, Ids{ 11 }, 20.0f, 0.0f);
    EXPECT_EQ(pitched.clip(11)->pitch, 0.0f);
}

TEST(ClipSections, TheProjectTempoIsTheOneInForceAtTheStart) {
    Project p = Project::create("p", 48000);
    // The point at 0 sets the tempo in force there. The 90 before it has been replaced by then,
    // and the 140 comes later.
    p.tempo = TempoMap::from_data({ { { -4.0, 90.0 }, { 0.0, 100.0 }, { 8.0, 140.0 } }, { { 0, 4, 4 } } });
    EXPECT_EQ(project_start_tempo(p), 100.0);
    p.tempo = TempoMap::from_data({ { { 2.0, 110.0 }, { 8.0, 140.0 } }, { { 0, 4, 4 } } });
    EXPECT_EQ(project_start_tempo(p), 110.0) << "the first point when all lie later";
}

TEST(ClipSections, ThePitchRowsSayTheirUnitInFrench) {
    Menu m;
    const Ids clips{ 11 };
    m.draw = [&](editors::Ui& ui) { clip_transpose_menu(ui, 0.0f, *m.doc, clips); };
    // The language is not a setting of this menu, so it has to go back to English before the test
    // ends, or later tests would look for English rows in vain. The EXPECT checks in between do
    // not leave the test early.
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    for (const char* row : { "+12 dt", "+1 dt", "Hauteur d'origine", "-1 dt", "-12 dt" })
        EXPECT_TRUE(m.shows(row)) << row;
    m.click("-12 dt");
    editors::set_language(editors::InterfaceLanguage::English);
    EXPECT_EQ(m.clip(11).pitch, -12.0f);
}

TEST(ClipSections, AGainRowIsOneStepAndNothingAtTheLimits) {
    Menu m;
    m.view.selected_clips = { 11, 21 };
    const Ids clips{ 11, 21 };
    // Draws the gain section in place of the whole clip menu. The lambda holds clips by reference,
    // so the list has to live as long as frames are drawn.
    m.draw = [&](editors::Ui& ui) { clip_gain_menu(ui, *m.doc, clips); };
    EXPECT_TRUE(m.shows("Normalize to -1 dBFS"));
    m.click("+1 dB");
    EXPECT_EQ(m.clip(21).gain_db, 1.0f);
    EXPECT_EQ(m.last_label(), "Clip gain");
    EXPECT_FALSE(m.shown);
    m.doc->history.edit("Loud", std::nullopt, [](Project& p) {
        p.clip_mut(11)->gain_db = 24.0f;
        p.clip_mut(21)->gain_db = 24.0f;
    });
    // The click before closed the popup, so it has to be opened once more. Both clips now sit at
    // 24, and the last step stays the one recorded just above.
    m.open_once = true;
    m.click("+1 dB");
    EXPECT_EQ(m.last_label(), "Loud") << "all at the limit records nothing";
}

TEST(ClipSections, NormalizeRowsSetTheGainFromTheFilesPeak) {
    test::TempFolder dir("clip-menu-");
    const std::filesystem::path file = dir.path / "half.wav";
    std::vector<float> samples(4800);
    // The loudest sample is 0.5, at the odd positions. That peak is about -6.02 dB, so reaching -1
    // dB takes a gain of about +5.02 dB.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = i % 2 ? 0.5f : -0.25f;
    ASSERT_TRUE(media::write_wav_f32(file, media::AudioData::create({ samples }, 48000)));
    Project p = session();
    p.sources[1] = Source{ FilePath(file.string()), 1, 48000, 4800 };
    p.clip_mut(11)->length = 4800;
    Menu m(std::move(p));
    // Polling the document and running the rig's loads take turns, so that the file's data is in
    // before the menu needs its peak.
    for (int i = 0; i < 3; ++i) {
        m.doc->poll();
        m.rig.load_all();
    }
    const Ids clips{ 11 };
    m.draw = [&](editors::Ui& ui) { clip_gain_menu(ui, *m.doc, clips); };
    m.click("Normalize to -1 dBFS");
    EXPECT_FLOAT_EQ(m.clip(11).gain_db, -1.0f - 20.0f * std::log10(0.5f));
    EXPECT_EQ(m.last_label(), "Normalize");
    EXPECT_FALSE(m.shown);
}

TEST(ClipSections, TextsOfTheValues) {
    EXPECT_EQ(format_signed_tenth(1.5), "+1.5");
    EXPECT_EQ(format_signed_tenth(-3.0), "-3.0");
    EXPECT_EQ(format_signed_tenth(0.0), "+0.0");
    // Rounds to zero and must not keep its minus sign, so the sign has to follow the rounded
    // value.
    EXPECT_EQ(format_signed_tenth(-0.01), "+0.0");
    EXPECT_EQ(tempo_match_text(100.0, 120.0), "Match project tempo (100.0 → 120.0 BPM)");
    // This format drops the decimal point from whole numbers and adds no plus sign, unlike the
    // signed one above, which keeps one decimal.
    EXPECT_EQ(shortest_f32(0.0f), "0");
    EXPECT_EQ(shortest_f32(-1.0f), "-1");
    EXPECT_EQ(shortest_f32(-6.0f), "-6");
}

} // namespace
} // namespace orvella::ui
