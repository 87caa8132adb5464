// The window's device watch end to end: the audio host over the dummy clock
// with devices that come and go, the App's logic on a fake clock, and what
// the active project shows of it.
#include "audio/device_probe.hpp"
#include "audio/window_audio_host.hpp"

#include "support/test_backends.hpp"
#include "support/notice_texts.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/frame/app.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace orvella::app {
namespace {

using namespace std::chrono_literals;
using host_testing::PluggableBackend;

// Made-up devices come and go behind a WindowAudioHost, and the tests check what is reported and
// when the stream comes back. The first test calls poll() itself, one step after another on one
// shared back-end state. The second reaches the host through App::tab_logic(), with a probe and a
// clock that move when the test moves them, and reads notices and dropouts from the active
// document. Both hand over the back-end before they open a stream with these preferences, so "usb"
// is the device whose loss and return count. The last test stands apart and reads text files from
// a temporary folder.
ui::AudioPrefs usb_prefs() {
    ui::AudioPrefs prefs;
    prefs.backend = "dummy";
    prefs.output_device = "usb";
    prefs.sample_rate = 48000;
    prefs.buffer_size = 256;
    prefs.inputs = 0;
    prefs.outputs = 2;
    return prefs;
}

// The first string is what the preferences select by, the second what reports and notices show:
// the stream is opened on "usb", the change reads "USB Audio".
const io::DeviceInfo k_dummy{ "dummy", "Dummy device", 2, 2 };
const io::DeviceInfo k_usb{ "usb", "USB Audio", 2, 2 };
const io::DeviceInfo k_other{ "other", "Other Card", 0, 2 };

TEST(WindowAudioHostPoll, APulledDeviceIsReportedAndItsReturnReopensTheStream) {
    auto backend = std::make_shared<PluggableBackend::Shared>();
    auto document = ui::Document::untitled(ui::AppFolders{}); // outlives the stream that plays it
    WindowAudioHost host(window_processor_factory(), &document);
    host.use_backend(std::make_unique<PluggableBackend>(backend));
    host.open_stream(usb_prefs());
    ASSERT_TRUE(host.stream());
    EXPECT_FALSE(host.poll()) << "nothing changed since the start";

    // `devices` is the whole list after the step, while `connected` and `disconnected` are the
    // difference from the step before, so the rows depend on their order.
    struct Step {
        const char* what;
        std::vector<io::DeviceInfo> devices;
        bool fail_stream;
        std::vector<std::string> connected;
        std::vector<std::string> disconnected;
        bool restarted;
        // A running total since the test began: 1 comes from open_stream() above, and the returned
        // card makes it 2.
        int opens;
    };
    const Step steps[] = {
        { "the card is pulled", { k_dummy }, true, {}, { "USB Audio" }, false, 1 },
        { "another card, the chosen one still missing", { k_dummy, k_other }, false, { "Other Card" }, {}, false, 1 },
        { "the card is back", { k_dummy, k_other, k_usb }, false, { "USB Audio" }, {}, true, 2 },
        { "a change while the stream runs", { k_dummy, k_usb }, false, {}, { "Other Card" }, false, 2 },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        backend->set(step.devices);
        // The device list and the stream's state are separate here. Pulling the card in use
        // changes both: it leaves the list, and the stream opened last is marked as failed.
        if (step.fail_stream)
            backend->last->status_mut().failed = true;
        const auto changes = host.poll();
        ASSERT_TRUE(changes);
        EXPECT_EQ(changes->connected, step.connected);
        EXPECT_EQ(changes->disconnected, step.disconnected);
        EXPECT_EQ(changes->restarted, step.restarted);
        EXPECT_EQ(backend->opens, step.opens);
        EXPECT_FALSE(host.poll()) << "a change is reported once";
    }
    // The failure of the first step must not linger: after the reopening the host holds a stream
    // and no error, and the list change in the fourth step leaves it so.
    EXPECT_TRUE(host.stream());
    EXPECT_FALSE(host.last_error());
}

/** MIDI ports and cards as a script says; the stream's figures are the
    host's own. */
class ScriptedProbe final : public ui::DeviceProbe {
public:
    explicit ScriptedProbe(std::shared_ptr<const WindowAudioHost> host) : host_(std::move(host)) {}
    std::string sound_cards() override { return "cards"; }
    ui::StreamFigures stream() override { return host_->stream_figures(); }
    std::vector<std::string> midi_inputs() override {
        // This count is how the test tells a frame that read the ports from one that skipped them.
        ++port_reads;
        return inputs;
    }
    std::vector<std::string> midi_outputs() override { return {}; }

    std::vector<std::string> inputs{};
    int port_reads = 0;

private:
    // Shared ownership: the host lives at least as long as the probe, which matters when the App
    // is torn down.
    std::shared_ptr<const WindowAudioHost> host_;
};

TEST(WindowDeviceWatch, TheFrameShowsDeviceChangesInOrderAndNotesDropoutsOfARecording) {
    auto backend = std::make_shared<PluggableBackend::Shared>();
    auto host = std::make_shared<WindowAudioHost>(window_processor_factory());
    host->use_backend(std::make_unique<PluggableBackend>(backend));
    auto probe = std::make_shared<ScriptedProbe>(host);
    // The clock lambda below copies this pointer, so the App and the test look at the same time
    // point.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>(100h);

    ui::AppStart start;
    start.environment.plugins_allowed = false;
    start.document = std::make_shared<ui::Document>(ui::Document::untitled(ui::AppFolders{}));
    // Unlike in the first test, the host was built without a document, so it gets the one the App
    // will show before the stream opens.
    host->replace_processor(*start.document);
    host->open_stream(usb_prefs());
    start.audio_host = host;
    start.device_probe = probe;
    start.clock = [now] { return *now; };
    ui::App app = ui::App::create(std::move(start));
    // `at` counts from the start, not from the last frame: 1500 ms after 1000 ms moves the clock
    // by 500 ms. Each call runs the logic once.
    const auto frame_after = [&](std::chrono::milliseconds at) {
        *now = std::chrono::steady_clock::time_point(100h) + at;
        app.tab_logic();
    };
    const auto& notices = app.document()->notices;

    backend->set({ k_dummy });
    backend->last->status_mut().failed = true;
    frame_after(0ms);
    // The port appears before the card returns at 1500 ms, but the ports were read at 0 ms and are
    // next read at 2000 ms. That is why its notice comes last in the list below.
    probe->inputs = { "Keys" };
    frame_after(1000ms);
    backend->set({ k_dummy, k_usb });
    frame_after(1500ms);
    EXPECT_EQ(probe->port_reads, 1) << "the ports are read at the start, then not before 2 s";
    frame_after(2000ms);
    EXPECT_EQ(probe->port_reads, 2);
    EXPECT_EQ(notice_texts(notices), (std::vector<std::string>{ "Audio device disconnected: USB Audio",
                                                  "Audio device connected: USB Audio", "Audio restarted",
                                                  "MIDI device connected: Keys" }));

    // The new stream's counter: one dropout before the recording, one during.
    ASSERT_TRUE(app.document());
    backend->last->status_mut().xruns = 1;
    frame_after(2100ms);
    // The frame at 2100 ms has already seen the count at 1, so the recording starts from there.
    // Only the rise from 1 to 2 falls inside it, which gives one entry and not two.
    app.document()->recording.emplace();
    frame_after(2200ms);
    backend->last->status_mut().xruns = 2;
    frame_after(2300ms);
    ASSERT_TRUE(app.document()->recording);
    EXPECT_EQ(app.document()->recording->dropouts, std::vector<std::uint64_t>{ 0 }) << "the playhead stands at 0";

    // The App drops the host, and with it the stream, before its documents.
    probe.reset();
    // Locals die in reverse order, so `app` goes before `host` and `probe`. Without these two
    // resets the test's own pointers would keep the host alive past the App.
    host.reset();
}

TEST(AlsaDevices, CardsThenTheirDevicesAsTheKernelListsThem) {
    testing::TempDir dir;
    EXPECT_EQ(alsa_devices(dir.path()), "") << "no sound system";
    std::filesystem::create_directories(dir.path() / "asound");
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // next line reads it.
    std::ofstream(dir.path() / "asound" / "cards") << " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n";
    EXPECT_EQ(alsa_devices(dir.path()), " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n");
    std::ofstream(dir.path() / "asound" / "pcm") << "00-00: ALC257 Analog : ALC257 Analog : playback 1 : capture 1\n";
    EXPECT_EQ(alsa_devices(dir.path()), " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
                                        "00-00: ALC257 Analog : ALC257 Analog : playback 1 : capture 1\n");
}

} // namespace
} // namespace orvella::app
