// The window's back-end choice on a private PipeWire server with no JACK
// server anywhere: the stored JACK falls back to auto-detection, which takes
// PipeWire first, and a tab switch is handed to the PipeWire stream.
#include "audio/window_audio_host.hpp"

#include "support/pipewire_server.hpp"
#include "orvella/testing/log_capture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

namespace orvella::app {
namespace {

using namespace std::chrono_literals;
using io::testing::PipeWireServer;
using log::testing::LogCapture;

/** Writes a constant on every output. */
class ConstantProcessor final : public io::AudioCallback {
public:
    explicit ConstantProcessor(float value) : value_(value) {}
    void process(io::BlockBuffers& buffers, const io::BlockInfo&) override {
        // Filling the given buffers needs no allocation, which the test's check for zero
        // allocation violations relies on.
        for (float* channel : buffers.outputs)
            std::fill_n(channel, buffers.frames, value_);
    }

private:
    // Set on construction and not changed after, so the audio thread can read it without a lock.
    // The level heard tells which document's processor is playing.
    float value_;
};

TEST(WindowAudioHostPipeWire, AStoredJackWithoutAServerFallsBackToPipeWire) {
    // Declared first so that it is destroyed last, after the host that connects to it.
    PipeWireServer server;
    ASSERT_TRUE(server.error().empty()) << server.error() << " (logs in " << server.root() << ")";
    ASSERT_TRUE(server.create_null_node("orvella-host-sink", "Host Sink", "Audio/Sink"));
    // The sink becomes the default some time after its creation, so the test waits for the server
    // to announce it.
    ASSERT_TRUE(PipeWireServer::wait_until(
        [&] { return server.default_metadata("default.audio.sink").has_value(); }, 5s));
    // No JACK server answers under a name nobody uses.
    ::setenv("JACK_DEFAULT_SERVER", ("orvella-nobody-" + std::to_string(::getpid())).c_str(), 1);

    auto first = ui::Document::untitled(ui::AppFolders{});
    auto second = ui::Document::untitled(ui::AppFolders{});
    int built = 0;
    WindowAudioHost host(
        [&](ui::Document& document, const io::StreamInfo&) -> BlockProcessor {
            ++built;
            // Documents are told apart by address: 0.25 for `first`, 0.5 for any other.
            return std::make_unique<ConstantProcessor>(&document == &first ? 0.25f : 0.5f);
        },
        &first);

    // Both captures have to exist before the back-end is selected, or the lines checked below
    // would be missed.
    LogCapture host_log("orvella_ui::host");
    LogCapture detection("orvella_io::backend");
    ASSERT_TRUE(host.select_backend(io::BackendKind::Jack));
    ASSERT_EQ(host_log.lines().size(), 1u);
    // The text between the brackets is the reason for the failure and is left unchecked, so just
    // the start and the end are compared.
    EXPECT_TRUE(host_log.lines()[0].starts_with("warning JACK unavailable (")) << host_log.lines()[0];
    EXPECT_TRUE(host_log.lines()[0].ends_with("), falling back to auto-detection")) << host_log.lines()[0];
    // The message after the check is evaluated on failure alone, when the list has a first line to
    // show.
    EXPECT_TRUE(detection.lines().empty()) << "PipeWire is tried first: " << detection.lines().front();
    EXPECT_FALSE(host.devices().empty());

    ui::AudioPrefs prefs;
    prefs.buffer_size = 256;
    prefs.inputs = 0;
    prefs.outputs = 2;
    host.open_stream(prefs);
    ASSERT_TRUE(host.stream()) << host.last_error().value_or("");
    EXPECT_EQ(host.running_stream()->info().backend, io::BackendKind::PipeWire);
    const io::Stream* stream = host.running_stream();
    // More than two cycles show that the callback is really running before the processor is
    // exchanged under it.
    ASSERT_TRUE(PipeWireServer::wait_until([&] { return stream->status().cycles.load() > 2; }, 5s));

    host.replace_processor(second);
    // The same stream object means the switch did not reopen the device. The count of two builds
    // covers one for the opening and one for the replacement.
    EXPECT_EQ(host.running_stream(), stream);
    EXPECT_EQ(host_log.count(log::Level::Info, "audio processor replaced, the stream kept open"), 1);
    EXPECT_EQ(built, 2);
    // The new processor is heard from a later block on, and the meter may still hold the old 0.25,
    // so it is read until 0.5 arrives. Both levels are exact in binary, so comparing with ==
    // works.
    ASSERT_TRUE(PipeWireServer::wait_until([&] { return host.output_meters()->take(0) == 0.5f; }, 5s));
    EXPECT_EQ(stream->status().alloc_violations.load(), 0u);
    host.stop_stream();
    ::unsetenv("JACK_DEFAULT_SERVER");
}

} // namespace
} // namespace orvella::app
