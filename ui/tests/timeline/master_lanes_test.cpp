/*
 * Draws the master track's automation block without a window, sends it pointer input at fixed
 * pixel positions, and checks the painted shapes, the document and the engine's listening
 * switches. Each test builds a project, hands it to a block that owns the document and view, and
 * lets frames run until the interface is idle. The expected positions follow from the row heights,
 * so a changed default height moves most click targets. Two kinds of change are kept apart
 * throughout: resizing a row counts as a change but adds no undo step, while hiding or adding a
 * lane adds one. The last tests use a real engine, and one also plays a file.
 */
#include "orvella/ui/timeline/headers/master_lanes.hpp"

#include "support/document_fixture.hpp"
#include "support/played_output.hpp"

#include "orvella/editors_testing/harness.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/automation_targets.hpp"

#include <orvella/engine/engine.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using editors::testing::Harness;

// The header column is 240 px wide from the left edge; the canvas runs on
// to 800, its times 400 samples a pixel from its left edge.
constexpr float k_header_right = 240.0f;
constexpr float k_canvas_right = 800.0f;

using editors::testing::text_shape;

// The members are built in the order they are declared, and that order is needed: the document is
// made from the rig's environment, and the view from the document.
struct Block {
    test::Rig rig;
    std::shared_ptr<Document> doc;
    TimelineView view;
    TimelineSettings settings;
    Harness harness{ { 820, 600 } };

    // With the real engine the document gets a working engine handle, which the tests of the
    // listening switches read and write. The layout tests do without it.
    explicit Block(Project project, bool real_engine = false)
        : doc(std::make_shared<Document>(make(std::move(project), rig, real_engine))), view(TimelineView::create(doc)) {
        doc->poll();
    }
    // Static because it runs while the block's members are still being initialised. It takes the
    // rig, already built by then, as an argument.
    static Document make(Project project, test::Rig& rig, bool real_engine) {
        DocumentEnv env = rig.env();
        if (real_engine)
            env.make_engine = [] { return make_engine_link(); };
        return Document::create(std::move(project), std::nullopt, AppFolders{}, false, env);
    }
    /** The block as the timeline lays it out: as high as its rows. */
    float height() const { return master_lanes_height(doc->project().master); }
    // Draws one frame from a copy of the project. An edit made by the interface during the frame
    // changes the document, while the lanes being drawn stay as they were; the new heights show
    // from the next frame on.
    void body(editors::Ui& ui) {
        const Project copy = doc->project();
        const float h = master_lanes_height(copy.master);
        SnapContext snap(settings, copy, 0, {}, 400.0);
        // Time zero sits at the header's right edge, so at 400 samples per pixel one second of
        // 48000 samples is 120 px of canvas.
        master_lanes_ui(view, ui, *doc, copy.master.automation, { { 0, 0 }, { k_header_right, h } },
                        { { k_header_right, 0 }, { k_canvas_right, h } }, { 0.0, 400.0, k_header_right }, snap);
    }
    PaintRecording record() {
        return harness.record([&](editors::Ui& ui) { body(ui); });
    }
    void run() { harness.frames_until_idle([&](editors::Ui& ui) { body(ui); }); }
    // Moves the pointer and lets a frame pass before anything is pressed, so that the element
    // under the pointer has already seen it hover.
    Harness& at(Vec2 pos) {
        harness.move_to(pos).next_frame();
        return harness;
    }
    void click(Vec2 pos, editors::PointerButton button = editors::PointerButton::Primary) {
        at(pos).click(pos, button);
        run();
    }
    // Lets time pass in steps of half a second, then goes back to 60 frames per second. Tests call
    // it between presses so that the second counts as a click of its own and not as part of a
    // double click.
    void pause() {
        harness.time_step(0.5f);
        run();
        harness.time_step(1.0f / 60.0f);
    }
    const Master& master() const { return doc->project().master; }
    // Counts undo steps only. The history's change count also rises for changes that cannot be
    // undone, so the tests compare both.
    std::size_t steps() const { return doc->history.undo_stack.size(); }
};

// The insert is there for its parameters: without one in the chain, there would be no parameter
// lane to test beside the volume.
Project master_project() {
    Project p = Project::create("Master", 48000);
    p.add_insert(ChainOwner::master(), "channel", {});
    return p;
}

/** A parameter of the master's chain that can get a lane. */
AutomationTarget master_param(const Project& p) {
    for (const AutomationTarget& t : master_automation_targets(nullptr, p.master))
        if (t.kind == AutomationTarget::Kind::Param)
            return t;
    // Reached when no target is a parameter. The failure is recorded but does not stop the test,
    // so a valid target still has to be returned.
    ADD_FAILURE() << "the master chain offers no parameter";
    return AutomationTarget::gain();
}

// The height is a factor and not pixels: it multiplies 105 px for the volume row and 84 px for
// other rows. Points are placed one second apart at 48 kHz, all with the value 0.5.
AutomationLane lane_of(AutomationTarget target, float height, bool visible = true, std::size_t points = 0) {
    AutomationLane l;
    l.target = std::move(target);
    l.height = height;
    l.visible = visible;
    for (std::size_t i = 0; i < points; ++i)
        l.points.push_back({ 48000 * i, 0.5f, CurveShape::Linear, 0.0f });
    return l;
}

TEST(MasterLanes, WithoutLanesOneVolumeRowWhoseEdgeStoresTheLane) {
    Block b(master_project());
    EXPECT_EQ(b.height(), 105.0f);
    const PaintRecording rec = b.record();
    for (const char* text : { "Master", "Volume", "M", "Mono", "+" })
        EXPECT_NE(text_shape(rec, text), nullptr) << text;
    const Shape* hint = text_shape(rec, "Click to draw this automation, or write it during playback");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->rect.min.x, k_header_right + 70);
    // Half of the 105 px row, so the hint is centred in its height.
    EXPECT_NEAR(hint->rect.center().y, 52.5f, 0.5f);
    EXPECT_EQ(text_shape(rec, "✕"), nullptr) << "no lane rows after the volume row";

    const std::uint64_t counter = b.doc->history.change_count;
    // The bottom edge is at 105 and is grabbed 2 px above it. The double click stores a volume
    // lane with the default factor of 1, although the project had none before.
    b.at({ 100, 103 }).double_click({ 100, 103 });
    b.run();
    ASSERT_EQ(b.master().automation.size(), 1u);
    EXPECT_EQ(b.master().automation[0].target, AutomationTarget::gain());
    EXPECT_EQ(b.master().automation[0].height, 1.0f);
    EXPECT_EQ(b.doc->history.change_count, counter + 1);
    EXPECT_EQ(b.steps(), 0u);
}

TEST(MasterLanes, TheVolumeRowComesFirstHiddenOrNotAndASecondGainLaneNever) {
    Project p = master_project();
    const AutomationTarget param = master_param(p);
    // The parameter lane comes first in the list and the volume lane is hidden, yet the volume row
    // has to be drawn on top. The second gain lane, though visible, must get no row.
    p.master.automation = { lane_of(param, 0.2f), lane_of(AutomationTarget::gain(), 1.0f, false),
                            lane_of(AutomationTarget::gain(), 2.0f) };
    Block b(std::move(p));
    // 105 px for the volume and 40 px for the parameter, whose 0.2 * 84 = 16.8 px are raised to
    // the minimum. A row for the second gain lane would make the block higher.
    EXPECT_EQ(b.height(), 105.0f + 40.0f) << "the strip holds the rows the block draws";
    const PaintRecording rec = b.record();
    std::vector<float> crosses;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text && s.text == "✕")
            crosses.push_back(s.rect.center().y);
    EXPECT_EQ(crosses, (std::vector<float>{ 105.0f + 12.0f })) << "the parameter's row, 40 px from 105";
    EXPECT_NE(text_shape(rec, "Master"), nullptr);

    struct Case {
        float factor;
        bool volume;
        float px;
    };
    // Rows are held between 40 and 320 px: 5 * 84 = 420 is cut to 320, and 0.2 * 105 = 21 is
    // raised to 40.
    for (const Case k : { Case{ 0.2f, false, 40 }, Case{ 5.0f, false, 320 }, Case{ 1.0f, false, 84 },
                          Case{ 1.0f, true, 105 }, Case{ 0.2f, true, 40 } }) {
        SCOPED_TRACE(k.factor);
        EXPECT_FLOAT_EQ(master_row_height(lane_of(param, k.factor), k.volume), k.px);
    }
}

TEST(MasterLanes, DraggingAnEdgeStoresItsFactorWithoutAStep) {
    Project p = master_project();
    const AutomationTarget param = master_param(p);
    p.master.automation = { lane_of(param, 0.2f) };
    Block b(std::move(p));
    b.run();
    // Dragging down by 10 px takes the volume row from 105 to 115 px, which is stored as 115 /
    // 105, about 1.095.
    b.at({ 100, 103 }).drag({ 100, 103 }, { 100, 113 }, 1);
    b.run();
    const AutomationLane* volume = find_entry_by_key(b.master().automation, AutomationTarget::gain());
    ASSERT_NE(volume, nullptr) << "the default volume lane is stored by its first resize";
    EXPECT_FLOAT_EQ(volume->height, 115.0f / 105.0f);
    // The new volume lane is added behind the parameter lane, which keeps its place and its stored
    // factor even though it is drawn higher than 0.2 asks for.
    EXPECT_EQ(b.master().automation[0].height, 0.2f);

    // The parameter row now runs from 115 to 155; dragged up it stays at 40 px.
    b.pause();
    // 3 px up would leave 37 px, so the row stays at 40. What is stored is the factor of the
    // height as drawn, 40 / 84 or about 0.476, in place of the earlier 0.2.
    b.at({ 100, 153 }).drag({ 100, 153 }, { 100, 150 }, 1);
    b.run();
    EXPECT_FLOAT_EQ(b.master().automation[0].height, 40.0f / 84.0f);
    EXPECT_EQ(b.steps(), 0u);
}

TEST(MasterLanes, HidingKeepsThePointsAndPlusOffersTheLaneAgain) {
    Project p = master_project();
    const AutomationTarget param = master_param(p);
    p.master.automation = { lane_of(param, 1.0f, true, 3) };
    Block b(std::move(p));
    b.run();
    const std::string name = master_target_info(*b.doc, param).name;
    ASSERT_NE(text_shape(b.record(), name), nullptr);

    // The parameter row starts at 105, below the volume row, and its cross is centred 12 px
    // further down.
    b.click({ k_header_right - 16, 105 + 12 });
    ASSERT_EQ(b.steps(), 1u);
    EXPECT_EQ(b.doc->history.undo_stack.back().label, "Hide automation lane");
    ASSERT_EQ(b.master().automation.size(), 1u);
    EXPECT_FALSE(b.master().automation[0].visible);
    EXPECT_EQ(b.master().automation[0].points.size(), 3u);
    EXPECT_EQ(b.height(), 105.0f);

    b.pause();
    // The plus button is in the volume row, which is there even when all other lanes are hidden.
    b.click({ k_header_right - 18, 14 });
    const PaintRecording offer = b.record();
    const Shape* row = text_shape(offer, name);
    ASSERT_NE(row, nullptr) << "the hidden lane is offered again";
    b.click(row->rect.center());
    // Choosing the offered lane shows the stored one again and does not make a new one; otherwise
    // its three points would be lost. Unlike a resize, this is a step that can be undone.
    EXPECT_TRUE(b.master().automation[0].visible);
    EXPECT_EQ(b.master().automation[0].points.size(), 3u) << "with the same points";
    EXPECT_EQ(b.doc->history.undo_stack.back().label, "Add automation lane");
}

TEST(MasterLanes, ARightClickOnTheColumnOffersToHideTheMasterTrack) {
    Block b(master_project());
    b.run();
    b.click({ 30, 14 }, editors::PointerButton::Secondary); // on the title
    const PaintRecording rec = b.record();
    const Shape* hide = text_shape(rec, "Hide the master track");
    ASSERT_NE(hide, nullptr);
    b.click(hide->rect.center());
    // The menu only queues the action in the view. Nothing in this block carries it out, so it is
    // still waiting here.
    EXPECT_EQ(b.view.pending_actions, (std::vector<Action>{ Action::MasterTrack }));
}

TEST(MasterLanes, TheListeningSwitchesSetTheControlRoomAndNeverTheProject) {
    Block b(master_project(), true);
    b.run();
    engine::Engine& e = *b.doc->engine->handle();
    // Dim has no button in this test. It is switched on beforehand to show that a click on mute
    // does not reset it.
    e.control_room.dim->store(true);
    const Project before = b.doc->project();
    const std::uint64_t counter = b.doc->history.change_count;
    const Vec2 mute{ k_header_right - 92, 14 };
    const Vec2 mono{ k_header_right - 55, 14 };

    b.click(mute);
    EXPECT_TRUE(e.control_room.mute->load());
    EXPECT_FALSE(e.control_room.mono->load());
    EXPECT_TRUE(e.control_room.dim->load()) << "dim is written back as it was read";
    b.pause();
    b.click(mono);
    EXPECT_TRUE(e.control_room.mono->load());
    EXPECT_TRUE(e.control_room.mute->load());
    const Rgba mute_on = Rgba::rgb(232, 140, 50);
    const PaintRecording rec = b.record();
    // The lit state is found by colour and place: a rectangle filled with the orange of an active
    // mute that covers the clicked point.
    EXPECT_TRUE(std::any_of(rec.begin(), rec.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.fill == mute_on && s.rect.contains(mute);
    })) << "M is lit";
    EXPECT_EQ(b.doc->project(), before);
    EXPECT_EQ(b.doc->history.change_count, counter);
    EXPECT_EQ(b.steps(), 0u);

    b.pause();
    b.click(mute);
    EXPECT_FALSE(e.control_room.mute->load());
    EXPECT_TRUE(e.control_room.mono->load());
}

// Made before the block, whose project plays the file written into it.
struct PlayedFolder {
    orvella::testing::TempDir dir{};
};

// A project with a single clip of three seconds whose left channel is at 0.4 and right at 0.1. The
// unequal levels let a mono sum be told from the plain mix.
Project levels_project(const std::filesystem::path& folder) {
    Project p = master_project();
    const std::uint64_t track = p.add_track("Mix");
    const std::uint64_t source = p.alloc_id();
    p.sources[source] = Source{ FilePath(test::write_levels(folder / "mix.wav", 0.4f, 0.1f, 48000 * 3)), 2, 48000,
                                48000 * 3 };
    EXPECT_TRUE(p.add_audio_clip(track, source, 0));
    return p;
}

// Base classes are built from left to right, so the folder exists by the time the block's project
// writes its file there. The playback member comes after both bases, since it needs the block's
// rig and document; the media is loaded last.
struct PlayingBlock : PlayedFolder, Block {
    test::DummyPlayback playing{ rig, *doc };
    PlayingBlock() : Block(levels_project(dir.path()), true) { test::load_media(rig, *doc); }
};

TEST(MasterLanesPlaying, MuteSilencesAndMonoSumsTheDummyStreamButNeitherTheExportNorUndo) {
    PlayingBlock b;
    const std::vector<float> exported = b.playing.export_mix(b.dir.path() / "before.wav");
    ASSERT_FALSE(exported.empty());
    // Gives the undo further down a step to take back. Undoing the rename also returns the project
    // to the state of the first export, so the two exports can be compared.
    b.doc->history.edit("Rename", std::nullopt, [](Project& p) { p.tracks[0].make_mut().name = "Song"; });
    b.playing.play();
    ASSERT_TRUE(b.playing.stream);
    b.playing.wait(4800);
    b.run();
    engine::Engine& e = *b.doc->engine->handle();
    const Vec2 mute{ k_header_right - 92, 14 };
    const Vec2 mono{ k_header_right - 55, 14 };

    test::expect_levels(b.playing.after([] {}), 0.4f, 0.1f, "the mix as it plays");
    test::expect_levels(b.playing.after([&] { b.click(mute); }), 0.0f, 0.0f, "M");
    test::expect_levels(b.playing.after([&] { b.pause(); b.click(mute); }), 0.4f, 0.1f, "M again");
    // (0.4 + 0.1) / 2 = 0.25 on each side. Mute was switched off again just before, so only mono
    // acts here.
    test::expect_levels(b.playing.after([&] { b.pause(); b.click(mono); }), 0.25f, 0.25f, "Mono: (L + R) / 2 on both");
    b.pause();
    // Both switches are on for the rest of the test. An export that went through them would now be
    // silent, and an undo that touched them would be noticed.
    b.click(mute);
    ASSERT_TRUE(e.control_room.mute->load());
    ASSERT_TRUE(e.control_room.mono->load());

    ASSERT_TRUE(b.doc->history.undo().has_value());
    EXPECT_TRUE(e.control_room.mute->load()) << "undo leaves the switches";
    EXPECT_TRUE(e.control_room.mono->load());
    EXPECT_EQ(b.playing.stream->status().alloc_violations.load(), 0u);
    // Compared sample for sample with the export made before playback started.
    EXPECT_EQ(b.playing.export_mix(b.dir.path() / "after.wav"), exported) << "the export is not what is heard";
}

} // namespace
} // namespace orvella::ui
