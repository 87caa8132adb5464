/*
 * Follows a backend from its name to the callback it drives: parsing the name, creating or
 * auto-detecting the backend, opening a stream and handing the callback over through a callback
 * source. No test here opens a stream successfully; a backend that refuses and a source used
 * directly take its place, so ownership and silence can be checked by counting live objects and
 * samples. Error and debug texts are compared literally, so a change of wording has to be made
 * here as well. Auto-detection is steered through environment variables, because it is called
 * without arguments.
 */
#include "orvella/io/audio_buffers.hpp"
#include "orvella/io/backend.hpp"
#include "orvella/testing/log_capture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace orvella::io {
namespace {

// The rows that yield nullopt are near misses: a space before, after or inside the name, a
// trailing newline, a letter too few ("jac") or too many ("dummyx"). The parser therefore must
// neither trim nor match prefixes. "auto" is no kind either.
TEST(BackendKind, ParsesWholeNamesIgnoringAsciiCase) {
    struct Case {
        const char* text;
        std::optional<BackendKind> kind;
    };
    const Case cases[] = {
        { "pipewire", BackendKind::PipeWire }, { "PipeWire", BackendKind::PipeWire },
        { "jack", BackendKind::Jack },         { "JACK", BackendKind::Jack },
        { "Jack", BackendKind::Jack },         { "ALSA", BackendKind::Alsa },
        { "wasapi", BackendKind::Wasapi },     { "Asio", BackendKind::Asio },
        { "coreaudio", BackendKind::CoreAudio }, { "dummy", BackendKind::Dummy },
        { "", std::nullopt },                  { "auto", std::nullopt },
        { "jack ", std::nullopt },             { " jack", std::nullopt },
        { "pipe wire", std::nullopt },         { "alsa\n", std::nullopt },
        { "jac", std::nullopt },               { "dummyx", std::nullopt },
    };
    for (const auto& c : cases) {
        // The quotes make a stray space visible in a failure, as in "jack ".
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(parse_backend_kind(c.text), c.kind);
    }
}

// The input device stays unset so that the text shows both forms of an optional: None, and Some
// with its value in quotes. A buffer size of 0 and 65 outputs are merely printed; building the
// error does not judge them.
TEST(BackendError, DisplayTexts) {
    StreamConfig config;
    config.output_device = "hw:0";
    config.sample_rate = 44100;
    config.buffer_size = 0;
    config.inputs = 1;
    config.outputs = 65;
    struct Case {
        BackendError error;
        const char* text;
    };
    const Case cases[] = {
        { BackendError::unavailable(BackendKind::Jack),
          "JACK backend is not available on this system" },
        { BackendError::no_backend(), "no audio backend available" },
        { BackendError::device_not_found("Dummy"), "device not found: Dummy" },
        { BackendError::unsupported_config(config),
          "unsupported configuration: StreamConfig { input_device: None, output_device: "
          "Some(\"hw:0\"), sample_rate: Some(44100), buffer_size: 0, inputs: 1, outputs: 65 }" },
        { BackendError::failure(BackendKind::PipeWire, "timed out opening stream"),
          "PipeWire error: timed out opening stream" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.message(), c.text);
}

TEST(Backend, KindsOfOtherPlatformsAreUnavailable) {
    for (auto kind : { BackendKind::Wasapi, BackendKind::Asio, BackendKind::CoreAudio }) {
        // A kind that cannot exist here comes back as an error value that names the kind asked
        // for.
        auto backend = Backend::create(kind);
        ASSERT_FALSE(backend);
        EXPECT_EQ(backend.error(), BackendError::unavailable(kind));
    }
    // rfind with start position 0 can match only at the beginning, so the result 0 means "starts
    // with CoreAudio".
    EXPECT_EQ(Backend::create(BackendKind::CoreAudio).error().message().rfind("CoreAudio", 0), 0u);
}

// PipeWire and JACK are both made unreachable, which leaves ALSA. The order of the two log lines
// is what proves the order of the attempts.
TEST(Backend, AutoDetectionTriesPipeWireThenJackThenAlsaAndLogsEachRefusal) {
    // Nor a JACK server under a name nobody uses.
    setenv("JACK_DEFAULT_SERVER", ("orvella-nobody-" + std::to_string(::getpid())).c_str(), 1);
    // No server can answer in an empty runtime folder.
    const auto empty = std::filesystem::temp_directory_path() /
                       ("orvella-no-server-" + std::to_string(::getpid()));
    // The process id in the folder name keeps test programs running side by side apart.
    std::filesystem::create_directories(empty);
    setenv("PIPEWIRE_RUNTIME_DIR", empty.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", empty.c_str(), 1);
    // An inherited value could still name a remote elsewhere and get round the empty folder.
    unsetenv("PIPEWIRE_REMOTE");

    // The capture has to exist before the call, since the refusals are logged while it runs.
    log::testing::LogCapture log("orvella_io::backend");
    auto backend = open_default_backend();
    // Removed ahead of the assertions, because a failing ASSERT leaves the test at once and the
    // folder would stay behind.
    std::filesystem::remove_all(empty);

    // ALSA needs no server: it is always there to fall back on.
    ASSERT_TRUE(backend);
    EXPECT_EQ((*backend)->kind(), BackendKind::Alsa);
    const std::vector<std::string> expected = {
        "info PipeWire backend unavailable: PipeWire backend is not available on this system",
        "info JACK backend unavailable: JACK backend is not available on this system",
    };
    EXPECT_EQ(log.lines(), expected);
}

// Tracks how many of its objects are alive in a counter owned by the test, which must outlive
// them. Its output of 0.25 cannot be mistaken for silence.
class CountedCallback : public AudioCallback {
public:
    explicit CountedCallback(int& alive) : alive_(alive) { ++alive_; }
    ~CountedCallback() override { --alive_; }
    void process(BlockBuffers& buffers, const BlockInfo&) override {
        for (float* channel : buffers.outputs)
            std::fill_n(channel, buffers.frames, 0.25f);
    }

private:
    int& alive_;
};

// Refuses each open without taking the callback from the source, so releasing it is left to
// open_stream. The other overrides only satisfy the interface.
class RefusingBackend final : public Backend {
public:
    std::string debug_text() const override { return "RefusingBackend"; }
    BackendKind kind() const override { return BackendKind::Dummy; }
    BackendResult<std::vector<DeviceInfo>> devices() override { return std::vector<DeviceInfo> {}; }
    std::uint64_t device_generation() const override { return 0; }
    BackendResult<std::unique_ptr<Stream>> open(const StreamConfig& config,
                                                CallbackSource&) override {
        return fail(BackendError::unsupported_config(config));
    }
};

// The counter rises to 1 when the callback is made and must be back at 0 once open_stream has
// returned, while the error still has the kind the backend gave it.
TEST(Backend, OpenStreamReleasesAnUntakenCallbackAndPassesTheErrorOn) {
    int alive = 0;
    RefusingBackend backend;
    auto stream = open_stream(backend, StreamConfig {}, std::make_unique<CountedCallback>(alive));
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error().kind, BackendError::Kind::UnsupportedConfig);
    EXPECT_EQ(alive, 0);
}

// A source owns one callback and can give it away once. A further take still returns a usable
// callback, one that writes zeros, so the caller never has to handle null.
TEST(CallbackSource, SecondTakeYieldsSilence) {
    int alive = 0;
    ReadyCallbackSource source(std::make_unique<CountedCallback>(alive));
    AudioBuffers buffers(0, 2, 64);
    auto first = source.take(StreamInfo {});
    auto second = source.take(StreamInfo {});
    ASSERT_TRUE(first && second);

    // Both callbacks get the same block. The 0.25 left by the first shows that the second really
    // writes its zeros.
    auto block = buffers.block(64);
    first->process(block, BlockInfo {});
    EXPECT_EQ(buffers.outputs[1][63], 0.25f);
    second->process(block, BlockInfo {});
    for (const auto& channel : buffers.outputs)
        EXPECT_EQ(std::count(channel.begin(), channel.end(), 0.0f), 64);
}

// The limit is inclusive: 512 frames of 512 are accepted, 513 end the process. EXPECT_DEATH runs
// that call in a child process, so the test itself goes on.
TEST(AudioBuffers, ChannelsAreZeroedAndBlocksAreBoundedByMaxFrames) {
    AudioBuffers buffers(0, 2, 512);
    EXPECT_TRUE(buffers.inputs.empty());
    ASSERT_EQ(buffers.outputs.size(), 2u);
    for (const auto& channel : buffers.outputs) {
        EXPECT_EQ(channel.size(), 512u);
        EXPECT_EQ(std::count(channel.begin(), channel.end(), 0.0f), 512);
    }
    const auto block = buffers.block(512);
    EXPECT_EQ(block.frames, 512u);
    // A block points into the channels and copies nothing, so it must not outlive the buffers.
    EXPECT_EQ(block.outputs[1], buffers.outputs[1].data());
    EXPECT_DEATH(buffers.block(513), "assertion failed: frames <= self.max_frames");
}

// Loads are stored as the bit pattern of a float in a 32-bit integer, and the debug text prints
// that integer: 1.0f is 0x3F800000, which is 1065353216. The comma in the search makes sure the
// number ends there.
TEST(StreamStatus, StartsAtZeroAndPrintsLoadsAsStoredBits) {
    StreamStatus status;
    EXPECT_EQ(debug_text(status),
              "StreamStatus { cycles: 0, xruns: 0, alloc_violations: 0, panicked: false, "
              "failed: false, frames: 0, sample_rate: 0, load: 0, load_peak: 0 }");
    EXPECT_EQ(status.load_value(), 0.0f);
    EXPECT_EQ(status.load_peak_value(), 0.0f);
    status.load.store(std::bit_cast<std::uint32_t>(1.0f));
    EXPECT_NE(debug_text(status).find("load: 1065353216,"), std::string::npos);
}

// Two bumps through the copy are read as 2 through the first object, so copying a watcher must
// share its counter and not start a new one.
TEST(DeviceWatcher, CopiesShareOneGeneration) {
    DeviceWatcher a;
    DeviceWatcher b = a;
    b.bump();
    b.bump();
    EXPECT_EQ(a.generation(), 2u);
    EXPECT_EQ(a.debug_text(), "DeviceWatcher { generation: 2, .. }");
}

} // namespace
} // namespace orvella::io
