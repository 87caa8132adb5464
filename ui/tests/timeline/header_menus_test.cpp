// The menus of the track header column and the master track, in a real
// window on a private X server: the column's own menu and the master
// track's queue their actions, the automation button's popup switches the
// lanes under a track outside the undo history, and the question before a
// lane is deleted deletes the lane it was asked about.

#include "timeline/headers/header_menus.hpp"

#include "support/drawn_glyphs.hpp"
#include "support/header_column_window.hpp"

#include <orvella/editors/text/translation.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Vec2;

AutomationLane lane_with(AutomationTarget target, std::size_t points) {
    AutomationLane lane;
    lane.target = std::move(target);
    lane.visible = true;
    for (std::size_t i = 0; i < points; ++i)
        lane.points.push_back({ 1000 * i, 0.0f, CurveShape::Linear, 0.0f });
    return lane;
}

// "A" (1) with a pan lane of 3 points and a volume lane of 12, and "B" (2).
Project two_tracks() {
    Project p = Project::create("Headers", 48000);
    Track a;
    a.id = 1;
    a.name = "A";
    a.automation = { lane_with(AutomationTarget::pan(), 3), lane_with(AutomationTarget::gain(), 12) };
    Track b;
    b.id = 2;
    b.name = "B";
    p.tracks.emplace_back(std::move(a));
    p.tracks.emplace_back(std::move(b));
    p.next_id = 1000;
    return p;
}

class HeaderMenusWindow : public test::HeaderColumnWindow {
protected:
    void SetUp() override {
        HeaderColumnWindow::SetUp();
        if (IsSkipped())
            return;
        // The master track's header and the lane's delete button live in
        // the lane headers, and a scripted click reaches no button of the
        // column's rows in this window (they are hovered, never clicked):
        // those popups are opened here.
        open_column(two_tracks(), [this](editors::Ui& ui) {
            if (open_) {
                ImGui::OpenPopup(open_);
                open_ = nullptr;
            }
            if (ImGui::BeginPopup("master")) {
                master_header_menu(ui, view_->pending_actions);
                ImGui::EndPopup();
            }
            if (ImGui::BeginPopup("automation")) {
                track_automation_menu(ui, *view_, *doc_, 1);
                ImGui::EndPopup();
            }
            if (ImGui::BeginPopup("delete")) {
                delete_lane_confirmation(ui, *doc_, asked_);
                ImGui::EndPopup();
            }
        });
    }
    std::optional<Rect> painted_at(std::string_view text) {
        frames();
        const PaintRecording rec = record();
        const editors::Shape* s = test::painted_text(rec, text);
        return s != nullptr ? std::optional(s->rect) : std::nullopt;
    }
    bool shows(std::string_view text) { return painted_at(text).has_value(); }
    void click_text(std::string_view text) {
        const std::optional<Rect> at = painted_at(text);
        ASSERT_TRUE(at.has_value()) << text;
        click(at->center());
    }
    void open(const char* popup) {
        open_ = popup;
        frames(3);
    }
    void open_column_menu() { click({ 150, 400 }, editors::PointerButton::Secondary); }

    const char* open_ = nullptr;
    LaneDeletion asked_{};
};

TEST_F(HeaderMenusWindow, TheColumnAndTheMasterTrackQueueTheirActions) {
    frames();
    const std::vector<Action> adds{ Action::AddTrack,     Action::AddStereoTrack, Action::AddTracks,
                                    Action::AddInstrumentTrack, Action::AddDrumTrack, Action::AddBus,
                                    Action::AddVca };
    for (const Action action : adds) {
        open_column_menu();
        ASSERT_TRUE(shows("Show the master track")) << "offered while the master track is hidden";
        click_text(editors::tr(action_label(action)));
        EXPECT_FALSE(shows(editors::tr(action_label(Action::AddTrack)))) << "the menu closed";
    }
    EXPECT_EQ(view_->pending_actions, adds);

    view_->pending_actions.clear();
    open_column_menu();
    click_text("Show the master track");
    EXPECT_EQ(view_->pending_actions, std::vector<Action>{ Action::MasterTrack });

    view_->show_master_lanes = true;
    open_column_menu();
    ASSERT_TRUE(shows(editors::tr(action_label(Action::AddVca))));
    EXPECT_FALSE(shows("Show the master track")) << "not while the master track is shown";
    click({ 650, 480 });

    view_->pending_actions.clear();
    open("master");
    click_text("Hide the master track");
    EXPECT_EQ(view_->pending_actions, std::vector<Action>{ Action::MasterTrack });
    EXPECT_FALSE(shows("Hide the master track"));
}

TEST_F(HeaderMenusWindow, LanesUnderTheTrackChangeTheDocumentWithoutAStep) {
    frames();
    open("automation");
    ASSERT_TRUE(shows("Draw the automation of"));
    EXPECT_TRUE(shows("\xE2\x97\x8F Pan")) << "the curves with points are marked";
    const std::uint64_t count = doc_->history.change_count;
    const Vec2 box = test::text_point(ImGui::GetDrawData(), "Lanes under the track");
    click(box);
    EXPECT_TRUE(track(1).show_automation);
    EXPECT_EQ(doc_->history.change_count, count + 1);
    EXPECT_TRUE(doc_->history.undo_stack.empty());
    EXPECT_TRUE(doc_->history.unsaved());
    EXPECT_FALSE(shows("Draw the automation of")) << "the popup closed";
}

TEST_F(HeaderMenusWindow, DeletingALaneAsksAndRemovesTheLaneAskedAboutEvenAfterAnUndo) {
    frames();
    // The volume lane was moved to the front as a step of its own.
    doc_->history.edit("Move lane", std::nullopt, [](Project& p) {
        std::vector<AutomationLane>& lanes = track_make_mut(p.tracks[0]).automation;
        std::swap(lanes[0], lanes[1]);
    });
    asked_ = { 12, 1, 0, AutomationTarget::gain() };
    const std::string question = "Delete this automation and its 12 point(s)?";

    open("delete");
    ASSERT_TRUE(shows(question));
    click_text("Cancel");
    EXPECT_FALSE(shows(question));
    EXPECT_EQ(track(1).automation.size(), 2u);
    EXPECT_EQ(doc_->history.undo_stack.size(), 1u);

    open("delete");
    ASSERT_TRUE(shows(question));
    ASSERT_TRUE(doc_->history.undo().has_value()) << "the volume lane is second again";
    click_text("Delete");
    EXPECT_FALSE(shows(question));
    ASSERT_EQ(track(1).automation.size(), 1u);
    EXPECT_EQ(track(1).automation[0].target, AutomationTarget::pan()) << "the pan lane at the asked place stays";
    EXPECT_EQ(doc_->history.undo_stack.back().label, "Delete automation lane");

    ASSERT_TRUE(doc_->history.undo().has_value());
    ASSERT_EQ(track(1).automation.size(), 2u);
    EXPECT_EQ(track(1).automation[1].points.size(), 12u) << "undo brings it back";

    // Gone while the question stood open: nothing is recorded.
    asked_ = { 0, 1, 0, AutomationTarget::mute() };
    const std::size_t steps = doc_->history.undo_stack.size();
    open("delete");
    click_text("Delete");
    EXPECT_EQ(doc_->history.undo_stack.size(), steps);
    EXPECT_EQ(track(1).automation.size(), 2u);
}

} // namespace
} // namespace orvella::ui
