// The full-window note editor's Tracks column drawn headless: the parts'
// names, closing and choosing parts through the requested clip ids, long
// names cut with an ellipsis, and the other tracks offered by
// "+ Add a track".
#include "piano_roll/tracks_list.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/menu_popups.hpp"
#include "support/timeline_pane.hpp"

#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors_testing/harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Shape;
using editors::Vec2;
using Ids = std::vector<std::uint64_t>;
using Entry = UnopenedMidiClips::Entry;

constexpr std::uint64_t k_bar = 96000;
// The column is 176 wide and starts at y 40. The close buttons and the longest name are worked out
// from its width.
constexpr Rect k_column{ { 0, 40 }, { 176, 600 } };

NoteList one_note() { return { Note{ .start = 0, .length = 1000, .key = 60, .velocity = 100 } }; }

struct TracksList : ::testing::Test {
    test::Rig rig;
    std::shared_ptr<Document> doc;
    PianoRollView view;
    editors::testing::Harness h{ { 800, 600 } };
    // These ids are of two sorts: bass and pads are tracks, while verse, chorus and keys are
    // clips. Only the clips can go to open().
    std::uint64_t bass = 0, verse = 0, chorus = 0, keys = 0, pads = 0;

    void SetUp() override {
        h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        Project p = Project::create("Song", 48000);
        bass = p.add_track("Bass");
        verse = *p.add_midi_clip(bass, 0, k_bar, one_note());
        // Chorus starts where Verse ends, so the Bass track holds two clips end to end. Tests of
        // labels and of lane order rely on this pair.
        chorus = *p.add_midi_clip(bass, k_bar, k_bar, one_note());
        p.clip_mut(verse)->name = "Verse";
        p.clip_mut(chorus)->name = "Chorus";
        keys = *p.add_midi_clip(p.add_track("Keys"), 0, k_bar, one_note());
        pads = p.add_track("Keys"); // a second track of the same name
        (void)p.add_midi_clip(pads, 0, k_bar, one_note());
        (void)p.add_track("Voice"); // no MIDI clip
        // The project is moved into the document, so p is not to be used after this; later changes
        // go through doc->history.
        doc = std::make_shared<Document>(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        view.document = doc;
    }
    // The last id becomes the active clip, so open({ verse, keys }) makes keys active. An empty
    // list leaves no active clip.
    void open(Ids ids) {
        view.open_clips = ids;
        view.active_clip = ids.empty() ? std::nullopt : std::optional(ids.back());
    }
    // The optional is dereferenced unchecked, so open() has to be called with a clip before this
    // or before any frame is drawn.
    NoteEditContext context() { return *note_edit_context(view); }
    void body(editors::Ui& ui) {
        const NoteEditContext c = context();
        tracks_list(view, ui, k_column, c);
    }
    PaintRecording recorded() {
        return h.record([&](editors::Ui& ui) { body(ui); });
    }
    void frame() {
        h.frame([&](editors::Ui& ui) { body(ui); });
    }
    void click(Vec2 at) {
        // Move, press and release each get a frame, so the row is hovered before the press and the
        // release is seen apart from it.
        timeline_test::push_move(h.ui(), at);
        frame();
        timeline_test::push_button(h.ui(), at, true, editors::PointerButton::Primary);
        frame();
        timeline_test::push_button(h.ui(), at, false, editors::PointerButton::Primary);
        frame();
    }
    /** The painted name of a part and its row's close button. */
    Vec2 name_of(const PaintRecording& rec, std::string_view name) {
        const Shape* s = editors::testing::text_shape(rec, name);
        EXPECT_NE(s, nullptr) << name;
        // When the name was not drawn the test is marked failed but goes on, and the click lands
        // outside the column instead of going through a null pointer.
        return s != nullptr ? s->rect.center() : Vec2{ -100, -100 };
    }
    Vec2 close_of(const PaintRecording& rec, std::string_view name) {
        // The button's centre is at x 155, which is 176 - 8 - 4 - 9, level with the name in its
        // row.
        return { k_column.max.x - 8.0f - 4.0f - 9.0f, name_of(rec, name).y };
    }
};

TEST_F(TracksList, PartsOfOneTrackShowTheirClipsAndPartsOfTwoTheirTracks) {
    // Both clips lie on Bass, so the track name alone would not tell them apart and the clip name
    // is added. With parts from two tracks the track name is enough.
    open({ verse, chorus });
    EXPECT_EQ(part_label(doc->project(), context(), 0), "Bass: Verse");
    EXPECT_EQ(part_label(doc->project(), context(), 1), "Bass: Chorus");
    open({ verse, keys });
    EXPECT_EQ(part_label(doc->project(), context(), 0), "Bass");
    EXPECT_EQ(part_label(doc->project(), context(), 1), "Keys");

    const PaintRecording rec = recorded();
    EXPECT_NE(editors::testing::text_shape(rec, "Tracks"), nullptr);
    // keys was opened last and so is the active part, drawn in semibold; Bass keeps the ordinary
    // face.
    const Shape* active = editors::testing::text_shape(rec, "Keys");
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->font.family, editors::semibold_family) << "the active part";
    EXPECT_EQ(editors::testing::text_shape(rec, "Bass")->font.family, editors::proportional_family);
}

TEST_F(TracksList, AClickMakesAPartActiveAndCloseAsksForTheOthers) {
    open({ verse, keys });
    click(name_of(recorded(), "Bass"));
    EXPECT_EQ(view.active_clip, verse);
    EXPECT_FALSE(view.requested_clip_ids) << "choosing a part changes no clips";

    click(close_of(recorded(), "Bass"));
    // Closing names the clips that should remain, not the one to drop: Bass goes, so keys is asked
    // for.
    EXPECT_EQ(view.requested_clip_ids, (Ids{ keys }));

    // Cleared so that the next check sees only what the second close writes.
    view.requested_clip_ids.reset();
    open({ keys });
    click(close_of(recorded(), "Keys"));
    // An empty list is a request to show nothing, which differs from an unset optional, where
    // nothing was asked.
    EXPECT_EQ(view.requested_clip_ids, Ids{}) << "the only part: nothing left to show";
}

TEST_F(TracksList, ALongNameEndsInAnEllipsis) {
    doc->history.edit("Rename", std::nullopt, [&](Project& p) {
        p.track_mut(bass)->name = "A bass line with a name far too long for the column";
    });
    open({ verse });
    const PaintRecording rec = recorded();
    // Where the name is cut depends on the font, so only its beginning and the ellipsis are
    // matched.
    const auto cut = std::find_if(rec.begin(), rec.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Text && s.text.starts_with("A bass") && s.text.ends_with("\u2026");
    });
    ASSERT_NE(cut, rec.end());
    // The name may take at most 120: the column's 176 less 16 and 40.
    EXPECT_LE(cut->rect.width(), k_column.width() - 16.0f - 40.0f);
}

TEST_F(TracksList, OtherTracksAreThoseWithMidiClipsNotShown) {
    const auto names = [](const std::vector<Entry>& entries) {
        std::vector<std::string> out;
        for (const Entry& e : entries)
            out.push_back(e.track_name);
        return out;
    };
    // The editor's own track is offered for its unshown clip; two tracks of
    // one name are two entries; the track without MIDI clips is not.
    const std::vector<Entry> some = other_tracks_candidates(doc->project(), Ids{ verse });
    EXPECT_EQ(names(some), (std::vector<std::string>{ "Bass", "Keys", "Keys" }));
    // Verse is shown already, so the entry for Bass offers its other clip alone.
    EXPECT_EQ(some[0].clips, Ids{ chorus });

    Ids all;
    for (const auto& t : doc->project().tracks)
        for (const Clip& c : t->clips)
            all.push_back(c.id);
    EXPECT_TRUE(other_tracks_candidates(doc->project(), all).empty());
}

TEST_F(TracksList, AddATrackAppendsItsClipsAndIsDisabledWithNothingLeft) {
    open({ keys });
    frame();
    ImDrawData* data = h.frame([&](editors::Ui& ui) { body(ui); });
    h.click(test::text_point(data, "+ Add a track"));
    h.frames_until_idle([&](editors::Ui& ui) { body(ui); });
    // The menu is open by now, so a new frame is drawn to find its rows. Only keys is shown in the
    // column, so "Bass" can be found in the menu alone.
    data = h.frame([&](editors::Ui& ui) { body(ui); });
    h.click(test::text_point(data, "Bass"));
    h.frames_until_idle([&](editors::Ui& ui) { body(ui); });
    // The clips already open stay in front, and the added track's clips follow from left to right.
    EXPECT_EQ(view.requested_clip_ids, (Ids{ keys, verse, chorus })) << "in lane order";

    // Every MIDI clip shown: the button does not react.
    view.requested_clip_ids.reset();
    // Gathers the clips of each track, among them the one on the second "Keys" track, so no track
    // has a clip left to offer.
    Ids all;
    for (const auto& t : doc->project().tracks)
        for (const Clip& c : t->clips)
            all.push_back(c.id);
    open(all);
    frame();
    data = h.frame([&](editors::Ui& ui) { body(ui); });
    h.click(test::text_point(data, "+ Add a track"));
    h.frames_until_idle([&](editors::Ui& ui) { body(ui); });
    frame();
    EXPECT_EQ(test::open_popup(*h.ui().context(), 0), nullptr) << "no menu opens";
    EXPECT_FALSE(view.requested_clip_ids);
}

} // namespace
} // namespace orvella::ui
