// One mixer pane on a real document: which strips the Mixer and Track
// strip panes show and their notices when there is none, tracks hidden in
// a collapsed bus, the background's click that deselects only in the Mixer
// pane, and the label of dragged tracks that ends with the last button.

#include "mixer/mixer_window.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_frames.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::Vec2;
using editors::testing::Harness;

constexpr Vec2 k_display{ 900.0f, 720.0f };
// Right of the first strip, left of the master: no strip covers it.
constexpr Vec2 k_background{ 420.0f, 300.0f };

struct MixerPane : test::DrawnFrames {
    test::Rig rig;
    std::vector<std::uint64_t> ids;
    std::optional<Document> doc;
    PaneState view = mixer_windows(nullptr);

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
    Harness::Body body() {
        return [this](editors::Ui& ui) { mixer_window(view, ui, { { 0.0f, 0.0f }, k_display }); };
    }
    /** Draws a frame and keeps what it painted. */
    void paint() {
        draw(body());
        painted = h.record(body());
    }
    bool painted_shows(std::string_view text) const { return test::painted_text(painted, text) != nullptr; }
    bool showing(std::string_view text) {
        paint();
        return painted_shows(text);
    }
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
    pane.h.click(row->rect.center());
    pane.paint();
    EXPECT_EQ(pane.view.pending_actions, std::vector<Action>{ Action::AddBus });
    EXPECT_EQ(pane.doc->project().tracks.size(), 1u) << "queued for the next logic step, not run while drawing";
    EXPECT_FALSE(pane.painted_shows("Add bus")) << "the choice closes the menu";
}

TEST(MixerWindow, DraggedTracksAreNamedUntilEveryButtonIsLetGo) {
    MixerPane pane({ "Alpha", "Bravo", "Charlie" });
    EXPECT_EQ(track_drag_label(pane.doc->project(), pane.ids), "Alpha and 2 more");
    EXPECT_EQ(track_drag_label(pane.doc->project(), { pane.ids[1] }), "Bravo");
    EXPECT_EQ(track_drag_label(pane.doc->project(), { 9999 }), "");

    pane.doc->history.change_without_step([&](Project& p) { p.remove_track(pane.ids[0]); });
    pane.view.dragged_tracks = pane.ids;
    pane.h.move_to(k_background);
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

} // namespace
} // namespace orvella::ui
