// The add-tracks dialog: the tracks a state yields, their inputs and the
// texts about them, the addition on a real document, and the dialog's life
// in a headless context (opening, Enter, closing and what it remembers).

#include "tracks/add_tracks.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::testing::Harness;
using test::Rig;

std::vector<std::string> names_of(const std::vector<NewTrack>& list) {
    std::vector<std::string> names;
    for (const auto& t : list)
        names.push_back(t.name);
    return names;
}

// Leaves template_index at its default, which stands for tracks of the user's own and not for a
// template.
AddTracksState own(std::string name, std::uint32_t count, bool stereo = false) {
    AddTracksState s;
    s.name = std::move(name);
    s.count = count;
    s.stereo = stereo;
    return s;
}

// Name and count keep their defaults. The count matters only when the index is past the table: the
// list then falls back to the default of four tracks.
AddTracksState from_template(std::size_t index) {
    AddTracksState s;
    s.template_index = index;
    return s;
}

// Inputs are counted from zero here, so a first input of 2 is the one shown as In 3.
AddTracksState in_order(AddTracksState s, std::uint16_t first) {
    s.inputs_in_order = true;
    s.first_input = first;
    return s;
}

TEST(NewTrackList, NamesLabelsAndInputs) {
    struct Case {
        const char* name;
        AddTracksState state;
        std::size_t track_count;
        std::vector<std::string> names;
        std::string label;
        std::vector<std::uint16_t> inputs;
    };
    // With five tracks in the project, unnamed ones start at 6. In order, a mono track takes one
    // input and a stereo track two: in the drum kit Overheads gets 6 and 7, so Room starts at 8.
    // Four stereo tracks from input 2 give 2, 4, 6, 8. When inputs are not in order, all tracks
    // get input 0.
    const Case cases[] = {
        { "a blank name counts on from the project's tracks", own("   ", 3), 5,
          { "Audio 6", "Audio 7", "Audio 8" }, "Add 3 tracks", { 0, 0, 0 } },
        { "one named track takes the trimmed name", own(" Vox ", 1), 5, { "Vox" }, "Add track", { 0 } },
        { "several named tracks are numbered", own(" Vox ", 2), 5, { "Vox 1", "Vox 2" }, "Add 2 tracks", { 0, 0 } },
        { "the drum kit in order: a stereo track takes a pair", in_order(from_template(0), 0), 5,
          { "Kick", "Snare", "Hi-hat", "Tom 1", "Tom 2", "Floor tom", "Overheads", "Room" }, "Add 8 tracks",
          { 0, 1, 2, 3, 4, 5, 6, 8 } },
        { "stereo tracks of their own from the third input", in_order(own("", 4, true), 2), 0,
          { "Audio 1", "Audio 2", "Audio 3", "Audio 4" }, "Add 4 tracks", { 2, 4, 6, 8 } },
        { "a template index past the table is Your own", from_template(7), 1, { "Audio 2", "Audio 3", "Audio 4", "Audio 5" },
          "Add 4 tracks", { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto list = new_track_list(c.state, c.track_count);
        EXPECT_EQ(names_of(list), c.names);
        EXPECT_EQ(add_tracks_label(list.size()), c.label);
        // The inputs are worked out from the finished list, because only there is it known which
        // of a template's tracks are stereo.
        EXPECT_EQ(new_track_inputs(c.state, list), c.inputs);
    }
}

TEST(AddTracksTexts, SummaryAndInputsLine) {
    // A mixed list counts mono and stereo apart and says "tracks"; a list of one kind says
    // "track(s)". The first and last names follow, or the single name when there is one track.
    EXPECT_EQ(add_tracks_summary(new_track_list(from_template(0), 0)), "6 mono and 2 stereo tracks · Kick … Room");
    EXPECT_EQ(add_tracks_summary(new_track_list(own("", 1), 3)), "1 mono track(s) · Audio 4");
    EXPECT_EQ(add_tracks_summary(new_track_list(own("Gtr", 2, true), 3)), "2 stereo track(s) · Gtr 1 … Gtr 2");

    struct Case {
        const char* name;
        AddTracksState state;
        std::uint32_t inputs;
        InputsLine line;
    };
    // The line warns when the last input needed exceeds the device's count: four stereo tracks
    // need 4 x 2 = 8, which fits eight inputs but not seven. A count of 0 means no device, and
    // then there is nothing to warn about.
    const Case cases[] = {
        { "vocals past a two-input device", in_order(from_template(3), 0), 2,
          { "In 1 to In 3: the audio device has 2 inputs", true } },
        { "four stereo tracks fit eight inputs", in_order(own("", 4, true), 0), 8, { "In 1 to In 8", false } },
        { "and reach past seven", in_order(own("", 4, true), 0), 7,
          { "In 1 to In 8: the audio device has 7 inputs", true } },
        { "no device: no warning", in_order(own("", 4, true), 0), 0, { "In 1 to In 8", false } },
        { "all on the first input", own("", 4, true), 2, { "All on In 1; each can be changed later", false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InputsLine line = inputs_line(c.state, new_track_list(c.state, 0), c.inputs);
        EXPECT_EQ(line.text, c.line.text);
        EXPECT_EQ(line.warning, c.line.warning);
    }

    // Parsing gives the number as the user sees it, 12, while formatting takes the zero-based
    // index, 11 for In 12. The two are not inverses, so code that passes a value from one to the
    // other has to shift it by one.
    EXPECT_EQ(input_number_parse("12"), 12u);
    EXPECT_EQ(input_number_parse("In 12"), 12u);
    EXPECT_EQ(input_number_parse("In"), std::nullopt);
    EXPECT_EQ(input_number_format(11), "In 12");
}

// A project of the tracks A and B.
struct TwoTracks {
    // The order of these members matters. make() runs while doc is being initialised, uses the rig
    // and writes both ids; if a and b were declared after doc, their own initialisers would then
    // set them back to 0.
    Rig rig;
    std::uint64_t a = 0, b = 0;
    Document doc;

    TwoTracks() : doc(make(rig, a, b)) { doc.poll(); }
    // Static, because it runs before the object is complete; it reaches the members only through
    // the references it is given.
    static Document make(Rig& rig, std::uint64_t& a, std::uint64_t& b) {
        Project p = Project::create("Add", 48000);
        a = p.add_track("A");
        b = p.add_track("B");
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& t : doc.project().tracks)
            out.push_back(t->name);
        return out;
    }
};

TEST(AddTracks, OneStepColoursPlaceAndSelection) {
    {
        TwoTracks t;
        // Selected beforehand, so that the test can see the addition take the selection away from
        // the master.
        t.doc.master_selected = true;
        AddTracksState s = own("", 4);
        s.arm = true;
        add_tracks(t.doc, s);
        // All four tracks form a single undo step, so one undo removes them together.
        ASSERT_EQ(t.doc.history.undo_stack.size(), 1u);
        EXPECT_EQ(t.doc.history.undo_stack.back().label, "Add 4 tracks");
        const auto& tracks = t.doc.project().tracks;
        ASSERT_EQ(tracks.size(), 6u);
        // The new tracks follow A and B at positions 2 to 5, and without a chosen colour each
        // takes the palette entry of its position.
        for (std::size_t i = 2; i < 6; ++i) {
            EXPECT_EQ(tracks[i]->color, k_track_palette[i]) << "each track takes the next colour";
            EXPECT_TRUE(tracks[i]->armed);
        }
        EXPECT_FALSE(t.doc.master_selected);
        EXPECT_EQ(t.doc.selected_tracks,
                  (std::vector<std::uint64_t>{ tracks[2]->id, tracks[3]->id, tracks[4]->id, tracks[5]->id }));
    }
    {
        TwoTracks t;
        // The template's two tracks take inputs 3 and 4 in order, which is why the second one is
        // checked for 4 below.
        AddTracksState s = in_order(from_template(1), 3);
        // A chosen colour replaces the palette and goes to all the new tracks alike.
        s.color_set = true;
        s.color = track_swatches[7];
        s.anchor = t.a;
        s.side = TrackSide::Below;
        // Below A means directly after it. The group keeps its own order and B moves down.
        s.next_to_anchor = true;
        add_tracks(t.doc, s);
        EXPECT_EQ(t.names(), (std::vector<std::string>{ "A", "Guitar DI", "Guitar amp", "B" }));
        EXPECT_EQ(t.doc.project().tracks[1]->color, track_swatches[7]);
        EXPECT_EQ(t.doc.project().tracks[2]->color, track_swatches[7]);
        EXPECT_EQ(t.doc.project().tracks[2]->input, 4);
    }
    {
        TwoTracks t;
        AddTracksState s = own("X", 1);
        s.anchor = t.a;
        s.side = TrackSide::Above;
        // With this off, the anchor and the side are ignored even though both are set.
        s.next_to_anchor = false;
        add_tracks(t.doc, s);
        EXPECT_EQ(t.names(), (std::vector<std::string>{ "A", "B", "X" })) << "after the last track";
        // The same state is used again, so the second X lands above A while the first stays at the
        // end.
        s.next_to_anchor = true;
        add_tracks(t.doc, s);
        EXPECT_EQ(t.names(), (std::vector<std::string>{ "X", "A", "B", "X" }));
        s.anchor = 999'999; // gone
        add_tracks(t.doc, s);
        EXPECT_EQ(t.names().back(), "X") << "a vanished anchor leaves them at the end";
    }
}

editors::InputEvent key(editors::Key k) { return test::key_event(k, true); }
using test::typed;

// A dialog over a two-track project, drawn without a window. Events pushed to the harness are
// handled by the next frame() or open() call, so a test pushes first and then draws.
struct OpenDialog {
    TwoTracks t;
    Harness h{ { 900, 800 } };
    void frame() {
        h.frame([this](editors::Ui& ui) { add_audio_tracks_dialog(ui, t.doc); });
    }
    // Opens and draws in one frame, so that input already waiting meets the dialog on the very
    // frame it appears.
    void open(std::uint64_t anchor, TrackSide side) {
        h.frame([&](editors::Ui& ui) {
            open_add_tracks_dialog(ui, anchor, side);
            add_audio_tracks_dialog(ui, t.doc);
        });
    }
};

TEST(AddTracksDialog, EnterAddsOnlyAfterTheOpeningFrame) {
    OpenDialog d;
    // Queued before the dialog opens, like the key press that might have chosen the menu entry
    // leading to it.
    d.h.ui().push_event(key(editors::Key::Enter));
    d.open(0, TrackSide::None);
    EXPECT_EQ(d.t.doc.project().tracks.size(), 2u) << "Enter on the opening frame adds nothing";
    ASSERT_NE(open_add_tracks_state(d.h.ui()), nullptr);

    // The key is released first, so that the later Enter is a new press and not the one still held
    // from the opening.
    d.h.ui().push_event(test::key_event(editors::Key::Enter, false));
    d.frame();
    // The typed digit replaces the preset 4 and does not join it: the result is three tracks,
    // named Audio 3 to Audio 5 after the two already there.
    d.h.ui().push_event(typed("3"));
    d.frame();
    d.h.ui().push_event(key(editors::Key::Enter));
    d.frame();
    d.h.ui().push_event(test::key_event(editors::Key::Enter, false));
    d.frame();
    EXPECT_EQ(open_add_tracks_state(d.h.ui()), nullptr);
    EXPECT_EQ(d.t.names(), (std::vector<std::string>{ "A", "B", "Audio 3", "Audio 4", "Audio 5" }))
        << "the Number field had the focus";
    // The state of the open dialog is gone by now, and its settings live on in the remembered one.
    ASSERT_NE(remembered_add_tracks_state(d.h.ui()), nullptr);
    EXPECT_EQ(remembered_add_tracks_state(d.h.ui())->count, 3u);
}

TEST(AddTracksDialog, ClosingRemembersSettingsButNotThePlace) {
    OpenDialog d;
    d.open(d.t.a, TrackSide::Below);
    const AddTracksState* open = open_add_tracks_state(d.h.ui());
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->count, 4u) << "a fresh process starts at four";
    EXPECT_FALSE(open->stereo);
    EXPECT_FALSE(open->color_set);
    // Opening with an anchor turns placing next to it on from the start.
    EXPECT_TRUE(open->next_to_anchor);

    d.frame();
    d.h.ui().push_event(typed("7"));
    d.frame();
    d.h.click({ 8.0f, 8.0f }); // the backdrop
    d.frame();
    d.frame();
    EXPECT_EQ(open_add_tracks_state(d.h.ui()), nullptr) << "a click on the backdrop closes";
    EXPECT_EQ(d.t.doc.project().tracks.size(), 2u);

    d.open(0, TrackSide::None);
    // Fetched anew, because the earlier pointer belonged to the dialog that has been closed.
    open = open_add_tracks_state(d.h.ui());
    ASSERT_NE(open, nullptr);
    // The count was typed and never confirmed, yet it is kept: closing without adding remembers
    // the settings too.
    EXPECT_EQ(open->count, 7u) << "the count of the last time";
    EXPECT_EQ(open->side, TrackSide::None);
    // The place depends on where the dialog is opened from, so the anchor and side of the last
    // time are not carried over.
    EXPECT_FALSE(open->next_to_anchor);

    d.frame();
    d.h.ui().push_event(key(editors::Key::Escape));
    d.frame();
    d.frame();
    EXPECT_EQ(open_add_tracks_state(d.h.ui()), nullptr) << "Escape closes";
}

TEST(AddTracksDialog, ATemplateListsItsTracksAndTheFooterSumsThemUp) {
    OpenDialog d;
    d.open(0, TrackSide::None);
    const auto body = [&](editors::Ui& ui) { add_audio_tracks_dialog(ui, d.t.doc); };
    const editors::PaintRecording before = d.h.record(body);
    // The default four tracks follow the two in the project, hence Audio 3 to Audio 6.
    EXPECT_NE(test::painted_text(before, "4 mono track(s) · Audio 3 … Audio 6"), nullptr);
    EXPECT_EQ(test::painted_text(before, "PLACE"), nullptr) << "no anchor, no Place";
    const editors::Shape* drums = test::painted_text(before, "Drum kit");
    ASSERT_NE(drums, nullptr);
    // The click goes to where the text was painted, so the test does not depend on the dialog's
    // layout.
    d.h.click(drums->rect.center());
    d.frame();
    // Recorded again after the click, as the first recording still holds the old picture.
    const editors::PaintRecording after = d.h.record(body);
    for (const char* text : { "Kick", "Floor tom", "Overheads", "Stereo", "6 mono and 2 stereo tracks · Kick … Room" })
        EXPECT_NE(test::painted_text(after, text), nullptr) << text;
    ASSERT_NE(open_add_tracks_state(d.h.ui()), nullptr);
    EXPECT_EQ(open_add_tracks_state(d.h.ui())->template_index, 0u);
}

} // namespace
} // namespace orvella::ui
