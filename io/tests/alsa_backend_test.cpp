// The ALSA back-end through alsa-lib's user-space PCMs in a private
// configuration (no sound card here): the jack PCM over a private jackd, a
// file PCM that keeps what was played, and a linear PCM that refuses float.
// Plus the pure parts: sample conversions, the device list and the sound-card
// status line over fixture proc trees.

#include "orvella/io/alsa_backend.hpp"

#include "alsa/device_list.hpp"
#include "alsa/sample_format.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "support/jack_server.hpp"
#include "support/pipewire_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <thread>

namespace orvella::io {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvella::testing::TempDir;
using testing::JackServer;
using testing::PipeWireServer;

TEST(AlsaSamples, ConversionsBothWays) {
    using alsa::SampleFormat;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        SampleFormat format;
        float x;
        std::vector<std::uint8_t> bytes;
    };
    // Towards the device the scale is the largest positive integer, so -1.0 in 16 bits is -32767
    // (0x8001), not -32768. Fractions are cut towards zero: 0.5 * 2147483647 = 1073741823.5
    // becomes 0x3fffffff. Values beyond full scale are clamped, NaN becomes 0, and the bytes are
    // little-endian.
    const Case to_device[] = {
        { SampleFormat::S32, 1.5f, { 0xff, 0xff, 0xff, 0x7f } },
        { SampleFormat::S32, -1.0f, { 0x01, 0x00, 0x00, 0x80 } },
        { SampleFormat::S32, nan, { 0, 0, 0, 0 } },
        { SampleFormat::S32, 0.5f, { 0xff, 0xff, 0xff, 0x3f } },
        { SampleFormat::S24_3, -1.0f, { 0x01, 0x00, 0x80 } },
        { SampleFormat::S24_3, 2.0f, { 0xff, 0xff, 0x7f } },
        { SampleFormat::S24_3, nan, { 0, 0, 0 } },
        { SampleFormat::S16, -1.0f, { 0x01, 0x80 } },
        { SampleFormat::S16, 1.0f, { 0xff, 0x7f } },
        { SampleFormat::S16, -0.00001f, { 0x00, 0x00 } },
        { SampleFormat::S16, nan, { 0, 0 } },
    };
    for (const Case& c : to_device) {
        SCOPED_TRACE(static_cast<int>(c.format));
        SCOPED_TRACE(c.x);
        // Filled with 0xAA so that a byte the conversion leaves unwritten shows up as a mismatch,
        // even where 0 is expected.
        std::vector<std::uint8_t> out(alsa::bytes_per_sample(c.format), 0xAA);
        alsa::float_to_sample(c.format, c.x, out.data());
        EXPECT_EQ(out, c.bytes);
    }
    // Floats pass unchanged, unclamped.
    std::uint8_t f32[4];
    alsa::float_to_sample(SampleFormat::F32, 1.5f, f32);
    EXPECT_EQ(std::bit_cast<float>(f32), 1.5f);

    // From the device the divisor is one more than the positive maximum: 0x8000 is -32768 / 32768,
    // exactly -1.0, and 0x7fff stays just below 1.0. The two directions are therefore not exact
    // inverses. The expected values are exact in a float, so plain equality holds.
    const Case from_device[] = {
        { SampleFormat::S32, -1.0f, { 0x00, 0x00, 0x00, 0x80 } },
        { SampleFormat::S32, 0.5f, { 0x00, 0x00, 0x00, 0x40 } },
        { SampleFormat::S24_3, -1.0f, { 0x00, 0x00, 0x80 } },
        { SampleFormat::S24_3, 0.25f, { 0x00, 0x00, 0x20 } },
        { SampleFormat::S16, -1.0f, { 0x00, 0x80 } },
        { SampleFormat::S16, 32767.0f / 32768.0f, { 0xff, 0x7f } },
    };
    for (const Case& c : from_device)
        EXPECT_EQ(alsa::sample_to_float(c.format, c.bytes.data()), c.x) << static_cast<int>(c.format);
}

TEST(AlsaDevices, OnlyDefaultAndHardwareDevicesAreListed) {
    // The third member limits the direction; without it both are probed. The sysdefault, plughw
    // and nameless entries must be dropped before any probe, since probing means opening a device.
    const std::vector<alsa::DeviceHint> hints = {
        { "default", "Default ALSA Output\n(currently PipeWire)", std::nullopt },
        { "sysdefault:CARD=0", "HDA Intel", std::nullopt },
        { "hw:CARD=0,DEV=0", "HDA Intel PCH, ALC3246 Analog\nDirect hardware device", std::nullopt },
        { "plughw:CARD=0,DEV=0", "HDA Intel", std::nullopt },
        { "hw:CARD=1,DEV=0", std::nullopt, "Output" },
        { "hw:CARD=2,DEV=0", "Mic", "Input" },
        { std::nullopt, "nameless", std::nullopt },
    };
    std::vector<std::string> probed;
    // Records the calls in order, then answers 2 channels for capture and 8 for playback, so that
    // swapped directions would show in the result.
    const auto probe = [&](const std::string& name, alsa::PcmDirection d) -> std::optional<std::uint32_t> {
        probed.push_back(name + (d == alsa::PcmDirection::Capture ? " in" : " out"));
        if (name == "hw:CARD=0,DEV=0" && d == alsa::PcmDirection::Playback)
            return std::nullopt; // held by another program
        return d == alsa::PcmDirection::Capture ? 2u : 8u;
    };
    // Line breaks in a description become ", ", and a missing description falls back to the device
    // name. A direction whose probe fails counts 0 channels and marks the entry "(busy)", but the
    // entry stays in the list.
    const std::vector<DeviceInfo> expected = {
        { "default", "Default ALSA Output, (currently PipeWire)", 2, 8, true, true },
        { "hw:CARD=0,DEV=0", "HDA Intel PCH, ALC3246 Analog, Direct hardware device (busy)", 2, 0, false, false },
        { "hw:CARD=1,DEV=0", "hw:CARD=1,DEV=0", 0, 8, false, false },
        { "hw:CARD=2,DEV=0", "Mic", 2, 0, false, false },
    };
    EXPECT_EQ(alsa::devices_from_hints(hints, probe), expected);
    // Capture is probed before playback, and a hint limited to one direction costs one probe only.
    const std::vector<std::string> directions = { "default in", "default out", "hw:CARD=0,DEV=0 in",
                                                  "hw:CARD=0,DEV=0 out", "hw:CARD=1,DEV=0 out", "hw:CARD=2,DEV=0 in" };
    EXPECT_EQ(probed, directions);
}

TEST(AlsaDevices, ProbingCapsChannelsAt64AndFailsForMissingDevices) {
    // The null PCM offers any number of channels.
    EXPECT_EQ(alsa::probe_max_channels("null", alsa::PcmDirection::Playback), 64u);
    EXPECT_EQ(alsa::probe_max_channels("hw:CARD=99,DEV=0", alsa::PcmDirection::Capture), std::nullopt);
}

TEST(AlsaCardStatus, ReportsOpenSubstreamsAndRunningUsbStreamsPerCard) {
    TempDir proc;
    auto write = [&](const std::string& relative, const std::string& text) {
        fs::create_directories((proc / relative).parent_path());
        std::ofstream(proc / relative) << text;
    };
    EXPECT_EQ(sound_card_status(proc.path()), ""); // no asound folder
    // Card 2 has nothing but a closed substream, so it must not appear in the first status line at
    // all.
    write("asound/card2/id", "Idle\n");
    write("asound/card2/pcm0p/sub0/hw_params", "closed\n");
    // The blanks around the id and the carriage returns below must be trimmed away before the text
    // is joined into one line.
    write("asound/card10/id", " USB \n");
    write("asound/card10/pcm0p/sub0/hw_params",
          "access: RW_INTERLEAVED\r\nformat: S32_LE\nsubformat: STD\nchannels: 2\nrate: 48000 (48000/1)\n"
          "period_size: 256\nbuffer_size: 512\n");
    // A blank hw_params counts as not open, just like "closed", so pcm0c is missing from the
    // expected text.
    write("asound/card10/pcm0c/sub0/hw_params", "\n");
    write("asound/card10/stream0", "Playback:\n  Status: Running\n    Interface = 1\n    Packet Size = 200\n"
                                   "    Momentary freq = 48000 Hz (0x6.0000)\n");
    // A stopped USB stream is left out; only stream0, which is running, adds a "usb" part.
    write("asound/card10/stream1", "Capture:\n  Status: Stop\n");
    // Neither a plain file named "cards" nor a folder with a letter after its digits may be taken
    // for a card.
    write("asound/cards", "not a card folder");
    write("asound/card3x/id", "not a card folder either");
    // Of the parameters, access and subformat are dropped and the others keep their order. The
    // Interface line of the USB stream is dropped too.
    EXPECT_EQ(sound_card_status(proc.path()),
              "USB: pcm0p [format: S32_LE, channels: 2, rate: 48000 (48000/1), period_size: 256, buffer_size: 512]; "
              "usb [Status: Running, Packet Size = 200, Momentary freq = 48000 Hz (0x6.0000)]");
    // Now card 2 has an open substream, but its one parameter is not among those shown, hence the
    // empty brackets. Card 10 still comes first, which matches the text order of the folder names
    // and not the numeric order.
    write("asound/card2/pcm1p/sub0/hw_params", "access: MMAP\n");
    EXPECT_EQ(sound_card_status(proc.path()).substr(0, 5), "USB: ");
    EXPECT_NE(sound_card_status(proc.path()).find(" | Idle: pcm1p []"), std::string::npos);
}

// A private alsa-lib configuration: the system's, plus PCMs over the test's
// JACK server.
struct AlsaConfig {
    // Must stay the first member: the two paths below are initialised from it.
    TempDir dir;
    fs::path played = dir / "played.raw";
    fs::path played_s32 = dir / "played-s32.raw";
    std::string saved;
    // Tells a variable that was unset from one that was set to an empty string, so the destructor
    // can restore either.
    bool had_saved = false;

    AlsaConfig() {
        const fs::path file = dir / "asound.conf";
        // The first line includes the system's configuration, which keeps names such as "null"
        // usable. orvella_linear writes S32 into orvella_s32_file, which records those integers
        // before plug converts them for the JACK PCM. The file therefore shows what the linear PCM
        // delivered, not what reached the server.
        std::ofstream(file) << "</usr/share/alsa/alsa.conf>\n"
                               "pcm.orvella_jack {\n  type jack\n"
                               "  playback_ports { 0 system:playback_1 1 system:playback_2 }\n"
                               "  capture_ports { 0 system:capture_1 1 system:capture_2 }\n}\n"
                               "pcm.orvella_file {\n  type file\n  slave.pcm \"orvella_jack\"\n"
                               "  file \""
                            << played.string()
                            << "\"\n  format \"raw\"\n}\n"
                               "pcm.orvella_s32_file {\n  type file\n  slave.pcm \"plug:orvella_jack\"\n"
                               "  file \""
                            << played_s32.string()
                            << "\"\n  format \"raw\"\n}\n"
                               "pcm.orvella_linear {\n  type linear\n"
                               "  slave { pcm \"orvella_s32_file\" format S32_LE }\n}\n";
        if (const char* old = std::getenv("ALSA_CONFIG_PATH")) {
            // The text is copied because the setenv below may invalidate the pointer that getenv
            // returned.
            saved = old;
            had_saved = true;
        }
        ::setenv("ALSA_CONFIG_PATH", file.c_str(), 1);
    }
    ~AlsaConfig() {
        if (had_saved)
            ::setenv("ALSA_CONFIG_PATH", saved.c_str(), 1);
        else
            ::unsetenv("ALSA_CONFIG_PATH");
    }
};

// Writes a known ramp: sample i of channel c is (i mod 1000) / 1000 - c,
// with 1.5 and NaN at fixed places.
class RampCallback final : public AudioCallback {
public:
    // The position carries on from block to block, so the ramp in the file does not depend on how
    // the device divides it into periods.
    void process(BlockBuffers& buffers, const BlockInfo&) override {
        for (std::size_t c = 0; c < buffers.outputs.size(); ++c)
            for (std::uint64_t i = 0; i < buffers.frames; ++i)
                buffers.outputs[c][i] = value(c, written_ + i);
        written_ += buffers.frames;
    }
    // Static, so that a test can compute the expected sample without the callback. Frame 250 gives
    // 0.25 on channel 0 and -0.75 on channel 1. Frames 7, 1007, 2007 and so on are 1.5 on every
    // channel, and those ending in 009 are NaN.
    static float value(std::size_t c, std::uint64_t i) {
        if (i % 1000 == 7)
            return 1.5f;
        if (i % 1000 == 9)
            return std::numeric_limits<float>::quiet_NaN();
        return static_cast<float>(i % 1000) / 1000.0f - static_cast<float>(c);
    }

private:
    std::uint64_t written_ = 0;
};

struct AlsaStreamTest : ::testing::Test {
    // The order of these members matters. The configuration is in the environment before the
    // back-end is created, and since destruction runs backwards, the back-end goes first, then the
    // server, and the environment is restored last.
    AlsaConfig config;
    // Empty until a test calls emplace, so tests that need no server do not start one.
    std::optional<JackServer> server;
    std::unique_ptr<Backend> backend = std::move(create_alsa_backend()).value();

    BackendResult<std::unique_ptr<Stream>> open(StreamConfig stream) {
        return open_stream(*backend, stream, std::make_unique<RampCallback>());
    }

    // Runs until the device has taken `bytes` bytes, then stops the stream.
    // `xruns` receives the stream's count: a restart after one puts fresh
    // silence into the file, so exact comparisons only hold without them.
    static std::vector<std::uint8_t> played(std::unique_ptr<Stream> stream, const fs::path& file, std::size_t bytes,
                                            std::uint64_t* xruns = nullptr) {
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return the bytes.
        EXPECT_TRUE(PipeWireServer::wait_until(
            [&] {
                std::error_code error;
                // On failure file_size returns the largest possible value, which would pass the
                // comparison, so the error has to be checked as well. A file that does not exist
                // yet thus means waiting on.
                return fs::file_size(file, error) >= bytes && !error;
            },
            20s));
        EXPECT_FALSE(stream->status().failed.load());
        // The count has to be read now, as the status belongs to the stream that is destroyed
        // next.
        if (xruns)
            *xruns = stream->status().xruns.load();
        // Destroying the stream ends playback, so the file no longer grows while it is read. It
        // may hold more than the requested bytes.
        stream.reset();
        std::ifstream in(file, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }
};

TEST_F(AlsaStreamTest, FloatDeviceKeepsTheCallbacksOutputExactly) {
    server.emplace();
    ASSERT_EQ(server->error(), "");
    StreamConfig stream;
    stream.output_device = "orvella_file";
    const std::size_t frames = 4096;
    // A loaded machine can make the unprivileged server miss a period; such a
    // run says nothing about the conversion, so it is played again.
    std::vector<std::uint8_t> bytes;
    // Starts at 1 only to let the loop in; the first run overwrites it.
    std::uint64_t xruns = 1;
    for (int attempt = 0; attempt < 4 && xruns > 0; ++attempt) {
        std::error_code ignored;
        // A file left from the previous attempt could satisfy the size check at once with old
        // samples. The first attempt has nothing to remove, so the error is ignored.
        fs::remove(config.played, ignored);
        auto opened = open(stream);
        ASSERT_TRUE(opened) << opened.error().message();
        EXPECT_EQ((*opened)->info().device, "in: none, out: orvella_file");
        EXPECT_EQ((*opened)->info().sample_rate, 48000u);
        // 4096 frames of 2 channels with 4 bytes per float make 32768 bytes, leading silence
        // included.
        bytes = played(std::move(opened).value(), config.played, frames * 2 * 4, &xruns);
    }
    if (xruns > 0)
        GTEST_SKIP() << "every run had an xrun on this machine";
    // Two periods of silence lead; the ramp follows, interleaved.
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    const auto lead = std::find_if(samples.begin(), samples.end(), [](float x) { return x != 0.0f; });
    ASSERT_NE(lead, samples.end());
    // The ramp's first frame is (0, -1): its first non-zero sample is channel 1.
    const std::size_t start = static_cast<std::size_t>(lead - samples.begin()) - 1;
    // Covers two passes of the ramp with their 1.5 and NaN frames; the second condition ends the
    // loop early if silence took up part of the file.
    for (std::uint64_t i = 0; i < 2000 && start + 2 * i + 1 < samples.size(); ++i) {
        for (std::size_t c = 0; c < 2; ++c) {
            const float want = RampCallback::value(c, i);
            const float got = samples[start + 2 * i + c];
            // NaN is unequal to itself, so ASSERT_EQ would fail even for a sample that was kept
            // correctly.
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(got)) << i;
            else
                ASSERT_EQ(got, want) << "frame " << i << " channel " << c;
        }
    }
}

/** Silence, stalling once for a tenth of a second when armed. */
class StallOnce final : public AudioCallback {
public:
    void process(BlockBuffers& buffers, const BlockInfo&) override {
        buffers.silence_outputs();
        // The exchange reads and disarms in one step, so one arming causes one stall. The flags
        // are atomic because the test thread sets and reads them while the audio thread runs.
        if (armed.exchange(false)) {
            // At 48000 Hz a period of 256 frames lasts about 5.3 ms, so the sleep spans nearly 19
            // of them.
            std::this_thread::sleep_for(100ms);
            stalled = true;
        }
        periods.fetch_add(1);
    }
    std::atomic<bool> armed{ false };
    std::atomic<bool> stalled{ false };
    std::atomic<std::uint64_t> periods{ 0 };
};

TEST_F(AlsaStreamTest, APeriodThatStallsTheAudioThreadIsCountedAsAnXrun) {
    server.emplace();
    ASSERT_EQ(server->error(), "");
    StreamConfig stream;
    stream.output_device = "orvella_jack";
    auto callback = std::make_unique<StallOnce>();
    // Ownership moves into open_stream below, so this pointer may be used only while the stream is
    // alive.
    auto* calls = callback.get();
    auto opened = open_stream(*backend, stream, std::move(callback));
    ASSERT_TRUE(opened) << opened.error().message();
    ASSERT_TRUE(PipeWireServer::wait_until([&] { return calls->periods > 20; }, 20s));
    // Taken after more than 20 periods, so that xruns during start-up are not credited to the
    // stall.
    const std::uint64_t before = (*opened)->status().xruns;
    calls->armed = true;
    ASSERT_TRUE(PipeWireServer::wait_until([&] { return calls->stalled.load(); }, 20s));
    const std::uint64_t at_stall = calls->periods;
    // Further periods after the stall prove that the stream was restarted and did not just count
    // the xrun and stop.
    ASSERT_TRUE(PipeWireServer::wait_until([&] { return calls->periods > at_stall + 20; }, 20s));
    // The device ran dry while the thread stalled; the restart plays on.
    EXPECT_GE((*opened)->status().xruns - before, 1u);
    EXPECT_FALSE((*opened)->status().failed);
}

TEST_F(AlsaStreamTest, DeviceRefusingFloatGetsClampedIntegers) {
    server.emplace();
    ASSERT_EQ(server->error(), "");
    StreamConfig stream;
    stream.output_device = "orvella_linear";
    auto opened = open(stream);
    ASSERT_TRUE(opened) << opened.error().message();
    const auto bytes = played(std::move(opened).value(), config.played_s32, 4096 * 2 * 4);
    std::vector<std::int32_t> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    // Frame 1 of the ramp on channel 0 is 0.001; find the ramp's start by it.
    const std::int32_t first = static_cast<std::int32_t>(0.001f * 2147483647.0);
    const auto at = std::find(samples.begin(), samples.end(), first);
    ASSERT_NE(at, samples.end());
    // Frame 1 of channel 0 lies two samples after the ramp's start, as the channels are
    // interleaved.
    const std::size_t start = static_cast<std::size_t>(at - samples.begin()) - 2;
    EXPECT_EQ(samples[start + 2 * 7], 2147483647);     // 1.5 clamps to full scale
    EXPECT_EQ(samples[start + 2 * 9], 0);              // NaN
    EXPECT_EQ(samples[start + 2 * 0 + 1], -2147483647); // channel 1 at -1.0
}

TEST_F(AlsaStreamTest, CaptureFollowsThePlaybackDevicesRateAndPeriod) {
    server.emplace();
    ASSERT_EQ(server->error(), "");
    // The jack PCM runs at the server's rate and in multiples of its period;
    // the null PCM takes whatever it is asked for.
    StreamConfig duplex;
    duplex.input_device = "null";
    duplex.output_device = "orvella_jack";
    duplex.inputs = 2;
    // Deliberately not the server's rate: playback comes up at 48000, and the capture side has to
    // be opened with that and not with 44100.
    duplex.sample_rate = 44100;
    auto opened = open(duplex);
    ASSERT_TRUE(opened) << opened.error().message();
    EXPECT_EQ((*opened)->info().device, "in: null, out: orvella_jack");
    EXPECT_EQ((*opened)->info().sample_rate, 48000u);
    EXPECT_TRUE(PipeWireServer::wait_until([&] { return (*opened)->status().cycles.load() > 4; }, 20s));
    opened->reset();

    // The JACK PCM cannot run 100 frames and settles on 256, while the null PCM accepts 100. The
    // rates agree but the periods do not, so opening fails instead of running the two sides
    // unevenly.
    duplex.buffer_size = 100;
    auto mismatched = open(duplex);
    ASSERT_FALSE(mismatched);
    EXPECT_EQ(mismatched.error().kind, BackendError::Kind::UnsupportedConfig);
    EXPECT_EQ(mismatched.error().message(),
              "unsupported configuration: capture runs at 48000 Hz / 100 frames, playback at 48000 Hz / 256 frames");
    // Both devices were closed: the jack PCM's client is gone from the server.
    const auto ports = server->ports();
    EXPECT_TRUE(std::none_of(ports.begin(), ports.end(),
                             [](const std::string& p) { return p.find("alsa") != std::string::npos; }))
        << ports.size();
}

TEST_F(AlsaStreamTest, OpeningRefusalsAndFailures) {
    StreamConfig too_many;
    // One more than the limit of 64 channels.
    too_many.inputs = 65;
    EXPECT_EQ(open(too_many).error(), BackendError::unsupported_config(too_many));
    StreamConfig no_period;
    no_period.buffer_size = 0;
    EXPECT_EQ(open(no_period).error(), BackendError::unsupported_config(no_period));

    // The jack PCM with no server to talk to.
    ::setenv("JACK_DEFAULT_SERVER", ("orvella-nobody-" + std::to_string(::getpid())).c_str(), 1);
    StreamConfig stream;
    stream.output_device = "orvella_jack";
    // The variable must be set during this call. It is removed before the ASSERT, which would
    // otherwise leave the test early on failure and pass the setting on to later tests.
    auto refused = open(stream);
    ::unsetenv("JACK_DEFAULT_SERVER");
    ASSERT_FALSE(refused);
    // rfind with position 0 can match only at the very start, so this tests the prefix. The error
    // text that alsa-lib adds after it is left open.
    EXPECT_EQ(refused.error().message().rfind(
                  "ALSA error: orvella_jack: ALSA function 'snd_pcm_open' failed with error '", 0),
              0u)
        << refused.error().message();
}

TEST_F(AlsaStreamTest, StreamWithoutDevicesWaitsInsteadOfSpinning) {
    StreamConfig none;
    // With both counts at 0 no device is opened, not even the default one. Nothing then dictates a
    // period, and the info reports a buffer size of 0.
    none.inputs = 0;
    none.outputs = 0;
    auto opened = open(none);
    ASSERT_TRUE(opened) << opened.error().message();
    EXPECT_EQ((*opened)->info().device, "in: none, out: none");
    EXPECT_EQ((*opened)->info().buffer_size, 0u);
    opened->reset(); // joins promptly
}

} // namespace
} // namespace orvella::io
