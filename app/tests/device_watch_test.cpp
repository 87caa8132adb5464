// The window's device watch end to end: the audio host over the dummy clock
// with devices that come and go, the App's logic on a fake clock, and what
// the active project shows of it.
#include "audio/device_probe.hpp"
#include "audio/window_audio_host.hpp"

#include "orvella/io/dummy_backend.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/frame/app.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace orvella::app {
namespace {

using namespace std::chrono_literals;

/** The dummy clock's stream wrapped so the test can fail it and count its
    dropouts, as a pulled device would. */
class WatchedStream final : public io::Stream {
public:
    explicit WatchedStream(std::unique_ptr<io::Stream> inner) : inner_(std::move(inner)) {}
    std::string debug_text() const override { return "WatchedStream"; }
    const io::StreamInfo& info() const override { return inner_->info(); }
    const io::StreamStatus& status() const override { return status_; }
    io::StreamStatus& status_mut() { return status_; }

private:
    std::unique_ptr<io::Stream> inner_;
    io::StreamStatus status_{};
};

/** The dummy clock with a device list the test plugs and unplugs: a stream
    opens only on listed devices. */
class PluggableBackend final : public io::Backend {
public:
    struct Shared {
        std::vector<io::DeviceInfo> devices{ { "dummy", "Dummy device", 2, 2 }, { "usb", "USB Audio", 2, 2 } };
        std::uint64_t generation = 0;
        WatchedStream* last = nullptr;
        int opens = 0;

        void set(std::vector<io::DeviceInfo> list) {
            devices = std::move(list);
            ++generation;
        }
    };
    explicit PluggableBackend(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    std::string debug_text() const override { return "PluggableBackend"; }
    io::BackendKind kind() const override { return io::BackendKind::Dummy; }
    io::BackendResult<std::vector<io::DeviceInfo>> devices() override { return shared_->devices; }
    std::uint64_t device_generation() const override { return shared_->generation; }
    io::BackendResult<std::unique_ptr<io::Stream>> open(const io::StreamConfig& config,
                                                        io::CallbackSource& source) override {
        ++shared_->opens;
        for (const auto& device : { config.input_device, config.output_device })
            if (device && std::none_of(shared_->devices.begin(), shared_->devices.end(),
                                       [&](const io::DeviceInfo& d) { return d.id == *device; }))
                return fail(io::BackendError::device_not_found(*device));
        io::StreamConfig plain = config;
        plain.input_device.reset();
        plain.output_device.reset();
        auto opened = dummy_.open(plain, source);
        if (!opened)
            return fail(std::move(opened).error());
        auto stream = std::make_unique<WatchedStream>(std::move(*opened));
        shared_->last = stream.get();
        return std::unique_ptr<io::Stream>(std::move(stream));
    }

private:
    std::shared_ptr<Shared> shared_;
    io::DummyBackend dummy_{};
};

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

const io::DeviceInfo k_dummy{ "dummy", "Dummy device", 2, 2 };
const io::DeviceInfo k_usb{ "usb", "USB Audio", 2, 2 };
const io::DeviceInfo k_other{ "other", "Other Card", 0, 2 };

TEST(WindowAudioHostPoll, APulledDeviceIsReportedAndItsReturnReopensTheStream) {
    auto backend = std::make_shared<PluggableBackend::Shared>();
    auto document = ui::Document::untitled(ui::AppFolders{}); // outlives the stream that plays it
    WindowAudioHost host(std::make_unique<PluggableBackend>(backend), usb_prefs());
    host.replace_processor(document);
    ASSERT_TRUE(host.stream());
    EXPECT_FALSE(host.poll()) << "nothing changed since the start";

    struct Step {
        const char* what;
        std::vector<io::DeviceInfo> devices;
        bool fail_stream;
        std::vector<std::string> connected;
        std::vector<std::string> disconnected;
        bool restarted;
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
    EXPECT_TRUE(host.stream());
    EXPECT_FALSE(host.error());
}

/** MIDI ports and cards as a script says; the stream's figures are the
    host's own. */
class ScriptedProbe final : public ui::DeviceProbe {
public:
    explicit ScriptedProbe(std::shared_ptr<const WindowAudioHost> host) : host_(std::move(host)) {}
    std::string sound_cards() override { return "cards"; }
    ui::StreamFigures stream() override { return host_->stream_figures(); }
    std::vector<std::string> midi_inputs() override {
        ++port_reads;
        return inputs;
    }
    std::vector<std::string> midi_outputs() override { return {}; }

    std::vector<std::string> inputs{};
    int port_reads = 0;

private:
    std::shared_ptr<const WindowAudioHost> host_;
};

TEST(WindowDeviceWatch, TheFrameShowsDeviceChangesInOrderAndNotesDropoutsOfARecording) {
    auto backend = std::make_shared<PluggableBackend::Shared>();
    auto host = std::make_shared<WindowAudioHost>(std::make_unique<PluggableBackend>(backend), usb_prefs());
    auto probe = std::make_shared<ScriptedProbe>(host);
    auto now = std::make_shared<std::chrono::steady_clock::time_point>(100h);

    ui::AppStart start;
    start.environment.plugins_allowed = false;
    start.document = std::make_shared<ui::Document>(ui::Document::untitled(ui::AppFolders{}));
    host->replace_processor(*start.document);
    start.audio_host = host;
    start.device_probe = probe;
    start.clock = [now] { return *now; };
    ui::App app = ui::App::create(std::move(start));
    const auto frame_after = [&](std::chrono::milliseconds at) {
        *now = std::chrono::steady_clock::time_point(100h) + at;
        app.tab_logic();
    };
    const auto& notices = app.document()->notices;

    backend->set({ k_dummy });
    backend->last->status_mut().failed = true;
    frame_after(0ms);
    probe->inputs = { "Keys" };
    frame_after(1000ms);
    backend->set({ k_dummy, k_usb });
    frame_after(1500ms);
    EXPECT_EQ(probe->port_reads, 1) << "the ports are read at the start, then not before 2 s";
    frame_after(2000ms);
    EXPECT_EQ(probe->port_reads, 2);
    EXPECT_EQ(notices, (std::vector<std::string>{ "Audio device disconnected: USB Audio",
                                                  "Audio device connected: USB Audio", "Audio restarted",
                                                  "MIDI device connected: Keys" }));

    // The new stream's counter: one dropout before the recording, one during.
    ASSERT_TRUE(app.document());
    backend->last->status_mut().xruns = 1;
    frame_after(2100ms);
    app.document()->recording.emplace();
    frame_after(2200ms);
    backend->last->status_mut().xruns = 2;
    frame_after(2300ms);
    ASSERT_TRUE(app.document()->recording);
    EXPECT_EQ(app.document()->recording->dropouts, std::vector<std::uint64_t>{ 0 }) << "the playhead stands at 0";

    // The App drops the host, and with it the stream, before its documents.
    probe.reset();
    host.reset();
}

TEST(AlsaDevices, CardsThenTheirDevicesAsTheKernelListsThem) {
    testing::TempDir dir;
    EXPECT_EQ(alsa_devices(dir.path()), "") << "no sound system";
    std::filesystem::create_directories(dir.path() / "asound");
    std::ofstream(dir.path() / "asound" / "cards") << " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n";
    EXPECT_EQ(alsa_devices(dir.path()), " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n");
    std::ofstream(dir.path() / "asound" / "pcm") << "00-00: ALC257 Analog : ALC257 Analog : playback 1 : capture 1\n";
    EXPECT_EQ(alsa_devices(dir.path()), " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
                                        "00-00: ALC257 Analog : ALC257 Analog : playback 1 : capture 1\n");
}

} // namespace
} // namespace orvella::app
