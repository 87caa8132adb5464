// The frame's device duties run by the App itself: the audio host's changes,
// the watch over sound cards and MIDI ports on the App's clock, and dropouts
// during a recording, all seen on the active document.
#include "support/app_rig.hpp"
#include "support/device_fakes.hpp"
#include "support/notice_texts.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using namespace std::chrono_literals;
using test::AppRig;
using test::HeldRecorder;
using test::ScriptedHost;
using test::ScriptedProbe;

// Member order matters: app is built last, and its make() reads rig, host, probe and now. The
// start's lambdas also capture this, so a DeviceApp has to stay where it was made for as long as
// its App lives.
struct DeviceApp {
    AppRig rig{};
    std::shared_ptr<ScriptedHost> host = std::make_shared<ScriptedHost>();
    std::shared_ptr<ScriptedProbe> probe = std::make_shared<ScriptedProbe>();
    std::shared_ptr<FrameClock::time_point> now = std::make_shared<FrameClock::time_point>(5000h);
    std::vector<std::vector<midi::MidiRoute>> handed{};
    App app = make();

    App make() {
        rig.adjust = [this](AppStart& start) {
            start.audio_host = host;
            start.device_probe = probe;
            // The lambda holds the shared time point, not its value, so a later write to *now is
            // what the App reads next.
            start.clock = [clock = now] { return *clock; };
            // Each handover is appended, so handed.size() counts handovers and back() is the
            // latest.
            start.midi_routes = [this](std::vector<midi::MidiRoute> routes) { handed.push_back(std::move(routes)); };
        };
        return rig.make();
    }
    /** One frame's logic at `at` after the App was made. */
    void frame_at(std::chrono::milliseconds at) {
        *now = FrameClock::time_point(5000h) + at;
        app.tab_logic();
    }
    std::vector<std::string> notices() { return notice_texts(app.document()->notices); }
};

TEST(DeviceLogic, NoticesComeInOrderOnTheActiveDocumentAndPortsAreReadEveryTwoSeconds) {
    DeviceApp t;
    // No frame has run yet, so this one read was made while the App was being built.
    EXPECT_EQ(t.probe->port_reads, 1) << "the ports of the start are the ones later lists are compared with";

    t.host->changes = AudioHostChanges{ { "USB Audio" }, { "HDA Intel" }, true };
    // The ports change before the first frame, but that frame reads no ports, so the notice about
    // Pads has to wait for the 2 s read.
    t.probe->inputs = { "Keys", "Pads" };
    t.probe->outputs = { "Pads" }; // one device with an input and an output port
    t.frame_at(0ms);
    EXPECT_EQ(t.notices(), (std::vector<std::string>{ "Audio device connected: USB Audio",
                                                      "Audio device disconnected: HDA Intel", "Audio restarted" }));
    for (auto at : { 500ms, 1999ms })
        t.frame_at(at);
    EXPECT_EQ(t.probe->port_reads, 1) << "no port is read before 2 s have passed";
    EXPECT_EQ(t.notices().size(), 3u);

    t.host->changes = AudioHostChanges{ {}, { "USB Audio" }, false };
    t.frame_at(2000ms);
    EXPECT_EQ(t.probe->port_reads, 2);
    EXPECT_EQ(t.probe->card_reads, 1);
    // Pads stands in both port lists and still gives one notice, which follows the audio notice of
    // the same frame.
    EXPECT_EQ(t.notices(), (std::vector<std::string>{ "Audio device connected: USB Audio",
                                                      "Audio device disconnected: HDA Intel", "Audio restarted",
                                                      "Audio device disconnected: USB Audio",
                                                      "MIDI device connected: Pads" }));

    t.probe->inputs = { "Pads" };
    // The wait starts again at the read of 2000 ms, so 3999 ms is still too early and 4000 ms is
    // the next read.
    for (auto at : { 2001ms, 3000ms, 3999ms })
        t.frame_at(at);
    EXPECT_EQ(t.probe->port_reads, 2);
    t.frame_at(4000ms);
    EXPECT_EQ(t.probe->port_reads, 3);
    EXPECT_EQ(t.notices().back(), "MIDI device disconnected: Keys");
    EXPECT_EQ(t.notices().size(), 6u);
    // Frames ran at 0, 500, 1999, 2000, 2001, 3000, 3999 and 4000 ms, which makes eight polls
    // against three port reads.
    EXPECT_EQ(t.host->polls, 8) << "the audio host looks every frame";
}

TEST(DeviceLogic, ChangedOutputPortsHandTheRoutesAgain) {
    DeviceApp t;
    t.rig.rig.engine->midi_routes = { MidiOutputRoute{ "Synth", nullptr } };
    t.frame_at(0ms);
    t.frame_at(1000ms);
    ASSERT_EQ(t.handed.size(), 1u) << "unchanged routes are handed once";

    t.frame_at(2000ms); // ports read, nothing changed
    EXPECT_EQ(t.handed.size(), 1u);
    // The engine's routes stay as they were; the new output port alone has to cause the second
    // handover, at the 4000 ms read.
    t.probe->outputs = { "Synth" };
    t.frame_at(4000ms);
    ASSERT_EQ(t.handed.size(), 2u) << "the sender connects afresh to the ports now there";
    EXPECT_EQ(t.handed.back().front().port, "Synth");
    t.probe->inputs = { "Keys", "Pads" };
    t.frame_at(6000ms);
    EXPECT_EQ(t.handed.size(), 2u) << "a new input port leaves the outputs alone";
}

TEST(DeviceLogic, ADropoutDuringARecordingNotesThePlayhead) {
    struct Step {
        const char* what;
        // Empty stands for a closed stream, which has no count to compare.
        std::optional<std::uint64_t> counter;
        std::uint64_t position;
        bool stopping;
    };
    // The stream runs at the project's rate, so positions are project frames.
    const Step steps[] = {
        { "first look", 4, 1000, false },
        { "no dropout", 4, 2000, false },
        { "a dropout", 5, 3000, false },
        { "two more in one frame", 7, 4000, false },
        { "the stream closed", std::nullopt, 5000, false },
        { "still the same count", 7, 6000, false },
        { "a dropout while stopping", 9, 7000, true },
    };
    DeviceApp t;
    t.app.document()->recording.emplace();
    t.app.document()->recording->recorder = std::make_unique<HeldRecorder>();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        t.host->counter = step.counter;
        t.rig.rig.engine->transport.position = step.position;
        t.app.document()->recording->stopping = step.stopping;
        // The clock stands still through the steps, so the result rests on the counter alone and
        // no port read falls due.
        t.frame_at(0ms);
        // The next step dereferences the recording, so the test must end here if a frame has
        // dropped it.
        ASSERT_TRUE(t.app.document()->recording);
    }
    EXPECT_EQ(t.app.document()->recording->dropouts, (std::vector<std::uint64_t>{ 3000, 4000 }));

    DeviceApp idle;
    idle.host->counter = 3;
    idle.frame_at(0ms);
    // The first frame took 3 as the base, so this is a real rise and not a first look.
    idle.host->counter = 4;
    idle.frame_at(10ms);
    EXPECT_FALSE(idle.app.document()->recording) << "without a recording a dropout notes nothing";
}

} // namespace
} // namespace orvella::ui
