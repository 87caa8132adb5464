// The Rack pane's channel strip unit in a real window on a private X
// server, driven by pointer events: the tiles of a chain without a strip,
// a power click that adds the strip (behind a synthesizer on an instrument
// track), reordering by dragging a tile's grip, the "Auto" switch, and the
// status stripe read back as pixels.

#include "orvella/ui/panes/pane_ui.hpp"

#include "mixer/rack/channel_strip_unit.hpp"
#include "mixer/strip_operations.hpp"
#include "support/document_fixture.hpp"
#include "support/session_input.hpp"
#include "support/test_pictures.hpp"
#include "support/test_window.hpp"

#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using editors::Rect;
using editors::Shape;
using editors::Vec2;

constexpr Vec2 k_size{ 1260, 400 };

// Draws the Rack pane alone, filling the window. It holds only a reference to the views, so the
// PaneViews must outlive it; Window sees to that by declaring views before frames.
class RackFrames final : public editors::FrameworkApp {
public:
    explicit RackFrames(PaneViews& views) : views_(views) {}
    test::PictureRequest shot;

    void ui(editors::Ui& ui, editors::NativeWindow& window) override {
        // Called at the start of each frame, so that a picture asked for through shot can be
        // served by whichever frame comes next.
        shot.frame(ui, window);
        test::begin_host_window();
        // The pane starts at the window's origin with the window's own size, so rectangles from a
        // recording can be used directly as pointer positions and as places in the picture.
        pane_ui(views_, ui, Pane::Rack, { 0, 0, k_size.x, k_size.y });
        ImGui::End();
    }

private:
    PaneViews& views_;
};

// The fixture for all tests here. Member order matters: views refers to the four members above it,
// and members are destroyed in reverse, so the server and the document outlive the window. Because
// of those references and the raw pointers in input, a Window has to stay where it was built.
struct Window {
    editors::testing::XServer server{};
    test::Rig rig{};
    std::shared_ptr<Document> document{};
    TabView view{};
    TimelineSettings settings{};
    FloatingNoteEditor editor{};
    PaneState rack{};
    PaneViews views{ view, settings, editor, rack };
    std::unique_ptr<editors::WindowSession> session{};
    std::optional<RackFrames> frames{};
    test::WindowInput input{};
    std::uint64_t keys = 0, synth = 0;

    Window() {
        // Both early returns leave session null, which ready() reports. Without a server the
        // document is null too, so a test must check ready() before touching anything else.
        if (!server.running())
            return;
        Project p = Project::create("Rack", 48000);
        keys = p.add_track("Keys");
        synth = p.add_track("Synth");
        p.add_insert(ChainOwner::track(synth), "synth", {});
        // The delay behind the synthesizer gives the chain a tail, so a strip placed directly
        // after the synthesizer can be told from one appended at the end. Keys keeps an empty
        // chain.
        p.add_insert(ChainOwner::track(synth), "delay", {});
        document = std::make_shared<Document>(
            Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        view.timeline = TimelineView::create(document);
        // The pane shows the chain of the selected track, so clicks go to Keys until a test
        // selects another.
        document->selected_tracks = { keys };
        session = test::open_test_window(k_size);
        if (!session)
            return;
        frames.emplace(views);
        // Set only now because it keeps the addresses of the session and the frames, which must
        // both exist first.
        input = { session.get(), &*frames, {} };
        input.frame(3);
    }
    ~Window() {
        frames.reset();
        session.reset();
    }
    bool ready() const { return session != nullptr; }
    editors::PaintRecording record() { return test::record_frame(*session, *frames); }
    // Runs three frames before reading back, so a change made to the document just before the call
    // is already painted.
    const editors::RgbaPicture& picture() {
        return frames->shot.take([&] { input.frame(3); });
    }
    // The first "channel" insert of the track, or null when it has none. The pointer leads into
    // the document's project, so look it up again after an edit instead of keeping it.
    const Insert* strip(std::uint64_t track) {
        const auto& chain = document->project().inserts(ChainOwner::track(track));
        const auto it = std::find_if(chain.begin(), chain.end(),
                                     [](const Insert& i) { return i.effect == "channel"; });
        return it != chain.end() ? &*it : nullptr;
    }
    // Starts at 0, since the tracks and inserts were put into the project before the document took
    // it over.
    std::size_t steps() const { return document->history.undo_stack.size(); }
    // Needs at least one recorded step: back() on an empty stack is undefined.
    std::string last_step() const { return document->history.undo_stack.back().label; }
};

// Matches the whole text, case included, and returns the first hit in recording order, so a label
// drawn twice gives the earlier one.
std::optional<Rect> text_rect(const editors::PaintRecording& shapes, std::string_view text) {
    for (const Shape& s : shapes)
        if (s.kind == Shape::Kind::Text && s.text == text)
            return s.rect;
    return std::nullopt;
}

// A tile's header, found from its name: the power button 3 points left of
// it, the grip 3 points left of that.
Vec2 power_of(Rect name) {
    // The 9 is half the button's width of 18. For a name starting at x = 100 the button spans 79
    // to 97 and the click lands on 88.
    return { name.min.x - 3.0f - 9.0f, name.center().y };
}
Vec2 grip_of(Rect name) {
    // Back over the gap, the whole button and the second gap, then 4 points into the grip: a name
    // at x = 100 gives 72.
    return { name.min.x - 3.0f - 18.0f - 3.0f - 4.0f, name.center().y };
}

// The status stripe, as the recording places it.
std::optional<Rect> stripe_rect(const editors::PaintRecording& shapes) {
    // Recognised by shape alone: 3 points high and wider than 500.
    for (const Shape& s : shapes)
        if (s.kind == Shape::Kind::Rect && std::fabs(s.rect.height() - 3.0f) < 0.01f &&
            s.rect.width() > 500.0f)
            return s.rect;
    return std::nullopt;
}

std::array<int, 3> pixel(const editors::RgbaPicture& pic, Vec2 at) {
    // Rows follow one another at four bytes a pixel, and fractions are cut off: in a picture 1260
    // wide, (40.5, 10) gives (10 * 1260 + 40) * 4 = 50560. The point must lie inside the picture.
    const std::size_t i = (static_cast<std::size_t>(at.y) * static_cast<std::size_t>(pic.width) +
                           static_cast<std::size_t>(at.x)) *
                          4;
    return { pic.pixels[i], pic.pixels[i + 1], pic.pixels[i + 2] };
}

bool lit_blue(std::array<int, 3> c) {
    // Each channel may be off by 3, which leaves room for rounding in the drawing.
    return std::abs(c[0] - 86) <= 3 && std::abs(c[1] - 164) <= 3 && std::abs(c[2] - 244) <= 3;
}

// Moves in stages with the button held, so the pane sees a drag under way before the drop. From x
// = 200 to 212 the pointer passes 206, 206 and 212.
void drag(test::WindowInput& input, Vec2 from, Vec2 to) {
    input.move(from);
    input.button(true);
    input.move({ from.x + 6.0f, from.y });
    input.move({ (from.x + to.x) / 2.0f, to.y });
    input.move(to);
    input.button(false);
    input.frame(2);
}

TEST(ChannelStripUnitWindow, APowerClickAddsTheStripAndTheStripeLightsWhileItPlays) {
    Window w;
    if (!w.ready())
        GTEST_SKIP() << "no X server or window";
    const auto shapes = w.record();
    for (const char* text :
         { "Filters", "Gate", "Compressor", "EQ", "Drive", "Output", "Auto", "High pass", "Level" })
        EXPECT_TRUE(text_rect(shapes, text)) << text;
    const auto curve = std::find_if(shapes.begin(), shapes.end(), [](const Shape& s) {
        // The curve is told from other paths by its number of points.
        return s.kind == Shape::Kind::Path && s.points.size() == k_unit_curve_points;
    });
    ASSERT_NE(curve, shapes.end());
    // Without a strip nothing shapes the sound, so every point must lie at the height of the
    // first.
    EXPECT_TRUE(std::all_of(curve->points.begin(), curve->points.end(), [&](Vec2 v) {
        return std::fabs(v.y - curve->points.front().y) < 0.01f;
    }));
    const auto stripe = stripe_rect(shapes);
    ASSERT_TRUE(stripe);
    // The same point is read in all three states, so only the stripe's colour can change the
    // answer.
    const Vec2 probe{ stripe->min.x + 40.0f, stripe->center().y };
    EXPECT_FALSE(lit_blue(pixel(w.picture(), probe))) << "faint without a strip";

    const auto comp = text_rect(shapes, "Compressor");
    ASSERT_TRUE(comp);
    test::click_frames(*w.session, *w.frames, power_of(*comp));
    const Insert* strip = w.strip(w.keys);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->params.at("comp"), 1.0f);
    EXPECT_EQ(w.steps(), 1u);
    EXPECT_EQ(w.last_step(), "Channel strip module on");
    EXPECT_TRUE(lit_blue(pixel(w.picture(), probe))) << "lit while the strip plays";

    // Copied out before the edit, which may leave the strip pointer stale.
    const std::uint64_t id = strip->id;
    w.document->history.edit("Bypass insert", std::nullopt, [&](Project& p) {
        p.insert_mut(ChainOwner::track(w.keys), id)->bypass = true;
    });
    EXPECT_FALSE(lit_blue(pixel(w.picture(), probe))) << "faint while it is bypassed";
}

TEST(ChannelStripUnitWindow, OnAnInstrumentTrackTheStripLandsBehindTheSynthesizer) {
    Window w;
    if (!w.ready())
        GTEST_SKIP() << "no X server or window";
    w.document->selected_tracks = { w.synth };
    // Lets the pane draw the newly selected track before its tiles are located.
    w.input.frame(2);
    const auto gate = text_rect(w.record(), "Gate");
    ASSERT_TRUE(gate);
    test::click_frames(*w.session, *w.frames, power_of(*gate));
    const auto& chain = w.document->project().inserts(ChainOwner::track(w.synth));
    // An assertion, because the lines below index into the chain. Expected order: synth, channel,
    // delay.
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0].effect, "synth");
    EXPECT_EQ(chain[1].effect, "channel");
    EXPECT_EQ(chain[1].params.at("gate"), 1.0f);
}

TEST(ChannelStripUnitWindow, DraggingATileReordersAndAutoSwitchesInOneStepEach) {
    Window w;
    if (!w.ready())
        GTEST_SKIP() << "no X server or window";
    // Adds the strip without the pointer, which is itself an edit; the counts below are therefore
    // taken relative to before.
    set_channel_strip_switch(*w.document, ChainOwner::track(w.keys), "eq", true);
    w.input.frame(2);
    const std::size_t before = w.steps();

    // Dropped where it is: nothing recorded.
    auto shapes = w.record();
    const auto eq = text_rect(shapes, "EQ");
    const auto filters = text_rect(shapes, "Filters");
    ASSERT_TRUE(eq && filters);
    drag(w.input, grip_of(*eq), { grip_of(*eq).x + 12.0f, grip_of(*eq).y });
    EXPECT_EQ(w.steps(), before);
    EXPECT_FALSE(w.rack.module_drag);

    // Onto the left half of the first tile.
    drag(w.input, grip_of(*eq), { grip_of(*filters).x + 2.0f, grip_of(*filters).y });
    // The whole drag is one undo step, however many pointer moves it took.
    ASSERT_EQ(w.steps(), before + 1);
    EXPECT_EQ(w.last_step(), "Reorder the channel strip");
    EXPECT_EQ(w.strip(w.keys)->params.at("order"), 72.0f);
    EXPECT_FALSE(w.rack.module_drag);

    // The tiles have moved, so the rectangles from the first recording no longer hold.
    shapes = w.record();
    const auto eq_after = text_rect(shapes, "EQ");
    const auto filters_after = text_rect(shapes, "Filters");
    ASSERT_TRUE(eq_after && filters_after);
    EXPECT_LT(eq_after->min.x, filters_after->min.x);

    const auto automatic = text_rect(shapes, "Auto");
    ASSERT_TRUE(automatic);
    test::click_frames(*w.session, *w.frames, automatic->center());
    EXPECT_EQ(w.last_step(), "Channel strip module on");
    EXPECT_EQ(w.strip(w.keys)->params.at("auto_gain"), 1.0f);
    test::click_frames(*w.session, *w.frames, automatic->center());
    EXPECT_EQ(w.last_step(), "Channel strip module off");
    // Switching off stores 0 and keeps the entry, so at() still finds it.
    EXPECT_EQ(w.strip(w.keys)->params.at("auto_gain"), 0.0f);
    // One step each for the reorder, the switch on and the switch off; the drop in place added
    // none.
    EXPECT_EQ(w.steps(), before + 3);
}

TEST(ChannelStripUnitWindow, TheOpenButtonAddsTheStripAndSelectsIt) {
    Window w;
    if (!w.ready())
        GTEST_SKIP() << "no X server or window";
    const auto shapes = w.record();
    const auto stripe = stripe_rect(shapes);
    const auto title = text_rect(shapes, "CHANNEL STRIP");
    ASSERT_TRUE(stripe && title);
    // "↗" ends the row 10 points inside the plate.
    test::click_frames(*w.session, *w.frames, { stripe->max.x - 10.0f - 10.0f, title->center().y });
    const Insert* strip = w.strip(w.keys);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(w.steps(), 1u);
    EXPECT_EQ(w.last_step(), "Channel strip");
    const SelectedInsert wanted{ ChainOwner::track(w.keys), strip->id };
    // Other inserts may be selected as well; the strip only has to be among them.
    EXPECT_TRUE(std::any_of(w.rack.selected_inserts.begin(), w.rack.selected_inserts.end(),
                            [&](const SelectedInsert& s) { return s.same_as(wanted); }));
    // Once there, it is only selected again.
    test::click_frames(*w.session, *w.frames, { stripe->max.x - 10.0f - 10.0f, title->center().y });
    EXPECT_EQ(w.steps(), 1u);
}

} // namespace
} // namespace orvella::ui
