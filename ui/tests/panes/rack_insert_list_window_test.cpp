// The Rack's row in a real window on a private X server (Mesa), scripted
// through the window layer: a branch lane's texts and fader, the wires'
// pixels as branches are soloed and the container bypassed, and a module
// dragged onto a gap.

#include "orvella/ui/panes/pane_ui.hpp"

#include "support/body_window.hpp"
#include "support/document_fixture.hpp"
#include "support/rack_zones.hpp"
#include "support/test_pictures.hpp"
#include "support/test_window.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/window/window_loop.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <array>
#include <cstdlib>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using editors::Rect;
using editors::Vec2;

// Draws rack_chain for one document in a real window. A test calls open once, then scripts input_
// and reads the document, the picture or the zones. input_ is built on pointers to session_ and
// frames_, so both must outlast its use.
class RackListWindow : public test::PrivateServerTest {
protected:
    // body must be set before the first frame: calling an empty std::function throws.
    struct Frames final : editors::FrameworkApp {
        std::function<void(editors::Ui&)> body;
        test::PictureRequest shot;
        void ui(editors::Ui& ui, editors::NativeWindow& window) override {
            shot.frame(ui, window);
            test::begin_host_window();
            body(ui);
            ImGui::End();
        }
    };

    void open(Project p) {
        editors::set_theme(editors::dark_palette());
        session_ = test::open_test_window({ 1100, 260 });
        ASSERT_NE(session_, nullptr);
        editors::Ui& ui = session_->ui();
        editors::install_fonts(ui);
        editors::text_styles(ui.dark_style());
        ui.set_visuals(editors::apply_visuals(editors::dark_palette()));
        // The document has to exist before a frame is drawn, because body dereferences doc_; the
        // first frames come from input_.frame(3) at the end.
        doc_.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig_.env()));
        doc_->poll();
        frames_.body = [this](editors::Ui& u) { rack_chain(view_, u, *doc_, owner_, 1100.0f); };
        input_ = test::WindowInput{ session_.get(), &frames_ };
        input_.frame(3);
    }
    void TearDown() override {
        // Members are destroyed in reverse order, which would leave session_, declared first,
        // until last. Resetting it here ends the window while the document, the view and the frame
        // body still exist.
        session_.reset();
    }
    const editors::RgbaPicture& picture() {
        return frames_.shot.take([&] { input_.frame(3); });
    }
    // The tests pass 1 for the branch lanes and 0 for the gaps between modules.
    std::vector<RackDropZone> zones(std::uint64_t kind) const { return test::rack_zones(view_, kind); }
    std::vector<std::string> labels() const { return test::undo_labels(*doc_); }

    std::unique_ptr<editors::WindowSession> session_;
    Frames frames_;
    test::Rig rig_;
    std::optional<Document> doc_;
    PaneState view_;
    ChainOwner owner_;
    test::WindowInput input_;
};

// Builds one track with an optional eq in front of a three-branch container. The arguments of open
// are evaluated before it runs, so owner_ is already set when body first reads it. The container
// sits at index 0 without the eq and at index 1 with it.
Project with_container(ChainOwner& owner, std::uint64_t& container, bool with_module) {
    Project p = Project::create("Rack", 48000);
    owner = ChainOwner::track(p.add_track("Drums"));
    if (with_module)
        p.add_insert(owner, "eq", {});
    Insert par{ .id = p.alloc_id(), .effect = "parallel" };
    par.branches = { Branch{ .name = "Dry", .inserts = {} }, Branch{ .name = "Wet", .inserts = {} },
                     Branch{ .name = "Far", .inserts = {} } };
    container = par.id;
    track_make_mut(p.tracks[0]).inserts.push_back(par);
    return p;
}

std::array<int, 3> pixel(const editors::RgbaPicture& pic, float x, float y) {
    // Rows follow each other at four bytes a pixel, and coordinates lose their fraction: (10.7,
    // 2.3) in a picture 1100 wide gives (2 × 1100 + 10) × 4 = 8840. The point must lie inside the
    // picture.
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.width) + static_cast<std::size_t>(x)) * 4;
    return { pic.pixels[at], pic.pixels[at + 1], pic.pixels[at + 2] };
}

// Whether the straight part of a branch's wire, which starts 4 points left
// of its lane, shows in the audible colour there.
bool lit_wire(const editors::RgbaPicture& pic, const Rect& lane) {
    // Two points left of the lane is the middle of the straight part. Three rows are tried because
    // the line may land a pixel above or below the lane's centre.
    const float x = lane.min.x - 2.0f;
    const float y = lane.center().y;
    for (float dy = -1.0f; dy <= 1.0f; ++dy) {
        const auto p = pixel(pic, x, y + dy);
        if (std::abs(p[0] - 140) <= 12 && std::abs(p[1] - 150) <= 12 && std::abs(p[2] - 164) <= 12)
            return true;
    }
    return false;
}

TEST_F(RackListWindow, ALaneShowsItsBranchAndItsFaderFollowsTheHand) {
    std::uint64_t container = 0;
    open(with_container(owner_, container, false));
    for (const char* text : { "Dry", "Wet", "dry signal", "0.0", "Parallel chain" })
        EXPECT_TRUE(input_.shows(text)) << text;
    const Rect lane = zones(1)[1].rect;
    const float cy = lane.center().y;
    // The drag runs from 68 points inside the lane's right edge to 4 points beyond it, and its six
    // moves must end up as one undo step.
    input_.move({ lane.max.x - 68.0f, cy });
    input_.button(true);
    for (int i = 1; i <= 6; ++i)
        input_.move({ lane.max.x - 68.0f + 12.0f * static_cast<float>(i), cy });
    input_.button(false);
    input_.frame(2);
    // 0 dB sits at 0.78 of the travel: 72 points more reach the top.
    EXPECT_FLOAT_EQ(doc_->project().inserts(owner_)[0].branches[1].gain_db, 12.0f);
    EXPECT_EQ(labels(), std::vector<std::string>{ "Branch level" });
    input_.move({ lane.max.x - 36.0f, cy });
    input_.wheel(-1.0f);
    EXPECT_FLOAT_EQ(doc_->project().inserts(owner_)[0].branches[1].gain_db, 11.5f);
    EXPECT_EQ(labels(), (std::vector<std::string>{ "Branch level", "Branch level" })) << "the drag's end closed it";
}

TEST_F(RackListWindow, WiresDimForTheBranchesNotHeard) {
    std::uint64_t container = 0;
    open(with_container(owner_, container, false));
    const auto lanes = zones(1);
    ASSERT_EQ(lanes.size(), 3u);
    // The picture draws new frames first, so a change made just before the call is in the pixels,
    // and the zones are read after those frames.
    const auto lit = [&] {
        const editors::RgbaPicture& pic = picture();
        std::vector<bool> out;
        for (const RackDropZone& z : zones(1))
            out.push_back(lit_wire(pic, z.rect));
        return out;
    };
    EXPECT_EQ(lit(), (std::vector<bool>{ true, true, true }));
    doc_->history.change_without_step([&](Project& p) { p.insert_mut(owner_, container)->branches[1].solo = true; });
    EXPECT_EQ(lit(), (std::vector<bool>{ false, true, false }));
    // Wet's solo is still on here, so three dim wires show that bypass wins over solo.
    doc_->history.change_without_step([&](Project& p) { p.insert_mut(owner_, container)->bypass = true; });
    EXPECT_EQ(lit(), (std::vector<bool>{ false, false, false }));
}

TEST_F(RackListWindow, AModuleDraggedOntoAGapMovesOnce) {
    std::uint64_t container = 0;
    open(with_container(owner_, container, true));
    const auto gaps = zones(0);
    ASSERT_EQ(gaps.size(), 4u);
    const std::uint64_t eq = doc_->project().inserts(owner_)[0].id;
    // The press lands on the eq, just right of the first gap. The last move ends at the centre of
    // gaps[2], 100 points higher; the gaps are those read before the drag began.
    input_.move({ gaps[0].rect.max.x + 30.0f, gaps[0].rect.max.y - 4.0f });
    input_.button(true);
    for (int i = 1; i <= 6; ++i)
        input_.move({ gaps[0].rect.max.x + 30.0f + (gaps[2].rect.center().x - gaps[0].rect.max.x - 30.0f) * i / 6.0f,
                      gaps[0].rect.max.y - 4.0f - 100.0f * i / 6.0f });
    input_.button(false);
    input_.frame(2);
    EXPECT_EQ(labels(), std::vector<std::string>{ "Move insert" });
    const auto& chain = doc_->project().inserts(owner_);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].id, container);
    EXPECT_EQ(chain[1].id, eq);
}

} // namespace
} // namespace orvella::ui
