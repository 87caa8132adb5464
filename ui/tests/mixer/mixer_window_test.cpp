// One mixer pane on a real document: which strips the Mixer and Track
// strip panes show and their notices when there is none, tracks hidden in
// a collapsed bus, the background's click that deselects only in the Mixer
// pane, the master's side menu, the label of dragged tracks that ends with
// the last button, a send dragged onto another strip, the fader height of a
// row of many strips settling at any pane height, and the notice of media
// files that cannot be found with its "Locate…" rows.

#include "mixer/missing_media_notice.hpp"
#include "mixer/mixer_window.hpp"

#include "support/app_rig.hpp"
#include "support/document_fixture.hpp"
#include "support/drawn_frames.hpp"
#include "support/painted_text.hpp"
#include "support/temp_folder.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::Vec2;
using editors::testing::Harness;

// Tall enough for the strips to show their SENDS section.
constexpr Vec2 k_display{ 900.0f, 1100.0f };
// Right of the first strip, left of the master: no strip covers it.
constexpr Vec2 k_background{ 420.0f, 300.0f };

// Calls mixer_window directly on a test harness, with no window or X server. The view borrows the
// document and is declared after it, so it is destroyed first.
struct MixerPane : test::DrawnFrames {
    test::Rig rig;
    // In the order of the names given, so ids[i] is the track called names[i]. A track deleted
    // later keeps its id here.
    std::vector<std::uint64_t> ids;
    std::optional<Document> doc;
    PaneState view = mixer_windows(nullptr);
    // Null unless a test sets it. The body reads it on each call, so it can be set after
    // construction.
    FileDialogs* dialogs = nullptr;
    editors::Rect area{ { 0.0f, 0.0f }, k_display };

    // The extra step gets the pane as an argument because the variable being constructed can't be
    // used from its own initialiser yet. At that point the ids are filled in, but there is no
    // document.
    explicit MixerPane(const std::vector<const char*>& names, const std::function<void(Project&, MixerPane&)>& extra = {})
        : DrawnFrames(k_display) {
        Project p = Project::create("Mixer", 48000);
        for (const char* name : names)
            ids.push_back(p.add_track(name));
        if (extra)
            extra(p, *this);
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        doc->poll();
        view.document = std::shared_ptr<Document>(&*doc, [](Document*) {});
        view.in_own_window = false;
    }
    // Captures this, so a change to the view, area or dialogs shows from the next frame on. The
    // pane must stay where it is while the body is in use.
    Harness::Body body() {
        return [this](editors::Ui& ui) { mixer_window(view, ui, area, dialogs); };
    }
    /** Draws a frame and keeps what it painted. */
    void paint() {
        // The body runs first for the draw and then again for the recording, so what is recorded
        // already reflects input and measures taken in by the draw.
        draw(body());
        painted = h.record(body());
    }
    // Searches the last recording without drawing anything. After a change use showing(), which
    // paints first.
    bool painted_shows(std::string_view text) const { return test::painted_text(painted, text) != nullptr; }
    bool showing(std::string_view text) {
        paint();
        return painted_shows(text);
    }
    // Replaced by each paint(), so a Shape pointer taken from it is good only until the next one.
    // Tests that go on painting copy the positions they need.
    editors::PaintRecording painted{};
};

TEST(MixerWindow, EachPaneShowsItsStripsOrTheNoticeForNone) {
    struct Case {
        const char* name;
        std::vector<const char*> tracks;
        bool strip_view;
        std::vector<std::size_t> selected;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    };
    // The cases below keep plain character pointers into these two strings, which therefore have
    // to live as long as the cases do.
    const std::string no_tracks(k_no_tracks_text), no_selection(k_no_strip_selection_text);
    const Case cases[] = {
        { "no tracks", {}, false, {}, { no_tracks.c_str(), "Master" }, {} },
        { "every track in the Mixer pane", { "Alpha", "Bravo" }, false, {}, { "Alpha", "Bravo", "Master" },
          { no_tracks.c_str() } },
        { "Track strip pane, nothing selected", { "Alpha", "Bravo" }, true, {}, { no_selection.c_str(), "Master" },
          { "Alpha", "Bravo" } },
        { "Track strip pane, the first selected", { "Alpha", "Bravo" }, true, { 1, 0 }, { "Bravo" },
          { "Alpha", no_selection.c_str() } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MixerPane pane(c.tracks);
        pane.view.strip_view = c.strip_view;
        // The order of selection matters. With { 1, 0 } Bravo is selected before Alpha, and the
        // Track strip pane shows Bravo although Alpha comes first in the project.
        for (const std::size_t i : c.selected)
            pane.doc->selected_tracks.push_back(pane.ids[i]);
        pane.paint();
        for (const char* text : c.shown)
            EXPECT_TRUE(pane.painted_shows(text)) << text;
        for (const char* text : c.hidden)
            EXPECT_FALSE(pane.painted_shows(text)) << text;
    }
}

TEST(MixerWindow, TracksInACollapsedBusHaveNoStrip) {
    MixerPane pane({ "Drums", "Kick", "Vocal" }, [](Project& p, MixerPane& self) {
        // Kick's output is set to Drums after Drums has become a bus, which puts Kick under it.
        // Vocal stays outside and must keep its strip when the bus collapses.
        p.track_mut(self.ids[0])->kind = TrackKind::Bus;
        EXPECT_EQ(p.set_output(self.ids[1], self.ids[0]), RoutingError::Ok);
    });
    EXPECT_TRUE(pane.showing("› Kick")) << "a track under a bus is marked by its depth";
    pane.doc->history.change_without_step([&](Project& p) { p.track_mut(pane.ids[0])->collapsed = true; });
    EXPECT_FALSE(pane.showing("› Kick"));
    EXPECT_TRUE(pane.painted_shows("Drums") && pane.painted_shows("Vocal"));
}

TEST(MixerWindow, AClickOnTheBackgroundDeselectsOnlyInTheMixerPane) {
    for (const bool strip_view : { false, true }) {
        SCOPED_TRACE(strip_view ? "Track strip pane" : "Mixer pane");
        MixerPane pane({ "Alpha" });
        pane.view.strip_view = strip_view;
        pane.doc->selected_tracks = { pane.ids[0] };
        pane.doc->master_selected = false;
        pane.draw(pane.body());
        pane.h.click(k_background);
        // The click takes effect while the pane is drawn, so a frame has to follow it before the
        // selection is read.
        pane.draw(pane.body());
        EXPECT_EQ(pane.doc->selected_tracks.empty(), !strip_view);
    }
}

TEST(MixerWindow, ARightClickOnTheBackgroundQueuesTheChosenTrackKind) {
    MixerPane pane({ "Alpha" });
    pane.paint();
    pane.h.click(k_background, editors::PointerButton::Secondary);
    pane.paint();
    const editors::Shape* row = test::painted_text(pane.painted, "Add bus");
    ASSERT_NE(row, nullptr) << "the add-track menu is open";
    EXPECT_TRUE(pane.painted_shows("Add VCA") && pane.painted_shows("Add audio tracks…"));
    // The row still points into the recording, so it is clicked before the next paint() replaces
    // that recording.
    pane.h.click(row->rect.center());
    pane.paint();
    EXPECT_EQ(pane.view.pending_actions, std::vector<Action>{ Action::AddBus });
    EXPECT_EQ(pane.doc->project().tracks.size(), 1u) << "queued for the next logic step, not run while drawing";
    EXPECT_FALSE(pane.painted_shows("Add bus")) << "the choice closes the menu";
}

TEST(MixerWindow, DraggedTracksAreNamedUntilEveryButtonIsLetGo) {
    MixerPane pane({ "Alpha", "Bravo", "Charlie" });
    // The label is the first track's name and the number of the others: three ids give "Alpha and
    // 2 more", one id gives the bare name, and an id without a track gives an empty text.
    EXPECT_EQ(track_drag_label(pane.doc->project(), pane.ids), "Alpha and 2 more");
    EXPECT_EQ(track_drag_label(pane.doc->project(), { pane.ids[1] }), "Bravo");
    EXPECT_EQ(track_drag_label(pane.doc->project(), { 9999 }), "");

    pane.doc->history.change_without_step([&](Project& p) { p.remove_track(pane.ids[0]); });
    // Still three ids, the first of a track that was just removed. The two left give "Bravo and 1
    // more".
    pane.view.dragged_tracks = pane.ids;
    pane.h.move_to(k_background);
    // A button has to be down before the pane is painted, as a frame without one ends the drag and
    // clears the dragged tracks.
    pane.h.press(k_background);
    pane.paint();
    EXPECT_TRUE(pane.painted_shows("Bravo and 1 more")) << "a deleted track drops out";
    ASSERT_TRUE(pane.view.dragged_tracks);
    pane.h.release(k_background);
    pane.draw(pane.body());
    EXPECT_FALSE(pane.view.dragged_tracks);
    pane.paint();
    EXPECT_FALSE(pane.painted_shows("Bravo and 1 more"));
}

TEST(MixerWindow, TheStripAreaIsNeverNarrowerThan80) {
    EXPECT_EQ(strip_area_width(1000.0f, 144.0f, false), 848.0f);
    EXPECT_EQ(strip_area_width(120.0f, 144.0f, false), 80.0f);
    EXPECT_EQ(strip_area_width(120.0f, 144.0f, true), 120.0f);
}

TEST(MixerWindow, ATallPaneKeepsItsSectionsOnceTheFadersFillIt) {
    MixerPane pane({ "Alpha", "Verb" }, [](Project& p, MixerPane& self) {
        p.track_mut(self.ids[1])->kind = TrackKind::Bus;
        EXPECT_EQ(p.add_send(self.ids[0], self.ids[1]), RoutingError::Ok);
    });
    // The fader height worked out in one frame changes what the next one measures, so the layout
    // needs several rounds to settle.
    for (int i = 0; i < 8; ++i)
        pane.paint();
    // The faders grew until the strips fill the pane; the master's part
    // below its fader leaves the fader out, or the sections would lose
    // their room to it in the next frame.
    EXPECT_GT(pane.view.fader_height, 400.0f);
    // The fader is more than 400 high by the check above, so a measure that included it could not
    // stay below 100.
    EXPECT_LT(pane.view.measured_bottom_previous, 100.0f);
    EXPECT_TRUE(pane.view.strip_layout.sends_shown);
    EXPECT_TRUE(pane.painted_shows("Verb") && pane.painted_shows("INSERTS"));
    // Layout and height are compared exactly after another paint, as even a small difference would
    // show that they still move.
    const StripLayout settled = pane.view.strip_layout;
    const float fader = pane.view.fader_height;
    pane.paint();
    EXPECT_EQ(pane.view.strip_layout, settled);
    EXPECT_EQ(pane.view.fader_height, fader) << "no flicker once settled";
}

// A row far wider than the pane, most strips scrolled out of its view and
// only their places kept: the layout worked out of one frame's measures
// gives the same measures in the next, at any pane height, with the
// sections shown or not. A pane made lower, its sections kept, takes its
// new fader height without going below it first.
TEST(MixerWindow, ARowOfManyStripsSettlesItsFaderHeightWithinAFewFrames) {
    std::vector<std::string> names;
    for (int i = 1; i <= 100; ++i)
        names.push_back("Track " + std::to_string(i));
    // The pointers are taken only once the list of names is complete. Growing the list can move
    // its strings, and pointers taken earlier would be left dangling.
    std::vector<const char*> name_texts;
    for (const std::string& name : names)
        name_texts.push_back(name.c_str());
    // Twenty frames of the pane `height` high: their fader heights, and
    // whether the layout stayed put from the fifth frame on.
    const auto frames = [](MixerPane& pane, float height) {
        // Only the height changes between two runs on the same pane. The rest of the view is kept,
        // so the second run starts from the settled state of the first.
        pane.area = { { 0.0f, 0.0f }, { k_display.x, height } };
        std::vector<float> faders;
        std::vector<StripLayout> layouts;
        for (int frame = 0; frame < 20; ++frame) {
            // Drawn one frame at a time, not with paint(), so the fader height of every single
            // frame is kept and a short jump can't slip through between two samples.
            pane.h.frame(pane.body());
            faders.push_back(pane.view.fader_height);
            layouts.push_back(pane.view.strip_layout);
        }
        // Frames are counted from 0, so index 4 is the fifth frame, and the fifteen after it must
        // all match it exactly.
        for (std::size_t frame = 5; frame < faders.size(); ++frame) {
            SCOPED_TRACE(frame);
            EXPECT_EQ(faders[frame], faders[4]);
            EXPECT_EQ(layouts[frame], layouts[4]);
        }
        return faders;
    };
    for (const float height : { 320.0f, 400.0f, 480.0f, 560.0f, 580.0f, 640.0f, 720.0f }) {
        SCOPED_TRACE(height);
        MixerPane pane(name_texts);
        // The heights returned are not needed here. This run checks that the pane settles at its
        // full height and prepares it for the lower one.
        frames(pane, height);
        const bool tall = pane.view.tall;
        // The pane loses 60 of its height, so 320 becomes 260 and 720 becomes 660.
        const std::vector<float> lower = frames(pane, height - 60.0f);
        // Sections that come or go are measured anew first.
        if (pane.view.tall == tall) {
            // The lowest of the twenty heights has to be the last. Coming down from above is fine,
            // but a run of 300, 240, 250 would fail, as it dips to 240 before it rests at 250.
            EXPECT_EQ(*std::min_element(lower.begin(), lower.end()), lower.back()) << "no dip below the new height";
        }
    }
}

TEST(MixerWindow, StripsOutOfTheRowsViewKeepTheirPlaceUndrawnUntilAButtonIsHeld) {
    MixerPane pane({ "T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9", "T10", "T11", "T12" });
    // The draw inside paint() gives T12 its measured size. The recording after it then has no need
    // to draw the strip.
    EXPECT_FALSE(pane.showing("T12")) << "once its size is known, only its place is kept";
    EXPECT_TRUE(pane.painted_shows("T1"));
    // The button stays down while showing() draws its frames, which is what brings back the strips
    // outside the view.
    pane.h.press(k_background);
    EXPECT_TRUE(pane.showing("T12")) << "every strip while a gesture may need its widgets";
    pane.h.release(k_background);
}

TEST(MixerWindow, TheMastersSideMenuOffersTheOtherSide) {
    for (const bool left : { false, true }) {
        SCOPED_TRACE(left ? "master on the left" : "master on the right");
        MixerPane pane({ "Alpha" });
        pane.view.master_left = left;
        pane.paint();
        // The master's name plate, below the strips' output rows that name it too.
        const editors::Shape* master = nullptr;
        // "Master" is painted more than once, so the lowest one on the screen is taken.
        for (const editors::Shape& s : pane.painted)
            if (s.kind == editors::Shape::Kind::Text && s.text == "Master" && (!master || s.rect.min.y > master->rect.min.y))
                master = &s;
        ASSERT_NE(master, nullptr);
        pane.h.click(master->rect.center(), editors::PointerButton::Secondary);
        pane.paint();
        const char* offered = left ? "Master on the right" : "Master on the left";
        const editors::Shape* row = test::painted_text(pane.painted, offered);
        ASSERT_NE(row, nullptr);
        EXPECT_FALSE(pane.painted_shows(left ? "Master on the left" : "Master on the right"));
        pane.h.click(row->rect.center());
        pane.paint();
        // Both sides queue the same action, which switches over whatever side is set. Nothing runs
        // it here, so the view must keep its old side.
        EXPECT_EQ(pane.view.pending_actions, std::vector<Action>{ Action::MasterOnLeft });
        EXPECT_EQ(pane.view.master_left, left) << "switched by the action in the next logic step";
    }
}

// The outline a strip gets while a send from another strip is over it.
bool outlined(const editors::PaintRecording& rec) {
    // All four traits have to match, as strips paint other rectangles too. The test looks for the
    // outline over the send's own strip first, where there must be none, so a stray match would
    // show up there.
    return std::any_of(rec.begin(), rec.end(), [](const editors::Shape& s) {
        return s.kind == editors::Shape::Kind::Rect && s.rounding == 6.0f && s.stroke.width == 2.0f &&
               s.fill == editors::transparent && s.stroke.color == editors::theme_palette(true).accent;
    });
}

TEST(MixerWindow, ASendDraggedOntoAnotherStripIsOutlinedAndCopiedThere) {
    MixerPane pane({ "Alpha", "Bravo", "Verb" }, [](Project& p, MixerPane& self) {
        p.track_mut(self.ids[2])->kind = TrackKind::Bus;
        EXPECT_EQ(p.add_send(self.ids[0], self.ids[2]), RoutingError::Ok);
    });
    pane.paint();
    // Alpha's send row names its destination left of Verb's own strip.
    std::vector<const editors::Shape*> verbs;
    // At least two are expected, the send row in Alpha's strip and the name of the bus itself.
    // Alpha is the first strip, so the one furthest left is the send row.
    for (const editors::Shape& s : pane.painted)
        if (s.kind == editors::Shape::Kind::Text && s.text == "Verb")
            verbs.push_back(&s);
    ASSERT_GE(verbs.size(), 2u);
    const editors::Shape* send = *std::min_element(verbs.begin(), verbs.end(), [](auto* a, auto* b) {
        return a->rect.min.x < b->rect.min.x;
    });
    const editors::Shape* bravo = test::painted_text(pane.painted, "Bravo");
    ASSERT_NE(bravo, nullptr);
    // The positions are copied now because the next paint() replaces the recording that the shapes
    // belong to.
    const Vec2 from = send->rect.center();
    const Vec2 own_strip{ from.x, from.y + 60.0f };
    // Both targets lie 60 below the send row, so the second part of the drag is purely sideways.
    const Vec2 other_strip{ bravo->rect.center().x, from.y + 60.0f };

    pane.h.press(from);
    pane.draw(pane.body());
    // Four moves of 15 with a frame after each bring the pointer to own_strip, 60 further down.
    // The drag is thus under way while still over the strip it came from.
    for (int i = 1; i <= 4; ++i) {
        pane.h.move_to({ from.x, from.y + 15.0f * static_cast<float>(i) });
        pane.draw(pane.body());
    }
    pane.paint();
    EXPECT_FALSE(outlined(pane.painted)) << "over its own strip";
    // Each move covers a quarter of the way, and the fourth ends exactly on other_strip, where the
    // button is let go later.
    for (int i = 1; i <= 4; ++i) {
        pane.h.move_to({ own_strip.x + (other_strip.x - own_strip.x) * static_cast<float>(i) / 4.0f, own_strip.y });
        pane.draw(pane.body());
    }
    pane.paint();
    EXPECT_TRUE(outlined(pane.painted)) << "over another strip";
    // The button was held through both paints. The drop is taken in by the frames drawn after the
    // release, and the project is read after those.
    pane.h.release(other_strip);
    pane.draw(pane.body());
    pane.draw(pane.body());
    const Track* copied = pane.doc->project().track(pane.ids[1]);
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->sends.size(), 1u);
    EXPECT_EQ(copied->sends[0].target, pane.ids[2]);
    EXPECT_EQ(pane.doc->project().track(pane.ids[0])->sends.size(), 1u) << "copied, not moved, without Alt";
    EXPECT_EQ(pane.doc->history.undo_stack.back().label, "Copy send");
}

TEST(MixerWindow, MediaThatCannotBeFoundIsListedWithALocateRowEach) {
    test::TempFolder folder("mixer-missing-");
    const std::filesystem::path broken = folder.path / "broken.wav";
    // The stream is a temporary and closes at the end of the statement, so the file is complete on
    // disk before anything tries to load it.
    std::ofstream(broken) << "RIFF nonsense";
    const std::filesystem::path found = folder.path / "found.wav";
    // This file is no readable audio either. The test goes no further than the path stored for the
    // source.
    std::ofstream(found) << "RIFF";
    std::uint64_t source = 0;
    MixerPane pane({ "Alpha" }, [&](Project& p, MixerPane&) {
        // The id is made inside the setup because it has to come from the project itself. It is
        // kept outside for the dialog key and the final check.
        source = p.alloc_id();
        p.sources[source] = Source{ FilePath(broken.string()), 1, 48000, 100 };
    });
    // The loads have to run before the poll, which takes their results into the document. Only
    // then does the broken file appear among its media files.
    pane.rig.load_all();
    pane.doc->poll();
    ASSERT_EQ(pane.doc->media_files().size(), 1u);
    EXPECT_EQ(pane.doc->media_files()[0].source_id, source);

    // Records the dialogs asked for and gives an answer when the test says so, so no real file
    // dialog opens.
    test::ScriptedDialogs dialogs;
    pane.dialogs = &dialogs;
    pane.paint();
    const editors::Shape* heading = test::painted_text(pane.painted, "1 media file(s) cannot be found");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->fill, editors::Rgba::rgb(230, 170, 40));
    EXPECT_TRUE(pane.painted_shows(broken.string()));
    const std::vector<std::string> texts = test::painted_texts(pane.painted);
    // Counted, not just searched for, so that one missing file can't bring two rows.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Locate\xE2\x80\xA6"), 1);

    pane.view.strip_view = true;
    EXPECT_FALSE(pane.showing("1 media file(s) cannot be found")) << "the Track strip pane has no notice";
    pane.view.strip_view = false;

    // The last recording shows the Track strip pane, which has no "Locate…" row. Without a new
    // paint the search below would return null and be dereferenced.
    pane.paint();
    pane.h.click(test::painted_text(pane.painted, "Locate\xE2\x80\xA6")->rect.center());
    pane.paint();
    ASSERT_EQ(dialogs.launches.size(), 1u);
    // The key is made from the source's id, which ties the answer given below to the file that was
    // asked about.
    EXPECT_EQ(dialogs.launches[0].key, locate_dialog_key(source));
    EXPECT_EQ(dialogs.launches[0].kind, FileDialogKind::LocateAudio);
    dialogs.answer(locate_dialog_key(source), found);
    // The pane picks up the dialog's answer while it is drawn, so the project changes during this
    // paint and not at the answer itself.
    pane.paint();
    ASSERT_FALSE(pane.doc->history.undo_stack.empty());
    EXPECT_EQ(pane.doc->history.undo_stack.back().label, "Relink media");
    EXPECT_EQ(pane.doc->project().sources.at(source).path, FilePath(found.string()));
}

TEST(MixerWindow, NoMissingMediaNoNotice) {
    MixerPane pane({ "Alpha" });
    EXPECT_TRUE(pane.doc->media_files().empty());
    pane.paint();
    // Every painted text is searched for a part of the heading, so the notice would be caught
    // whatever number it starts with.
    for (const std::string& text : test::painted_texts(pane.painted))
        EXPECT_EQ(text.find("cannot be found"), std::string::npos) << text;
}

} // namespace
} // namespace orvella::ui
