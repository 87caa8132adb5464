// The window's audio host over the dummy clock: tab switches handed to the
// running stream, a stalled or failed stream opened again, the test tone
// and the stream's cells, the back-end choice and its fallbacks, and
// another back-end's default devices.
#include "audio/window_audio_host.hpp"
#include "window_start.hpp"

#include "support/test_backends.hpp"
#include "orvella/testing/log_capture.hpp"
#include "orvella/ui/frame/app.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

namespace orvella::app {
namespace {

using namespace std::chrono_literals;
using log::testing::LogCapture;

// Passed to each LogCapture below, so the exact line counts and line lists in the tests concern
// the host's own records only.
constexpr std::string_view k_host_log = "orvella_ui::host";

// Only the buffer size varies between callers. At 48000 Hz a buffer of 256 makes a period of about
// 5.3 ms, so the waits for a few periods stay short.
ui::AudioPrefs dummy_prefs(std::uint32_t buffer) {
    ui::AudioPrefs prefs;
    prefs.backend = "dummy";
    prefs.sample_rate = 48000;
    prefs.buffer_size = buffer;
    prefs.inputs = 2;
    prefs.outputs = 2;
    return prefs;
}

/** What the test processors saw: how many were built, and which thread
    destroyed each. */
struct ProcessorLog {
    // Guards both fields below, since a processor's destructor may run on another thread than the
    // test's.
    std::mutex mutex;
    int built = 0;
    // One entry per destroyed processor. Comparing it with n copies of the test thread's id checks
    // the number of deaths and their thread in one step.
    std::vector<std::thread::id> destroyed_on;
};

/** Writes its document's mark on every output and notes where it died. */
class MarkProcessor final : public io::AudioCallback {
public:
    MarkProcessor(float mark, std::shared_ptr<ProcessorLog> log) : mark_(mark), log_(std::move(log)) {}
    ~MarkProcessor() override {
        std::lock_guard lock(log_->mutex);
        log_->destroyed_on.push_back(std::this_thread::get_id());
    }
    // Runs once per period and takes no lock and no heap memory, because the tests expect zero
    // alloc_violations. A constant signal makes the peak equal to the mark itself; 0.25 and 0.5
    // are exact in a float, so the tests can compare with EXPECT_EQ.
    void process(io::BlockBuffers& buffers, const io::BlockInfo&) override {
        for (float* channel : buffers.outputs)
            std::fill_n(channel, buffers.frames, mark_);
    }

private:
    float mark_;
    std::shared_ptr<ProcessorLog> log_;
};

/** Each document plays its own mark. */
ProcessorFactory marking_factory(std::shared_ptr<ProcessorLog> log, std::map<const ui::Document*, float> marks) {
    // The marks are copied into the factory but keyed by the documents' addresses, so a document
    // must stay where it is while the factory is in use. A document without a mark makes
    // `marks.at` throw.
    return [log = std::move(log), marks = std::move(marks)](ui::Document& document, const io::StreamInfo&) {
        {
            std::lock_guard lock(log->mutex);
            ++log->built;
        }
        return std::make_unique<MarkProcessor>(marks.at(&document), log);
    };
}

// Gives the same answer whether a back-end is asked for by kind or chosen automatically; the kind
// is ignored.
BackendMaker making(std::function<io::BackendResult<std::unique_ptr<io::Backend>>()> make) {
    return { [make](io::BackendKind) { return make(); }, make };
}

// Polls every millisecond for up to ten seconds and returns false on timeout instead of failing,
// so the caller must check the result. The condition is tested before the deadline, hence at least
// once.
template <class Done>
bool wait_until(Done done) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

/** The peak the stream's first output reaches once it has run two more
    periods. */
float next_output_peak(const WindowAudioHost& host) {
    // The stream must be running, and must stay the same one until the function returns, because
    // `status` refers into it.
    const auto& status = host.running_stream()->status();
    const std::uint64_t from = status.cycles.load();
    // A period must pass before the old peak is thrown away, so that sound from before the call
    // does not count. From 100 cycles, the wait ends at 101 and the meter is emptied.
    EXPECT_TRUE(wait_until([&] { return status.cycles.load() >= from + 1; }));
    (void)host.output_meters()->take(0);
    const std::uint64_t after = status.cycles.load();
    // Two periods, not one: the first may already have been under way when the meter was emptied,
    // the second lies wholly after it.
    EXPECT_TRUE(wait_until([&] { return status.cycles.load() >= after + 2; }));
    return host.output_meters()->take(0);
}

// The map holds the addresses of its two siblings, so it is declared after them, and the struct
// must be used in place: in a copy the keys would still name the old documents.
struct TwoDocuments {
    ui::Document first = ui::Document::untitled(ui::AppFolders{});
    ui::Document second = ui::Document::untitled(ui::AppFolders{});
    std::map<const ui::Document*, float> marks{ { &first, 0.25f }, { &second, 0.5f } };
};

// Ten switches follow the processor built at the opening, so eleven are built and ten are dead
// before the stream stops; the eleventh is still playing.
TEST(WindowAudioHost, TabSwitchesKeepTheStreamAndFreeReplacedProcessorsOnTheInterfaceThread) {
    TwoDocuments documents; // outlive the host
    auto log = std::make_shared<ProcessorLog>();
    WindowAudioHost host(marking_factory(log, documents.marks), &documents.first);
    ASSERT_TRUE(host.use_backend(std::make_unique<io::DummyBackend>()));
    host.open_stream(dummy_prefs(256));
    ASSERT_TRUE(host.stream());
    const io::Stream* stream = host.running_stream();
    EXPECT_EQ(next_output_peak(host), 0.25f);

    // Captured only after the opening, whose own lines would otherwise upset the count of exactly
    // ten.
    LogCapture records{ std::string(k_host_log) };
    std::uint64_t cycles = stream->status().cycles.load();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        // Even rounds go to the second document, odd ones back to the first, so each switch really
        // changes the document.
        ui::Document& next = i % 2 == 0 ? documents.second : documents.first;
        host.replace_processor(next);
        ASSERT_EQ(host.running_stream(), stream) << "the same stream plays on";
        // Equal is allowed: a switch may finish before another period has been counted.
        EXPECT_GE(stream->status().cycles.load(), cycles) << "its period count never starts again";
        cycles = stream->status().cycles.load();
        EXPECT_EQ(records.count(log::Level::Info, "audio processor replaced, the stream kept open"), i + 1);
        // Listening waits for several periods, so only the last two rounds do it. They cover both
        // directions: round 8 expects 0.5 from the second document, round 9 expects 0.25 from the
        // first.
        if (i >= 8) {
            EXPECT_EQ(next_output_peak(host), documents.marks.at(&next)) << "the new document is heard";
        }
    }
    EXPECT_EQ(records.lines().size(), 10u) << "nothing opened or stopped";
    {
        // The lock must be released before `stop_stream` below: that destroys the last processor
        // on this thread, and its destructor takes the same mutex, which is not recursive.
        std::lock_guard lock(log->mutex);
        EXPECT_EQ(log->built, 11);
        EXPECT_EQ(log->destroyed_on, std::vector<std::thread::id>(10, std::this_thread::get_id()));
    }
    EXPECT_EQ(stream->status().alloc_violations.load(), 0u) << "the hand-overs touched no heap on the audio thread";

    host.stop_stream();
    EXPECT_FALSE(host.stream());
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->destroyed_on, std::vector<std::thread::id>(11, std::this_thread::get_id()))
        << "the last one dies with the stream, here too";
}

TEST(WindowAudioHost, AStalledAudioThreadCostsOneReopenAfterAQuarterSecond) {
    TwoDocuments documents;
    auto log = std::make_shared<ProcessorLog>();
    auto held = std::make_shared<std::atomic<bool>>(false);
    auto owned = std::make_unique<host_testing::LatchedBackend>(held);
    // Taken before the ownership moves to the host, to read the count of opens afterwards; valid
    // as long as the host keeps this back-end.
    const host_testing::LatchedBackend& backend = *owned;
    WindowAudioHost host(marking_factory(log, documents.marks), &documents.first);
    ASSERT_TRUE(host.use_backend(std::move(owned)));
    host.open_stream(dummy_prefs(256));
    // At least one period must have run, so that the hold stops a stream already playing and not
    // one still starting.
    ASSERT_TRUE(wait_until([&] { return host.running_stream()->status().cycles.load() > 0; }));

    // Set before the switch, so the audio thread is held while the new processor waits to be
    // taken. The test never clears the flag, yet the reopened stream has to run for the peak
    // below.
    held->store(true);
    LogCapture records{ std::string(k_host_log) };
    const auto start = std::chrono::steady_clock::now();
    host.replace_processor(documents.second);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 250ms) << "the audio thread had its quarter second";
    // A loose upper bound that leaves room for a slow machine; the lower bound is the exact one.
    EXPECT_LT(waited, 5s) << "and no more than that, plus one reopen";
    EXPECT_EQ(records.count(log::Level::Warn,
                            "the audio thread did not take the new processor: reopening the stream"),
              1);
    // The first opening and a single reopening.
    EXPECT_EQ(backend.opens, 2);
    ASSERT_TRUE(host.stream());
    EXPECT_EQ(next_output_peak(host), 0.5f) << "the reopened stream plays the new document";
    std::lock_guard lock(log->mutex);
    // Two deaths while a stream still plays mean that the reopened stream has a third processor of
    // its own.
    EXPECT_EQ(log->destroyed_on, std::vector<std::thread::id>(2, std::this_thread::get_id()))
        << "the untaken processor and the stalled stream's own died here";
}

TEST(WindowAudioHost, AFailedStreamOpensAgainWithoutAProcessorForTheDeadOne) {
    TwoDocuments documents;
    auto log = std::make_shared<ProcessorLog>();
    auto shared = std::make_shared<host_testing::PluggableBackend::Shared>();
    WindowAudioHost host(marking_factory(log, documents.marks), &documents.first);
    ASSERT_TRUE(host.use_backend(std::make_unique<host_testing::PluggableBackend>(shared)));
    host.open_stream(dummy_prefs(128));
    ASSERT_TRUE(host.stream());
    // Marks the stream as failed by hand. `last` names the newest stream, so after the switch the
    // same expression reads the new one.
    shared->last->status_mut().failed = true;

    LogCapture records{ std::string(k_host_log) };
    host.replace_processor(documents.second);
    EXPECT_EQ(shared->opens, 2);
    EXPECT_FALSE(shared->last->status().failed.load()) << "a new stream";
    // The whole list in order: stop, open, start. A line about a replaced processor, or a second
    // attempt, would fail the comparison.
    EXPECT_EQ(records.lines(), (std::vector<std::string>{
                                   "info audio stream stopped",
                                   "info opening the audio stream config=" +
                                       io::debug_text(stream_config_from(dummy_prefs(128))),
                                   "info audio stream started info=" + io::debug_text(shared->last->info()) }));
    std::lock_guard lock(log->mutex);
    // One for the first stream and one for the second. Building one for the failed stream before
    // noticing its state would make three.
    EXPECT_EQ(log->built, 2) << "one processor per stream";
}

TEST(WindowAudioHost, TheTestToneReplacesTheDocumentOnEveryOutputAndItsCellsShowMinus18Db) {
    TwoDocuments documents;
    auto log = std::make_shared<ProcessorLog>();
    WindowAudioHost host(marking_factory(log, documents.marks), &documents.first);
    ASSERT_TRUE(host.use_backend(std::make_unique<io::DummyBackend>()));
    // Three outputs and no inputs: the tone has to reach every channel, not just a stereo pair,
    // and the input meters must come out empty.
    ui::AudioPrefs outputs_only = dummy_prefs(128);
    outputs_only.inputs = 0;
    outputs_only.outputs = 3;
    host.open_stream(outputs_only);
    ASSERT_TRUE(host.stream());
    EXPECT_EQ(host.input_meters()->size(), 0u) << "no inputs, no input cells";
    ASSERT_EQ(host.output_meters()->size(), 3u);
    EXPECT_EQ(next_output_peak(host), 0.25f);

    host.set_test_tone(true);
    EXPECT_TRUE(host.test_tone());
    // Kept across both tone changes below, so the test relies on the tone going on and off within
    // the same stream.
    const auto& status = host.running_stream()->status();
    const std::uint64_t from = status.cycles.load();
    // The document's 0.25 is about -12 dB, louder than the tone. Left in the meters, it would hide
    // the -18 dB peak, so a period passes and each channel is emptied first.
    ASSERT_TRUE(wait_until([&] { return status.cycles.load() >= from + 1; }));
    for (std::size_t channel = 0; channel < 3; ++channel)
        (void)host.output_meters()->take(channel);
    // 440 Hz reaches its crest within 55 frames; 40 periods of 128 are
    // plenty for every output.
    const std::uint64_t after = status.cycles.load();
    // 40 periods of 128 frames are 5120 frames, about 107 ms or some 47 waves of the tone, so a
    // sample falls very near a crest and the 0.05 dB tolerance is enough.
    ASSERT_TRUE(wait_until([&] { return status.cycles.load() >= after + 40; }));
    for (std::size_t channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(20.0f * std::log10(host.output_meters()->take(channel)), -18.0f, 0.05f) << "output " << channel;

    host.set_test_tone(false);
    const std::uint64_t off = status.cycles.load();
    ASSERT_TRUE(wait_until([&] { return status.cycles.load() >= off + 1; }));
    EXPECT_EQ(next_output_peak(host), 0.25f) << "the document plays again";
    EXPECT_EQ(status.alloc_violations.load(), 0u);
    EXPECT_FALSE(status.panicked.load());
}

TEST(WindowAudioHost, ANamedBackEndThatCannotStartFallsBackAndNoneLeavesOnlyTheSettings) {
    // Refuses whichever kind is named and succeeds only when asked to choose automatically, so a
    // back-end obtained here can come from the fallback alone.
    auto jack_refused = BackendMaker{ [](io::BackendKind kind) -> io::BackendResult<std::unique_ptr<io::Backend>> {
                                         return fail(io::BackendError::unavailable(kind));
                                     },
                                      []() -> io::BackendResult<std::unique_ptr<io::Backend>> {
                                          return std::unique_ptr<io::Backend>(std::make_unique<io::DummyBackend>());
                                      } };
    WindowAudioHost fallback(nullptr, nullptr, jack_refused);
    LogCapture records{ std::string(k_host_log) };
    EXPECT_TRUE(fallback.select_backend(io::BackendKind::Jack));
    EXPECT_EQ(records.lines(), std::vector<std::string>{ "warning JACK unavailable (JACK backend is not available "
                                                         "on this system), falling back to auto-detection" });
    EXPECT_EQ(fallback.devices().size(), 1u) << "the automatic choice's devices";

    auto lonely = ui::Document::untitled(ui::AppFolders{});
    // Both ways of asking fail here, so there is nothing to fall back to.
    WindowAudioHost none(nullptr, nullptr, making([]() -> io::BackendResult<std::unique_ptr<io::Backend>> {
                             return fail(io::BackendError::no_backend());
                         }));
    EXPECT_FALSE(none.select_backend(io::BackendKind::Jack));
    EXPECT_EQ(none.last_error(), "no audio backend available");
    EXPECT_TRUE(none.devices().empty());
    // A fresh capture, so that lines from the failed selection above do not count towards the
    // single one expected below.
    LogCapture quiet{ std::string(k_host_log) };
    none.open_stream(dummy_prefs(512));
    EXPECT_FALSE(none.stream());
    // The settings are stored although nothing could be opened with them.
    EXPECT_EQ(none.prefs(), dummy_prefs(512)) << "the request is kept for a later back-end";
    EXPECT_EQ(none.last_error(), "no audio backend available");
    ASSERT_EQ(quiet.lines().size(), 1u);
    EXPECT_TRUE(quiet.lines()[0].starts_with("info opening the audio stream config=")) << quiet.lines()[0];
    none.replace_processor(lonely);
    EXPECT_FALSE(none.stream());
    EXPECT_FALSE(none.poll()) << "no back-end, no device change";
}

TEST(WindowAudioHost, AnotherBackEndChosenByItsPlaceForgetsTheDevicesAndKeepsTheFormat) {
    auto shared = std::make_shared<host_testing::PluggableBackend::Shared>();
    // No factory and no document: the stream opens all the same, and the test looks at settings,
    // stream info and meter cells, not at sound. The automatic maker is left empty, so only the
    // choice by name can supply the dummy.
    WindowAudioHost host(nullptr, nullptr,
                         BackendMaker{ [](io::BackendKind) -> io::BackendResult<std::unique_ptr<io::Backend>> {
                                          return std::unique_ptr<io::Backend>(std::make_unique<io::DummyBackend>());
                                      },
                                       {} });
    ASSERT_TRUE(host.use_backend(std::make_unique<host_testing::PluggableBackend>(shared)));
    // Rate, buffer and channel counts all differ from the values used elsewhere here, so a format
    // reset to defaults by the change of back-end would show.
    ui::AudioPrefs usb = dummy_prefs(64);
    usb.input_device = "usb";
    usb.output_device = "usb";
    usb.sample_rate = 96000;
    usb.inputs = 1;
    usb.outputs = 4;
    host.open_stream(usb);
    ASSERT_TRUE(host.stream());

    // The windows choose by place in the host's list.
    ui::AudioHost& chooser = host;
    EXPECT_EQ(chooser.backends(), (std::vector<std::string>{ "PipeWire", "JACK", "ALSA", "Dummy" }));
    // The four names have places 0 to 3, so 4 is the first place past the end.
    chooser.change_device(4);
    EXPECT_EQ(host.prefs(), usb) << "a place past the list changes nothing";
    chooser.change_device(3);
    // Only three fields may change: both device names, which belonged to the former back-end, and
    // the back-end's name, spelled as in the list. The format must carry over.
    ui::AudioPrefs expected = usb;
    expected.input_device.reset();
    expected.output_device.reset();
    expected.backend = "Dummy";
    EXPECT_EQ(host.prefs(), expected);
    ASSERT_TRUE(host.stream()) << "the dummy has no \"usb\" and opens on its own device";
    EXPECT_EQ(*host.stream(), (ui::StreamInfo{ 96000, 64, 1, 4, "Dummy", "dummy" }));
    EXPECT_EQ(host.input_meters()->size(), 1u);
    EXPECT_EQ(host.output_meters()->size(), 4u);
    EXPECT_FALSE(host.last_error());
}

TEST(WindowAudioHost, TheAppsTabSwitchesAndLowLatencyActionGoThroughTheHost) {
    // Shared, because the app receives the host as well while the test goes on reading it. It
    // starts without a document, and the stream must open even so.
    auto host = std::make_shared<WindowAudioHost>(window_processor_factory());
    ASSERT_TRUE(host->use_backend(std::make_unique<io::DummyBackend>()));
    host->open_stream(dummy_prefs(256));
    ASSERT_TRUE(host->stream()) << "silence before a document";

    ui::AppStart start;
    start.document = std::make_shared<ui::Document>(ui::Document::untitled(ui::AppFolders{}));
    host->replace_processor(*start.document);
    // Kept only to compare identities: the app's new project must be playing on this very stream.
    const io::Stream* stream = host->running_stream();
    ASSERT_TRUE(host->stream());
    EXPECT_EQ(host->stream()->buffer_size, 256u);
    // What the menu bar shows of it.
    const ui::StreamInfo info = *host->stream();
    // 256 frames at 48000 Hz last 5.33 ms, shown with one decimal.
    EXPECT_EQ(ui::audio_state_text({ info.backend, info.sample_rate, info.buffer_size }), "Dummy · 48000 Hz · 5.3 ms");
    start.audio_host = host;
    ui::App app = ui::App::create(std::move(start));

    // Creating a project replaces the start document, so the host has to follow to the app's new
    // one and must not keep pointing at the old.
    app.request(ui::OpenRequest::create());
    EXPECT_EQ(host->document(), app.document().get()) << "the new project plays, not the dropped one";
    EXPECT_EQ(host->running_stream(), stream);

    // A new buffer size goes through `open_stream`, not a hand-over, so `stream` is not used after
    // this and the running stream is asked for again below.
    host->open_stream(dummy_prefs(64));
    ASSERT_TRUE(host->stream());
    EXPECT_EQ(host->stream()->buffer_size, 64u);
    EXPECT_EQ(host->prefs().buffer_size, 64u);
    EXPECT_FALSE(host->last_error());
    EXPECT_EQ(host->running_stream()->status().alloc_violations.load(), 0u);
}

} // namespace
} // namespace orvella::app
