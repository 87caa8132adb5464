// The master strip and its monitor section on a real document with the
// real engine behind it: the read-outs' texts and colours, the layouts'
// sections and counters, the head's alignment with the track strips, the
// plate's selection and side menu, the fader's undo steps and wheel, and
// the monitor switches that change what is heard and never the project.

#include "mixer/channel_strip.hpp"
#include "mixer/master_strip.hpp"
#include "mixer/monitor_section.hpp"
#include "transport/transport_context.hpp"

#include "orvella/engine/engine.hpp"
#include "orvella/engine/engine_processor.hpp"
#include "orvella/io/dummy_backend.hpp"
#include "orvella/media/decode_file.hpp"
#include "orvella/ui/document/export_job.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_frames.hpp"
#include "support/painted_text.hpp"
#include "support/played_output.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using editors::testing::Harness;

// Screen x of the master strip. body() places the strip here and the fader tests work out their
// pointer position from it, so both follow when it changes.
constexpr float k_left = 4.0f;

// Draws the strips over a document of its own. The order of the members matters: doc is built by
// make(), which already uses the rig and writes the track id.
struct MasterFixture : test::DrawnFrames {
    test::Rig rig;
    // Must stay above doc. make() stores the id here while doc is being initialised, and a later
    // position would let this initialiser set it back to 0.
    std::uint64_t track = 0;
    Document doc;
    PaneState view = mixer_windows(nullptr);
    // Read by body() on each frame, so a test can turn the track strip on after construction.
    bool with_track = false;

    // With `real_engine` false the rig's engine plays as the test says;
    // `extra` adds to the project before the document opens it.
    explicit MasterFixture(bool real_engine = true, const std::function<void(Project&, std::uint64_t)>& extra = {})
        : DrawnFrames({ 500, 800 }), doc(make(rig, *this, real_engine, extra)) {
        doc.poll();
    }
    // Runs while the fixture is still under construction, so through `m` it may touch only members
    // declared before doc.
    static Document make(test::Rig& rig, MasterFixture& m, bool real_engine,
                         const std::function<void(Project&, std::uint64_t)>& extra) {
        Project p = Project::create("Master", 48000);
        m.track = p.add_track("Lead");
        // This insert sits at index 0 of the master chain in each test. Inserts added later start
        // at index 1, which the layout test relies on when it erases one.
        p.add_insert(ChainOwner::master(), "channel", {});
        // The default argument is an empty function, which tests false here; calling it would
        // throw.
        if (extra)
            extra(p, m.track);
        DocumentEnv env = rig.env();
        // Replaces only the engine factory of the rig's environment. With the real engine in
        // place, setting rig.engine by hand is not how a test steers playback; it reads engine()
        // instead.
        if (real_engine)
            env.make_engine = [] { return make_engine_link(); };
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, env);
    }
    engine::Engine& engine() { return *doc.engine->handle(); }
    // Changes the project without adding an undo step, so a test can prepare its state and still
    // count only the steps made through the strip.
    void set(const std::function<void(Project&)>& change) { doc.history.change_without_step(change); }

    // One frame of the mixer: the master, and a track strip beside it.
    Harness::Body body() {
        // The lambda holds the fixture's address, so it must not outlive the fixture. It reads the
        // view afresh on each frame, which lets one test change the layout between draws.
        return [this](editors::Ui& ui) {
            // Each frame starts by handing its predecessor's measurements on and clearing the
            // current ones. A strip can therefore align only to heights from the frame before, and
            // a layout change needs a second frame to settle.
            view.measured_top_previous = std::exchange(view.measured_top, 0.0f);
            view.measured_bottom_previous = std::exchange(view.measured_bottom, 0.0f);
            view.measured_extra_previous = std::exchange(view.measured_extra, 0.0f);
            // Both strips read this copy, so a change one of them makes to the document during the
            // frame does not alter what the other draws.
            const Project copy = doc.project();
            ImGui::SetCursorScreenPos({ k_left, 4.0f });
            master_strip(ui, MasterStripContext{ .project = copy, .document = doc, .view = view });
            if (with_track) {
                // Keeps the track strip to the right of x 150, the limit readout_y() uses to tell
                // the master's read-out from the track's.
                ImGui::SetCursorScreenPos({ 160.0f, 4.0f });
                mixer_track_strip(ui, StripContext{ .track = *copy.track(track),
                                                    .project = copy,
                                                    .document = doc,
                                                    .view = view,
                                                    .inserts_height = view.strip_layout.inserts_height });
            }
        };
    }
    // Draws one frame before the recorded one, so that the recording already uses measurements
    // taken with the current state.
    PaintRecording record() {
        draw(body());
        return h.record(body());
    }
    // Finds the text in the last drawn frame, which suits rows of an open menu. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    void click_text(std::string_view text, editors::PointerButton button = editors::PointerButton::Primary) {
        draw(body());
        ASSERT_TRUE(shows(text)) << text;
        const Vec2 at = test::text_point(last, text);
        h.move_to(at);
        // A frame with the pointer already in place lets the widget see the hover before the
        // press, and the frame after the click lets its effect show.
        draw(body());
        h.click(at, button);
        draw(body());
    }
    // Clicks the middle of the painted text `text` (exactly that text).
    void click_painted(std::string_view text, editors::PointerButton button = editors::PointerButton::Primary) {
        // The recording has to stay alive while `s` is used, since the shape found points into it.
        const PaintRecording rec = record();
        const Shape* s = test::painted_text(rec, text);
        ASSERT_NE(s, nullptr) << text;
        const Vec2 at = s->rect.center();
        h.move_to(at);
        draw(body());
        h.click(at, button);
        draw(body());
    }
    // Gives -1 for text that is not painted. Two missing texts would differ by 0, so a caller that
    // subtracts positions should first check that they are there.
    float text_y(const PaintRecording& rec, std::string_view text) {
        const Shape* s = test::painted_text(rec, text);
        return s != nullptr ? s->rect.center().y : -1.0f;
    }
    // The master's gain read-out (the first "+0.0"-like text left of the
    // track strip whose box is 64 wide sits under the gain row).
    float readout_y(const PaintRecording& rec, std::string_view text) {
        // Takes the first match in paint order and compares the whole text, so a caller must pass
        // the gain exactly as it is shown, sign included.
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Text && s.text == text && s.rect.max.x < 150.0f)
                return s.rect.center().y;
        return -1.0f;
    }
};

TEST(MasterStripText, TheGainReadsMinusInfinityAtTheBottomAndAlwaysASign) {
    // -60 and anything below it read as the bottom, but -59.96 is still a real level and rounds to
    // "-60.0". Zero takes a plus sign.
    const std::pair<float, std::string_view> cases[] = {
        { -60.0f, "-\xE2\x88\x9E" }, { -75.0f, "-\xE2\x88\x9E" }, { -59.96f, "-60.0" }, { 0.0f, "+0.0" },
        { -3.5f, "-3.5" },           { 6.0f, "+6.0" },
    };
    for (const auto& [db, text] : cases)
        EXPECT_EQ(master_gain_text(db), text) << db;
}

TEST(MonitorSectionReadouts, TextsRoomAndColours) {
    // No loudness blocks and a peak of 0 mean that nothing has been measured, so dashes stand in
    // for numbers.
    const MonitorReadouts none = monitor_readouts({}, 0.0f);
    EXPECT_EQ(none.loudness, "--");
    EXPECT_EQ(none.peak, "--");
    EXPECT_FALSE(none.peak_hot);

    // The peak is passed as a linear amplitude: -1 dB is 10^(-1/20), about 0.891, and -0.9 dB is
    // about 0.902. Only a peak above -1 dB turns hot.
    const MonitorReadouts at_limit = monitor_readouts({}, static_cast<float>(std::pow(10.0, -1.0 / 20.0)));
    EXPECT_EQ(at_limit.peak, "-1.0");
    EXPECT_FALSE(at_limit.peak_hot) << "exactly -1 dB is the normal colour";
    const MonitorReadouts hot = monitor_readouts({}, static_cast<float>(std::pow(10.0, -0.9 / 20.0)));
    EXPECT_EQ(hot.peak, "-0.9");
    EXPECT_TRUE(hot.peak_hot);

    // Mean squares of 0.01 (-20 dBFS) for ten seconds read as their loudness.
    const std::vector<double> blocks(100, 0.01);
    // A linear peak of 0.1 is 20 * log10(0.1) = -20 dB. The loudness is only checked to be a
    // number here, not which one.
    const MonitorReadouts measured = monitor_readouts(blocks, 0.1f);
    EXPECT_NE(measured.loudness, "--");
    EXPECT_EQ(measured.peak, "-20.0");

    // The limits belong to the larger count: 47.9 still gives none while 48 gives one, and 80
    // gives two. More room adds no third, and negative room gives none.
    const std::pair<float, int> rooms[] = { { 14.0f, 0 }, { 47.9f, 0 }, { 48.0f, 1 }, { 79.9f, 1 },
                                            { 80.0f, 2 }, { 500.0f, 2 }, { -30.0f, 0 } };
    for (const auto& [room, count] : rooms)
        EXPECT_EQ(monitor_readout_count(room), count) << room;

    // With no theme override passed in, the flag alone picks the set: true gives the dark colours,
    // false the light ones.
    const MonitorColours dark = monitor_colours(std::nullopt, true);
    EXPECT_EQ(dark.reference, Rgba::rgb(82, 160, 255));
    EXPECT_EQ(dark.value, Rgba::rgb(222, 226, 233));
    EXPECT_EQ(dark.caption, Rgba::rgb(134, 142, 156));
    const MonitorColours light = monitor_colours(std::nullopt, false);
    EXPECT_EQ(light.reference, Rgba::rgb(0, 98, 220));
    EXPECT_EQ(light.value, Rgba::rgb(8, 10, 14));
    EXPECT_EQ(light.caption, Rgba::rgb(52, 56, 64));
}

TEST(MasterStripLayout, TheMonitorListKeepsItsHeightAndTheCompactCountersSkipTheChannelStrip) {
    MasterFixture m;
    // Hiding the sends leaves the monitor list at its base height, the reference for the checks
    // that follow.
    m.view.strip_layout.sends_shown = false;
    const PaintRecording empty = m.record();
    ASSERT_NE(test::painted_text(empty, "MONITOR (NOT EXPORTED)"), nullptr);
    // Measured from the heading down to the read-out, so that changes higher up in the strip do
    // not affect it.
    const float gap = m.readout_y(empty, "+0.0") - m.text_y(empty, "MONITOR (NOT EXPORTED)");

    m.set([](Project& p) {
        p.add_insert(ChainOwner::master(), "eq", {});
        // back() is the insert added on the line before. The flag moves it to the monitoring list,
        // which must not grow for it.
        p.master.inserts.back().monitor = true;
    });
    const PaintRecording one = m.record();
    EXPECT_FLOAT_EQ(m.readout_y(one, "+0.0") - m.text_y(one, "MONITOR (NOT EXPORTED)"), gap)
        << "the list is 24 px tall with or without monitoring inserts";

    m.view.strip_layout.sends_shown = true;
    // With the sends shown the list takes their height: 60 px instead of 24 puts the read-out 36
    // px lower.
    m.view.strip_layout.sends_height = 60.0f;
    const PaintRecording taller = m.record();
    EXPECT_FLOAT_EQ(m.readout_y(taller, "+0.0") - m.text_y(taller, "MONITOR (NOT EXPORTED)"), gap + 36.0f);

    m.view.compact = true;
    // Removes the monitoring insert again and leaves only the channel strip at index 0, which the
    // FX counter does not count.
    m.set([](Project& p) { p.master.inserts.erase(p.master.inserts.begin() + 1); });
    const PaintRecording compact = m.record();
    EXPECT_EQ(test::painted_text(compact, "INSERTS"), nullptr);
    EXPECT_NE(test::painted_text(compact, "FX"), nullptr) << "only the channel strip: FX 0 shows the bare label";
    EXPECT_EQ(test::painted_text(compact, "FX 1"), nullptr);
    m.set([](Project& p) {
        p.add_insert(ChainOwner::master(), "reverb", {});
        p.master.inserts.back().monitor = true;
    });
    EXPECT_NE(test::painted_text(m.record(), "Mon 1"), nullptr);
}

TEST(MasterStripLayout, FrenchLabelsKeepToTheirPillsAndTheMonitorColumn) {
    // The narrowest boxes of the strip hold the French words without
    // widening: the bypass pills share the strip's width, Reset its column.
    const auto box_of = [](const PaintRecording& rec, std::string_view label) {
        // Several rectangles can lie under one label, the strip's background among them. The
        // narrowest one that contains the label's centre is taken as its pill; a width of 0 means
        // none has been found yet.
        const Shape* text = test::painted_text(rec, label);
        EXPECT_NE(text, nullptr) << label;
        editors::Rect box{};
        for (const Shape& s : rec)
            if (text != nullptr && s.kind == Shape::Kind::Rect && s.rect.contains(text->rect.center()) &&
                (box.width() == 0.0f || s.rect.width() < box.width()))
                box = s.rect;
        return std::pair{ box, text != nullptr ? text->rect : editors::Rect{} };
    };
    MasterFixture m;
    // Tall enough for the read-outs, so that the Reset button is painted as well.
    m.view.fader_height = 240.0f;
    const PaintRecording english = m.record();
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    const PaintRecording french = m.record();
    // The language is shared by the whole process, so it is put back before the first check that
    // could leave the test early.
    editors::set_language(editors::InterfaceLanguage::English);
    for (const auto& [en, fr] : { std::pair{ "Bypass master", "Contourner" }, std::pair{ "Global bypass", "Tout contourner" },
                                  std::pair{ "Same loudness", "Même sonie" } }) {
        const auto [box, text] = box_of(french, fr);
        // The whole rectangles are compared, so a French label may neither widen its pill nor
        // shift it.
        EXPECT_EQ(box, box_of(english, en).first) << fr;
        EXPECT_LE(text.width(), box.width()) << fr;
    }
    const Shape* reset = test::painted_text(french, "Réinitialiser");
    const Shape* read = test::painted_text(french, "Read");
    ASSERT_NE(reset, nullptr);
    ASSERT_NE(read, nullptr);
    // The column is at least 44 wide, centred on the automation mode's button.
    EXPECT_LE(reset->rect.width(), 44.0f);
    EXPECT_NEAR(reset->rect.center().x, read->rect.center().x, 0.5f);
}

TEST(MasterStripLayout, AShorterHeadIsPaddedSoTheFadersStartOnOneLine) {
    MasterFixture m;
    m.view.compact = true;
    m.with_track = true;
    // Lets both heads be measured in earlier frames, because the shorter one is padded from the
    // previous frame's height.
    m.record();
    const PaintRecording rec = m.h.record(m.body());
    std::vector<float> zeros;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text && s.text == "+0.0")
            zeros.push_back(s.rect.center().y);
    // One read-out comes from the master and one from the track. Any other count would make the
    // comparison below meaningless.
    ASSERT_EQ(zeros.size(), 2u);
    EXPECT_FLOAT_EQ(zeros[0], zeros[1]) << "the compact master's gain row starts with the track's fader";

    // A head 40 px taller last frame (another strip's) moves the gain row.
    const float before = m.readout_y(rec, "+0.0");
    // body() moves this value to the previous frame's slot when the next frame starts. The frame
    // is recorded directly because record() would draw one first and use the extra height up
    // before the recording.
    m.view.measured_top += 40.0f;
    EXPECT_FLOAT_EQ(m.readout_y(m.h.record(m.body()), "+0.0"), before + 40.0f);
}

TEST(MasterStripPlate, AClickSelectsTheMasterAndTheMenuPutsItOnTheOtherSide) {
    MasterFixture m;
    // Starts with a track selected, so the click has to clear that selection as well as select the
    // master.
    m.doc.selected_tracks = { m.track };
    m.click_painted("Master");
    EXPECT_TRUE(m.doc.master_selected);
    EXPECT_TRUE(m.doc.selected_tracks.empty());

    // The row names the side the master would move to, yet both directions queue the same action,
    // which therefore works as a toggle. Nothing here applies it, so the side is set by hand.
    for (const bool left : { false, true }) {
        m.view.master_left = left;
        // Drops the action of the earlier pass, so the comparison sees only what this click
        // queued.
        m.view.pending_actions.clear();
        m.click_painted("Master", editors::PointerButton::Secondary);
        const std::string_view row = left ? "Master on the right" : "Master on the left";
        ASSERT_TRUE(m.shows(row)) << row;
        m.click_text(row);
        EXPECT_EQ(m.view.pending_actions, std::vector<Action>{ Action::MasterOnLeft }) << left;
    }
}

TEST(MasterStripFader, EachDragIsOneStepAndTheWheelWaitsForTheSelection) {
    MasterFixture m;
    m.view.compact = true;
    const PaintRecording rec = m.record();
    const float readout = m.readout_y(rec, "+0.0");
    // readout_y() gives -1 when the text is missing, and the pointer position worked out from it
    // would miss the fader.
    ASSERT_GT(readout, 0.0f);
    // The fader stands above the read-out, the gain row's height tall.
    const float bottom = readout - 9.0f - ImGui::GetStyle().ItemSpacing.y;
    // Half the fader's height above its lower end, which leaves travel in both directions for the
    // drags.
    const Vec2 middle{ k_left + 14.0f, bottom - m.view.fader_height / 2.0f };
    const std::size_t steps = m.doc.history.undo_stack.size();

    m.h.move_to(middle);
    m.draw(m.body());
    // The pointer moves several times before it is released, but the undo stack may grow by one
    // only.
    m.h.drag(middle, { middle.x, middle.y - 30.0f }, 6);
    m.draw(m.body());
    const float first = m.doc.project().master.gain_db;
    EXPECT_NE(first, 0.0f);
    ASSERT_EQ(m.doc.history.undo_stack.size(), steps + 1);
    EXPECT_EQ(m.doc.history.undo_stack.back().label, "Master gain");
    // Starts from the middle again and goes down, so the gain must end below the first drag's
    // result.
    m.h.drag(middle, { middle.x, middle.y + 40.0f }, 6);
    m.draw(m.body());
    EXPECT_LT(m.doc.project().master.gain_db, first);
    EXPECT_EQ(m.doc.history.undo_stack.size(), steps + 2) << "a second drag makes its own step";

    const float held = m.doc.project().master.gain_db;
    m.h.move_to(middle);
    m.draw(m.body());
    // The pointer already rests on the fader, so the missing selection is all that holds the wheel
    // back.
    m.h.wheel({ 0.0f, 1.0f }, editors::WheelUnit::Line);
    m.draw(m.body());
    EXPECT_EQ(m.doc.project().master.gain_db, held) << "the wheel waits until the master is selected";
    m.doc.master_selected = true;
    m.h.wheel({ 0.0f, 1.0f }, editors::WheelUnit::Line);
    m.draw(m.body());
    EXPECT_NE(m.doc.project().master.gain_db, held);
}

TEST(MasterStripFader, WhileTheMasterLaneIsWrittenNoGainStepIsMade) {
    for (const AutomationMode mode : { AutomationMode::Write, AutomationMode::Latch, AutomationMode::Touch }) {
        SCOPED_TRACE(static_cast<int>(mode));
        // Uses the rig's engine, because the test has to set the transport itself. A new fixture
        // for each mode starts with an empty lane and no steps.
        MasterFixture m(false);
        m.view.compact = true;
        m.set([&](Project& p) { p.master.automation_mode = mode; });
        m.rig.engine->transport = { true, 48000, 0 };
        // The document learns of the transport through poll(), so it has to run before the fader
        // is dragged.
        m.doc.poll();
        const PaintRecording rec = m.record();
        const float bottom = m.readout_y(rec, "+0.0") - 9.0f - ImGui::GetStyle().ItemSpacing.y;
        const Vec2 middle{ k_left + 14.0f, bottom - m.view.fader_height / 2.0f };
        m.h.move_to(middle);
        m.draw(m.body());
        m.h.drag(middle, { middle.x, middle.y - 30.0f }, 6);
        m.draw(m.body());
        // Moves the transport on from 48000 to 96000 after the drag and polls again, before the
        // lane is looked at.
        m.rig.engine->transport = { true, 96000, 0 };
        m.doc.poll();
        // Checks the labels rather than the number of steps, so a step that the lane writing makes
        // under another label does not fail the test.
        for (const auto& step : m.doc.history.undo_stack)
            EXPECT_NE(step.label, "Master gain");
        EXPECT_EQ(m.doc.project().master.gain_db, 0.0f) << "the stored gain stays; the lane takes the move";
        const AutomationLane* lane = find_entry_by_key(m.doc.project().master.automation, AutomationTarget::gain());
        // The pointer is null when the gain has no lane, so this has to stop the test before the
        // points are read.
        ASSERT_NE(lane, nullptr);
        EXPECT_FALSE(lane->points.empty());
    }
}

TEST(MonitorSection, TheSwitchesChangeWhatIsHeardAndNeverTheProject) {
    MasterFixture m;
    engine::Engine& e = m.engine();
    // A full copy to compare with later. The comparison has to come before set() adds a reference,
    // which does change the project.
    const Project before = m.doc.project();
    const std::size_t steps = m.doc.history.undo_stack.size();
    const bool unsaved = m.doc.history.unsaved();

    // Painted text is matched as a whole, so "M" cannot hit "Mono" or "Master".
    m.click_painted("M");
    EXPECT_TRUE(e.control_room.mute->load());
    m.click_painted("Dim");
    EXPECT_TRUE(e.control_room.dim->load());
    m.click_painted("Mono");
    EXPECT_TRUE(e.control_room.mono->load());
    EXPECT_TRUE(e.control_room.mute->load()) << "the other switches are kept";
    m.click_painted("Dim");
    EXPECT_FALSE(e.control_room.dim->load());

    // Without a reference REF asks for the reference window; the mix stays.
    m.click_painted("REF");
    EXPECT_TRUE(window_flag(m.h.ui(), k_reference_window_open));
    EXPECT_EQ(e.reference.on->load(), 0.0f);
    EXPECT_EQ(m.doc.project(), before);
    EXPECT_EQ(m.doc.history.undo_stack.size(), steps);
    EXPECT_EQ(m.doc.history.unsaved(), unsaved);

    // Closes the window again, so the later check proves that a plain click with a reference
    // present does not open it.
    set_window_flag(m.h.ui(), k_reference_window_open, false);
    // An empty reference entry is enough for REF to switch; no file has to be loaded for the flag
    // to change.
    m.set([](Project& p) { p.reference = ReferenceTrack{}; });
    m.click_painted("REF");
    EXPECT_EQ(e.reference.on->load(), 1.0f);
    m.click_painted("REF");
    EXPECT_EQ(e.reference.on->load(), 0.0f);
    EXPECT_FALSE(window_flag(m.h.ui(), k_reference_window_open));
    m.click_painted("REF", editors::PointerButton::Secondary);
    EXPECT_TRUE(window_flag(m.h.ui(), k_reference_window_open)) << "a right click opens its settings";
}

TEST(MonitorSection, ReadoutsShowWhileTallAndResetEmptiesTheMeasurement) {
    MasterFixture m;
    m.view.fader_height = 240.0f;
    engine::Engine& e = m.engine();
    PaintRecording rec = m.record();
    EXPECT_NE(test::painted_text(rec, "LUFS"), nullptr);
    EXPECT_NE(test::painted_text(rec, "PEAK"), nullptr);
    EXPECT_NE(test::painted_text(rec, "--"), nullptr) << "before any audio";

    // Writes the engine's measurements directly, so the read-outs can be checked without playing
    // audio. The peak of -0.5 dB lies above the -1 dB limit and must show in the hot colour.
    e.loudness.history.assign(100, 0.01);
    e.peak_hold = static_cast<float>(std::pow(10.0, -0.5 / 20.0));
    rec = m.record();
    const Shape* peak = test::painted_text(rec, "-0.5");
    // Points into `rec`, so the colour has to be read before `rec` is recorded again.
    ASSERT_NE(peak, nullptr);
    EXPECT_EQ(peak->fill, Rgba::rgb(220, 70, 60));

    m.click_painted("Reset");
    EXPECT_TRUE(e.loudness.history.empty());
    EXPECT_EQ(e.peak_hold, 0.0f);

    // The fader is still 240 px high here, so the flag alone must hide the read-outs and Reset.
    m.view.tall = false;
    rec = m.record();
    EXPECT_EQ(test::painted_text(rec, "LUFS"), nullptr) << "a mixer that is not tall shows no read-outs";
    EXPECT_EQ(test::painted_text(rec, "Reset"), nullptr);
}

using test::expect_levels;
using test::Levels;
using test::write_levels;

// Made before the fixture, which writes the played file into it.
struct PlayedFiles {
    // As a member of the first base it also outlives the document, which is destroyed before the
    // folder.
    testing::TempDir dir{};
};

// The bases are built from left to right, then the members: the folder, the document, and last the
// playback that uses it. Destruction runs the other way, so playback goes before the document
// does.
struct PlayingMaster : PlayedFiles, MasterFixture {
    test::DummyPlayback playing{ rig, doc };
    std::shared_ptr<test::PlayedOutput>& out = playing.out;
    std::unique_ptr<io::Stream>& stream = playing.stream;

    PlayingMaster()
        : MasterFixture(true, [this](Project& p, std::uint64_t track) {
              const std::uint64_t source = p.alloc_id();
              // Three seconds at 48 kHz with a constant 0.4 on the left and 0.1 on the right. The
              // unequal sides make a mono sum visible.
              p.sources[source] = Source{ FilePath(write_levels(dir / "mix.wav", 0.4f, 0.1f, 48000 * 3)), 2, 48000,
                                          48000 * 3 };
              EXPECT_TRUE(p.add_audio_clip(track, source, 0));
          }) {
        view.compact = true;
        // Has to wait until the base has built the document whose media it loads.
        loaded();
    }
    // Runs the loads the project asks for until none is left.
    void loaded() { test::load_media(rig, doc); }
    void play() { playing.play(); }
    std::size_t now() const { return playing.now(); }
    std::size_t wait(std::size_t frames) { return playing.wait(frames); }
    Levels after(const std::function<void()>& click, std::size_t* clicked_at = nullptr) {
        return playing.after(click, clicked_at);
    }
    std::vector<float> export_mix(const std::string& name) { return playing.export_mix(dir / name); }
};

TEST(MonitorSectionPlaying, TheSwitchesChangeTheDummyStreamsOutputAndNeitherTheProjectNorTheExport) {
    PlayingMaster m;
    const std::vector<float> exported = m.export_mix("before.wav");
    // Two empty exports would compare equal at the end and prove nothing.
    ASSERT_FALSE(exported.empty());
    m.play();
    ASSERT_TRUE(m.stream);
    m.wait(4800);
    engine::Engine& e = m.engine();
    const Project before = m.doc.project();
    const std::size_t steps = m.doc.history.undo_stack.size();
    const bool unsaved = m.doc.history.unsaved();

    // An empty action gives the untouched level, the baseline that each switch has to return to.
    expect_levels(m.after([] {}), 0.4f, 0.1f, "the mix as it plays");
    expect_levels(m.after([&] { m.click_painted("M"); }), 0.0f, 0.0f, "M");
    ASSERT_TRUE(e.control_room.mute->load());
    expect_levels(m.after([&] { m.click_painted("M"); }), 0.4f, 0.1f, "M again");

    std::size_t dimmed_at = 0;
    // -20 dB is a factor of 0.1, so 0.4 and 0.1 become 0.04 and 0.01. The click's position is kept
    // for the ramp check.
    expect_levels(m.after([&] { m.click_painted("Dim"); }, &dimmed_at), 0.04f, 0.01f, "Dim: -20 dB");
    float largest_step = 0.0f;
    // Starts one frame after the click because each sample is compared with the one before it.
    for (std::size_t i = dimmed_at + 1; i < m.now(); ++i)
        largest_step = std::max(largest_step, std::fabs(m.out->left[i] - m.out->left[i - 1]));
    // A largest step of 0 would mean that the scanned range missed the change. The drop is 0.4 -
    // 0.04 = 0.36, and spread evenly over more than 64 frames it stays below 0.36 / 64, about
    // 0.0056, per frame.
    EXPECT_GT(largest_step, 0.0f);
    EXPECT_LT(largest_step, 0.36f / 64.0f) << "the level ramps down across a block, never in one step";
    expect_levels(m.after([&] { m.click_painted("Dim"); }), 0.4f, 0.1f, "Dim again");

    // (0.4 + 0.1) / 2 = 0.25 on each side.
    expect_levels(m.after([&] { m.click_painted("Mono"); }), 0.25f, 0.25f, "Mono: (L + R) / 2 on both");
    expect_levels(m.after([&] { m.click_painted("Mono"); }), 0.4f, 0.1f, "Mono again");

    expect_levels(m.after([&] { m.click_painted("REF"); }), 0.4f, 0.1f, "REF without a reference");
    EXPECT_TRUE(window_flag(m.h.ui(), k_reference_window_open));
    EXPECT_EQ(m.doc.project(), before);
    EXPECT_EQ(m.doc.history.undo_stack.size(), steps);
    EXPECT_EQ(m.doc.history.unsaved(), unsaved);

    // The reference track chosen: REF switches between it and the mix.
    m.set([&](Project& p) { p.reference = ReferenceTrack{ FilePath(write_levels(m.dir / "ref.wav", 0.2f, 0.3f, 48000 * 6)) }; });
    // The new reference file has to be loaded before REF can play it.
    m.loaded();
    m.wait(4800);
    const Project chosen = m.doc.project();
    const bool chosen_unsaved = m.doc.history.unsaved();
    expect_levels(m.after([&] { m.click_painted("REF"); }), 0.2f, 0.3f, "REF: the reference");
    expect_levels(m.after([&] { m.click_painted("REF"); }), 0.4f, 0.1f, "REF again: the mix");
    // Each switch was returned to off above, so these four clicks leave them all on for the last
    // export.
    m.click_painted("REF");
    m.click_painted("M");
    m.click_painted("Dim");
    m.click_painted("Mono");
    EXPECT_EQ(m.doc.project(), chosen);
    EXPECT_EQ(m.doc.history.undo_stack.size(), steps);
    EXPECT_EQ(m.doc.history.unsaved(), chosen_unsaved);
    // Read after the last click, so the count covers the switching above.
    EXPECT_EQ(m.stream->status().alloc_violations.load(), 0u);

    // Everything that changes what is heard is on: the file is the same.
    EXPECT_EQ(m.export_mix("after.wav"), exported);
}

} // namespace
} // namespace orvella::ui
