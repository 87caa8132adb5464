// `orvella render` and `orvella play` run as the built program: what they
// write, what they print, and how they refuse.

#include "audio/play_render.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/core/project_file/project_save.hpp"
#include "orvella/engine/media/media_loader.hpp"
#include "orvella/engine_testing/loudest.hpp"
#include "orvella/media/decode_file.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/plugins/scan_database.hpp"
#include "orvella/testing/file_size_limit.hpp"
#include "orvella/testing/float_wav.hpp"
#include "orvella/testing/sparse_file.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "support/run_orvella.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <regex>
#include <set>
#include <sys/resource.h>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

class PlayRender : public ::testing::Test {
protected:
    orvella::testing::TempDir dir;

    Args env() const { return testing::private_home_environment(dir.path()); }
    testing::RunResult run(const Args& args) const { return testing::run_orvella(args, env()); }

    /** A float WAV of `frames` frames: a different sine per channel. */
    fs::path tone(const std::string& name, std::size_t channels, std::uint32_t rate, std::size_t frames,
                  float amplitude = 0.5f) const {
        std::vector<std::vector<float>> data(channels, std::vector<float>(frames));
        for (std::size_t c = 0; c < channels; ++c)
            for (std::size_t i = 0; i < frames; ++i)
                data[c][i] = amplitude * static_cast<float>(std::sin(0.01 * (c + 1) * static_cast<double>(i)));
        const fs::path file = dir / name;
        EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create(std::move(data), rate)));
        return file;
    }

    media::AudioData decode(const fs::path& file) const {
        auto decoded = media::decode_file(file);
        EXPECT_TRUE(decoded);
        return decoded ? std::move(*decoded) : media::AudioData{};
    }

    /** A saved project at `rate` whose one clip plays `frames` frames (no
        clip for 0). */
    fs::path project_ending_at(std::uint32_t rate, std::size_t frames) const {
        const fs::path file = dir / ("p" + std::to_string(frames)) / "Song.kesto";
        fs::create_directories(file.parent_path());
        const fs::path audio = tone("src" + std::to_string(frames) + ".wav", 1, rate, frames);
        Project p = Project::create("Song", rate);
        const auto source = p.alloc_id();
        p.sources[source] = Source{ FilePath(audio), 1, rate, frames };
        const auto track = p.add_track("A");
        if (frames != 0) {
            EXPECT_TRUE(p.add_audio_clip(track, source, 0));
        }
        EXPECT_TRUE(save_project_file(p, file));
        return file;
    }
};

TEST_F(PlayRender, OneStereoFileComesBackSampleForSample) {
    const fs::path in = tone("in.wav", 2, 48000, 24000);
    const fs::path out = dir / "mix.wav";
    const auto result = run({ "render", in.string(), "--output", out.string() });
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Imported in\nRendered 0.5 s at 48000 Hz to " + out.string() + "\n");
    EXPECT_EQ(decode(out), decode(in));
}

// A file of more than two channels plays its first two, and says so.
TEST_F(PlayRender, AFileOfSixChannelsPlaysItsFirstTwoAndSaysSo) {
    const fs::path in = tone("six.wav", 6, 48000, 24000);
    const fs::path out = dir / "mix.wav";
    const auto result = run({ "render", in.string(), "--output", out.string() });
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "six has 6 channels: only the first two play\nImported six\nRendered 0.5 s at 48000 Hz to " +
                              out.string() + "\n");
    const media::AudioData six = decode(in);
    ASSERT_EQ(six.channel_count(), 6u);
    const media::AudioData mix = decode(out);
    ASSERT_EQ(mix.channel_count(), 2u);
    EXPECT_EQ(mix.channels[0], six.channels[0]);
    EXPECT_EQ(mix.channels[1], six.channels[1]);
}

// Mono float files as sox and FFmpeg write them, their samples at bytes 58
// and 114, are played from the files themselves: nothing goes into the
// decoded cache, and the mix holds the decoder's samples bit for bit.
TEST_F(PlayRender, MonoFloatFilesOfOtherProgramsPlayFromWhereTheyLie) {
    using orvella::testing::FloatWavLayout;
    std::vector<float> samples(24000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * static_cast<float>(std::sin(0.013 * static_cast<double>(i)));
    const fs::path decoded_cache = dir / "home" / ".cache" / "orvella" / "decoded";
    for (const FloatWavLayout layout : { FloatWavLayout::Sox, FloatWavLayout::Ffmpeg }) {
        const std::string name = layout == FloatWavLayout::Sox ? "sox" : "ffmpeg";
        SCOPED_TRACE(name);
        const fs::path in = dir / (name + ".wav");
        ASSERT_TRUE(orvella::testing::write_float_wav(in, samples, 48000, layout));
        const fs::path out = dir / (name + "-mix.wav");
        const auto result = run({ "render", in.string(), "--output", out.string() });
        ASSERT_EQ(result.status, 0) << result.err;
        std::error_code ec;
        EXPECT_TRUE(fs::is_empty(decoded_cache, ec) || !fs::exists(decoded_cache)) << "a copy went into the cache";
        const media::AudioData mix = decode(out);
        ASSERT_EQ(mix.channel_count(), 2u);
        EXPECT_EQ(mix.channels[0], samples);
        EXPECT_EQ(mix.channels[1], samples);
    }
}

TEST_F(PlayRender, TwoTracksSumThroughTheirFaders) {
    const float amplitude = std::pow(10.0f, -12.0f / 20.0f);
    const fs::path a = tone("a.wav", 2, 48000, 12000, amplitude);
    const fs::path b = tone("b.wav", 2, 48000, 9000, amplitude);
    const fs::path out = dir / "mix.wav";
    const auto result = run({ "render", a.string(), b.string(), "--output", out.string() });
    ASSERT_EQ(result.status, 0) << result.err;
    const media::AudioData mix = decode(out);
    ASSERT_EQ(mix.frames, 12000u);

    // Each imported track at its fader's defaults, 0 dB and centre, through
    // the constant-power law scaled to unity at the centre; the shorter file
    // ends in silence.
    const auto fader = [](double gain_db, double pan) {
        const double g = std::pow(10.0, gain_db / 20.0);
        return std::array<float, 2> { static_cast<float>(std::sin((1.0 - pan) * std::numbers::pi / 4.0) * g * std::numbers::sqrt2),
                                      static_cast<float>(std::sin((pan + 1.0) * std::numbers::pi / 4.0) * g * std::numbers::sqrt2) };
    };
    const auto gains = fader(0.0, 0.0);
    const media::AudioData first = decode(a);
    const media::AudioData second = decode(b);
    ASSERT_EQ(first.frames, 12000u);
    ASSERT_EQ(second.frames, 9000u);
    std::vector<std::vector<float>> expect = first.copy_channels();
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < first.frames; ++i)
            expect[c][i] = gains[c] * first.channels[c][i] +
                                    (i < second.frames ? gains[c] * second.channels[c][i] : 0.0f);
    const float floor = std::pow(10.0f, -120.0f / 20.0f);
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < mix.frames; ++i)
            ASSERT_NEAR(mix.channels[c][i], expect[c][i], floor) << "channel " << c << " frame " << i;
}

TEST_F(PlayRender, EveryTrackIsHeardAfterManySeparateLoads) {
    // Each file that finishes loading updates the graph before any block
    // runs, more times than a player's ring holds: the render must still
    // play the final clip list of every track.
    constexpr int k_tracks = 24;
    constexpr std::size_t k_frames = 4800;
    Project p = Project::create("Big", 48000);
    std::vector<float> expect(2 * k_frames, 0.0f);
    for (int t = 0; t < k_tracks; ++t) {
        const fs::path audio = tone("big" + std::to_string(t) + ".wav", 2, 48000, k_frames, 0.01f * (1 + t % 5));
        const media::AudioData data = decode(audio);
        for (std::size_t i = 0; i < k_frames; ++i)
            for (std::size_t c = 0; c < 2; ++c)
                expect[2 * i + c] += data.channels[c][i];
        const auto source = p.alloc_id();
        p.sources[source] = Source{ FilePath(audio), 2, 48000, k_frames };
        const auto track = p.add_track("T" + std::to_string(t));
        ASSERT_TRUE(p.add_audio_clip(track, source, 0));
    }
    auto jobs = std::make_shared<std::deque<engine::LoaderJob>>();
    ui::DocumentEnv env = ui::DocumentEnv::system();
    env.loader = [jobs](engine::LoaderJob job) { jobs->push_back(std::move(job)); };
    ui::Document doc = ui::Document::create(p, dir / "Big.kesto", ui::AppFolders{}, false, env);
    doc.poll(); // the pool starts every load
    ASSERT_EQ(jobs->size(), static_cast<std::size_t>(k_tracks));
    while (!jobs->empty()) {
        engine::run_media_load(std::move(jobs->front()));
        jobs->pop_front();
        doc.poll();
    }

    auto mix = render_document(doc, 48000, std::nullopt);
    ASSERT_TRUE(mix) << mix.error().full_text();
    ASSERT_EQ(mix->audio.frames, k_frames);
    for (std::size_t i = 0; i < k_frames; ++i)
        for (std::size_t c = 0; c < 2; ++c)
            ASSERT_NEAR(mix->audio.channels[c][i], expect[2 * i + c], 1e-5) << "channel " << c << " frame " << i;
}

TEST_F(PlayRender, LengthFollowsSecondsOrTheProjectEndAtTheRenderRate) {
    struct Case {
        Args extra;
        std::string file;
        std::uint64_t frames;
        std::string line;
    };
    const fs::path in = tone("in.wav", 2, 48000, 480);
    const Case cases[] = {
        { { "--seconds", "2.5", "--rate", "44100" }, in.string(), 110250, "Rendered 2.5 s at 44100 Hz" },
        // 101429 frames, as a tail of 101429 / 44100 s, is 101428.99... frames.
        { { "--seconds", "2.3", "--rate", "44100" }, in.string(), 101429, "Rendered 2.3 s at 44100 Hz" },
        { { "--seconds", "0" }, in.string(), 0, "Rendered 0.0 s at 48000 Hz" },  // a header and no frames
        { {}, project_ending_at(44100, 441).string(), 480, "Rendered 0.0 s at 48000 Hz" },
        { {}, project_ending_at(44100, 100).string(), 109, "Rendered 0.0 s at 48000 Hz" },
        { { "--rate", "44100" }, project_ending_at(44100, 100).string(), 100, "Rendered 0.0 s at 44100 Hz" },
        { {}, project_ending_at(48000, 0).string(), 0, "Rendered 0.0 s at 48000 Hz" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.frames));
        const fs::path out = dir / "len.wav";
        Args args{ "render", c.file, "--output", out.string() };
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto result = run(args);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find(c.line + " to " + out.string() + "\n"), std::string::npos) << result.out;
        std::ifstream wav(out, std::ios::binary | std::ios::ate);
        EXPECT_EQ(static_cast<std::uint64_t>(wav.tellg()), 44 + c.frames * 8) << "two float channels";
    }
}

TEST_F(PlayRender, BadProjectsAndOutputsEndWithTheReasonAndNoFile) {
    const fs::path in = tone("in.wav", 1, 48000, 480);
    const fs::path other = dir / "other.kesto";
    std::ofstream(other) << R"({"format": "something-else", "version": 1})";
    const fs::path newer = dir / "newer.kesto";
    std::ofstream(newer) << R"({"format": "orvella-project", "version": 5, "project": {}})";
    const fs::path blocker = dir / "blocker";
    std::ofstream(blocker) << "a file, not a folder";
    // A sparse 64 GiB project ended the render with bad_alloc (status 134).
    const fs::path huge = dir / "huge.kesto";
    ASSERT_TRUE(orvella::testing::make_sparse(huge, orvella::testing::k_sparse_huge_bytes));
    const fs::path out = dir / "out.wav";

    struct Case {
        Args args;
        std::string error;
        bool exact;
    };
    const std::string missing = (dir / "missing.kesto").string();
    const Case cases[] = {
        { { "render", missing, "--output", out.string() },
          "error: cannot open " + missing + ": No such file or directory (os error 2)\n", true },
        { { "render", other.string(), "--output", out.string() },
          "error: cannot open " + other.string() + ": not an Orvella project: ", false },
        { { "render", huge.string(), "--output", out.string() },
          "error: cannot open " + huge.string() + ": " + huge.string() + " is larger than 256 MB\n", true },
        { { "render", newer.string(), "--output", out.string() },
          "error: cannot open " + newer.string() +
              ": project saved by a newer Orvella (format 5, this version reads up to 4)\n",
          true },
        { { "render", in.string(), "--output", (blocker / "out.wav").string() },
          "error: cannot write " + (blocker / "out.wav").string() + ": Not a directory", false },
        // A WAV file declaring 0 Hz would play nowhere: refused with the range.
        { { "render", in.string(), "--output", out.string(), "--rate", "0" },
          "error: invalid value '0' for --rate: a rate from 8000 to 768000 Hz\n", false },
        { { "render", in.string(), "--output", out.string(), "--seconds", "-1" }, "error: --seconds must be", false },
        { { "render", in.string(), "--output", out.string(), "--seconds", "nan" }, "error: --seconds must be", false },
        { { "render", in.string(), "--output", out.string(), "--seconds", "1e9" }, "error: --seconds 1000000000 is too long",
          false },
        { { "play", in.string(), "--backend", "dummy", "--seconds", "inf" }, "error: --seconds must be", false },
        { { "play", in.string(), "--backend", "dummy", "--seconds", "1e300" }, "error: --seconds 1e+300 is too long",
          false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const auto result = run(c.args);
        EXPECT_EQ(result.status, 1);
        if (c.exact)
            EXPECT_EQ(result.err, c.error);
        else
            EXPECT_EQ(result.err.substr(0, c.error.size()), c.error) << result.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

// A render whose inserts put out NaN printed "Rendered" and exited 0 over a
// silenced mix; the insert is named and the old output stays.
TEST_F(PlayRender, NonFiniteSamplesFailTheRenderNamingTheInsert) {
    // A NaN in the clip reaches the drive, which passes it on.
    std::vector<float> samples(4800, 0.25f);
    samples[1000] = std::numeric_limits<float>::quiet_NaN();
    const fs::path audio = dir / "nan.wav";
    // Written as another program would: the program's own writers refuse it.
    ASSERT_TRUE(orvella::testing::write_float_wav(audio, samples, 48000, orvella::testing::FloatWavLayout::Sox));
    struct Case {
        const char* name;
        std::vector<Insert> inserts;
        std::string error;
    };
    const Case cases[] = {
        { "through an insert", { Insert{ .id = 30, .effect = "drive" } },
          "error: samples that are not finite came out of Kesto-Drive (insert 30) on track \"Lead\"; nothing was written\n" },
        { "straight into the mix", {}, "error: the mix held samples that are not finite; nothing was written\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p = Project::create("Song", 48000);
        const auto source = p.alloc_id();
        p.sources[source] = Source{ FilePath(audio), 1, 48000, samples.size() };
        const auto track = p.add_track("Lead");
        ASSERT_TRUE(p.add_audio_clip(track, source, 0));
        p.track_mut(track)->inserts = c.inserts;
        const fs::path file = dir / "song" / "Song.kesto";
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(save_project_file(p, file));
        const fs::path out = dir / "out.wav";
        std::ofstream(out) << "the last good render";
        const auto before = orvella::testing::names_in(dir.path());
        const auto result = run({ "render", file.string(), "--output", out.string() });
        EXPECT_EQ(result.status, 1) << result.out;
        EXPECT_EQ(result.err, c.error);
        std::ifstream kept(out);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the last good render");
        // Nothing of the mix is left beside it.
        EXPECT_EQ(orvella::testing::names_in(dir.path()), before);
    }
}

TEST_F(PlayRender, APlugInThatDidNotLoadIsNamedTrulyAndInTheLastLine) {
    // Before any scan the list is empty: the plug-in may be installed. Once a
    // scan has listed others, one it did not find is missing.
    struct Case {
        const char* name;
        bool scanned;
        std::string warning;
    };
    const std::string key = "lv2:urn:orvella:test:unlisted";
    const Case cases[] = {
        { "a fresh profile", false, "plugin " + key + " is not in the plug-in list yet: `orvella plugins` scans" },
        { "a scanned profile", true, "plugin " + key + " is not installed" },
    };
    const fs::path audio = tone("lead.wav", 1, 48000, 4800);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "home");
        if (c.scanned) {
            plugins::Database database;
            database.version = 1;
            database.files.emplace(dir / "lib" / "other.lv2", plugins::FileEntry{ .format = plugins::Format::Lv2 });
            ASSERT_TRUE(database.save(dir / "home" / ".cache" / "orvella" / "plugins.json"));
        }
        Project p = Project::create("Song", 48000);
        const auto source = p.alloc_id();
        p.sources[source] = Source{ FilePath(audio), 1, 48000, 4800 };
        const auto track = p.add_track("Lead");
        ASSERT_TRUE(p.add_audio_clip(track, source, 0));
        p.track_mut(track)->inserts = { Insert{ .id = 30, .effect = key }, Insert{ .id = 31, .effect = "drive" } };
        const fs::path file = dir / "song" / "Song.kesto";
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(save_project_file(p, file));
        const fs::path out = dir / "out.wav";
        const auto result = run({ "render", file.string(), "--output", out.string() });
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE((result.out + result.err).find(c.warning), std::string::npos) << result.out << result.err;
        EXPECT_TRUE(result.out.ends_with("Rendered 0.1 s at 48000 Hz to " + out.string() +
                                         ", leaving out what did not load: " + key + " (insert 30) on track \"Lead\"\n"))
            << result.out;
    }
}

// The demo's limiter looks ahead 95 frames; its render came out that much
// late, the click at 1095. The frames its latency delays are rendered past
// the end instead, so the file keeps its length, with --seconds too.
TEST_F(PlayRender, ALatencyOnTheMasterLeavesTheMixOnTheTimeline) {
    std::vector<float> samples(24000, 0.0f);
    samples[1000] = 0.5f;
    const fs::path audio = dir / "click.wav";
    ASSERT_TRUE(media::write_wav_f32(audio, media::AudioData::create({ samples }, 48000)));
    Project p = Project::create("Song", 48000);
    const auto source = p.alloc_id();
    p.sources[source] = Source{ FilePath(audio), 1, 48000, samples.size() };
    const auto track = p.add_track("Click");
    ASSERT_TRUE(p.add_audio_clip(track, source, 0));
    p.master.inserts.push_back(Insert{ .id = p.alloc_id(), .effect = "limiter" });
    const fs::path file = dir / "song" / "Song.kesto";
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(save_project_file(p, file));

    struct Case {
        Args extra;
        std::uint64_t frames;
    };
    for (const Case& c : { Case{ {}, 24000 }, Case{ { "--seconds", "0.25" }, 12000 } }) {
        SCOPED_TRACE(c.frames);
        const fs::path out = dir / "mix.wav";
        Args args{ "render", file.string(), "--output", out.string() };
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto result = run(args);
        ASSERT_EQ(result.status, 0) << result.err;
        const media::AudioData mix = decode(out);
        ASSERT_EQ(mix.frames, c.frames);
        for (const auto& channel : mix.channels) {
            const std::size_t click = engine::testing::loudest(channel);
            EXPECT_EQ(click, 1000u);
            EXPECT_GT(std::fabs(channel[click]), 0.1f);
        }
    }
}

TEST_F(PlayRender, AFullDiskKeepsTheOldOutput) {
    // The old file was left as a truncated header. The input is small
    // enough for its decoded copy to fit under the limit; the second of
    // output is not.
    const fs::path in = tone("in.wav", 1, 48000, 100);
    const fs::path out = dir / "out.wav";
    std::ofstream(out) << "the last good render";
    testing::RunResult result;
    {
        const orvella::testing::FileSizeLimit full_disk(64 * 1024);
        result = run({ "render", in.string(), "--output", out.string(), "--seconds", "1" });
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("error: cannot write " + out.string() + ": ", 0), 0u) << result.err;
    std::ifstream kept(out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the last good render");
    EXPECT_FALSE(fs::exists(dir / "out.wav.tmp"));
}

// A LIST chunk after the audio that the file cuts 90 bytes short is a
// premature end: the second of 16-bit audio before it, which only the decoder
// reads, is imported and rendered whole.
TEST_F(PlayRender, AChunkCutShortAfterTheAudioLeavesTheAudioWhole) {
    const fs::path in = dir / "cut.wav";
    {
        auto writer = media::WavWriter::create(in, 2, 48000, media::k_wav_format_pcm, 16);
        ASSERT_TRUE(writer);
        std::vector<std::int32_t> frames(2 * 48000);
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i] = static_cast<std::int32_t>(i * 7 % 60000) - 30000;
        ASSERT_TRUE(writer->write_int_frames(frames.data(), 48000));
        ASSERT_TRUE(std::move(*writer).finish());
    }
    std::vector<char> bytes;
    {
        std::ifstream file(in, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    const auto put_u32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(v >> (8 * i));
    };
    const std::size_t list_at = bytes.size();
    const std::uint32_t claim = 200;
    bytes.resize(list_at + 8 + claim - 90, 'x');
    std::copy_n("LIST", 4, bytes.begin() + static_cast<std::ptrdiff_t>(list_at));
    put_u32(list_at + 4, claim);
    put_u32(4, static_cast<std::uint32_t>(list_at + 8 + claim - 8));
    std::ofstream(in, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    const fs::path out = dir / "mix.wav";
    const auto result = run({ "render", in.string(), "--output", out.string() });
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Imported cut\nRendered 1.0 s at 48000 Hz to " + out.string() + "\n");
    const media::AudioData source = decode(in);
    ASSERT_EQ(source.frames, 48000u);
    const media::AudioData mix = decode(out);
    ASSERT_EQ(mix.frames, 48000u);
    EXPECT_EQ(mix.channels[0], source.channels[0]);
    EXPECT_EQ(mix.channels[1], source.channels[1]);
}

// A render with no readable input would write a silent file of no length
// and call it a success.
TEST_F(PlayRender, ARenderOfNothingReadableFailsAndWritesNothing) {
    const fs::path missing = dir / "missing.wav";
    const fs::path folder = dir / "folder.wav";
    fs::create_directories(folder);
    const fs::path empty = dir / "empty.wav";
    std::ofstream(empty).close();
    const fs::path text = dir / "notes.wav";
    std::ofstream(text) << "not audio at all";
    const fs::path out = dir / "x.wav";
    const std::vector<std::vector<fs::path>> cases = { { missing }, { folder }, { empty }, { text },
                                                       { missing, folder, empty, text } };
    for (const auto& inputs : cases) {
        Args args{ "render" };
        for (const auto& input : inputs)
            args.push_back(input.string());
        args.insert(args.end(), { "--output", out.string() });
        SCOPED_TRACE(args[1]);
        const auto result = run(args);
        EXPECT_EQ(result.status, 1) << result.out;
        EXPECT_TRUE(result.err.ends_with("error: nothing to render: none of the files could be read as audio\n"))
            << result.err;
        for (const auto& input : inputs)
            EXPECT_NE(result.out.find("Cannot import " + input.string() + ": "), std::string::npos) << result.out;
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(PlayRender, ABadAudioFileIsReportedAndTheRestRenders) {
    const fs::path good = tone("good.wav", 2, 48000, 4800);
    const fs::path bad = dir / "bad.wav";
    std::ofstream(bad) << "RIFF but nothing else";
    const fs::path out = dir / "mix.wav";
    const auto result = run({ "render", bad.string(), good.string(), "--output", out.string() });
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind("Cannot import " + bad.string() + ": ", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("Rendered 0.1 s at 48000 Hz"), std::string::npos) << result.out;
    EXPECT_EQ(decode(out), decode(good));
}

TEST_F(PlayRender, AProjectWithAMissingFileSaysSoAndRendersTheRest) {
    const fs::path file = project_ending_at(48000, 4800);
    Project p = Project::create("Song", 48000);
    {
        auto text = read_whole_file(file, k_max_project_file_bytes);
        ASSERT_TRUE(text);
        auto loaded = project_from_json(*text);
        ASSERT_TRUE(loaded);
        p = std::move(*loaded);
    }
    const auto gone = p.alloc_id();
    p.sources[gone] = Source{ FilePath(dir / "gone.wav"), 1, 48000, 4800 };
    ASSERT_TRUE(p.add_audio_clip(p.add_track("Gone"), gone, 0));
    ASSERT_TRUE(save_project_file(p, file));

    const fs::path out = dir / "mix.wav";
    const auto result = run({ "render", file.string(), "--output", out.string() });
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind("Missing media " + (dir / "gone.wav").string() + ": ", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("Rendered 0.1 s at 48000 Hz"), std::string::npos) << result.out;
    EXPECT_EQ(decode(out).frames, 4800u);
}

// A project named through a link to its file plays its media from beside
// the file the link leads to, as when it is named by its own path; the
// link stays a link and nothing is made beside it.
TEST_F(PlayRender, AProjectThroughALinkToItsFilePlaysTheMediaBesideThatFile) {
    const fs::path file = dir / "real/Song.kesto";
    fs::create_directories(file.parent_path() / "Audio Files");
    tone("real/Audio Files/a.wav", 1, 48000, 4800);
    Project p = Project::create("Song", 48000);
    const auto source = p.alloc_id();
    p.sources[source] = Source{ FilePath("Audio Files/a.wav"), 1, 48000, 4800 };
    ASSERT_TRUE(p.add_audio_clip(p.add_track("A"), source, 0));
    ASSERT_TRUE(save_project_file(p, file));
    fs::create_directories(dir / "links");
    const fs::path link = dir / "links/Song.kesto";
    fs::create_symlink(file, link);

    std::vector<float> heard;
    for (const fs::path& named : { file, link }) {
        SCOPED_TRACE(named.string());
        const fs::path out = dir / (named == link ? "through the link.wav" : "by its path.wav");
        const auto result = run({ "render", named.string(), "--output", out.string() });
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out.find("Missing media"), std::string::npos) << result.out;
        const media::AudioData mix = decode(out);
        ASSERT_EQ(mix.frames, 4800u);
        const std::vector<float> left = mix.copy_channels()[0];
        EXPECT_GT(*std::max_element(left.begin(), left.end()), 0.1f);
        if (heard.empty())
            heard = left;
        else
            EXPECT_EQ(left, heard);
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(orvella::testing::names_in(dir / "links"), std::set<std::string>{ "Song.kesto" });
}

// The render command loads its media without waveform overviews, so it
// leaves no peak cache beside the project, and its file is byte for byte the
// mix of the interface's document of the same project, whose pool does make
// and cache the peaks.
TEST_F(PlayRender, ARenderMakesNoPeaksAndWritesTheInterfacesMix) {
    const fs::path file = project_ending_at(48000, 30000);
    const fs::path peaks = file.parent_path() / "Peaks";
    const fs::path out = dir / "mix.wav";
    const auto result = run({ "render", file.string(), "--output", out.string() });
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(fs::exists(peaks));

    auto opened = ui::Document::open(file, ui::AppFolders{});
    ASSERT_TRUE(opened);
    ui::Document& doc = *opened;
    ASSERT_TRUE(ui::run_document_until_idle(doc, std::chrono::seconds(60)));
    const std::string key = (dir / "src30000.wav").string();
    ASSERT_NE(doc.media_pool->entry(key), nullptr);
    EXPECT_EQ(doc.media_pool->entry(key)->state, engine::LoadState::Ready);
    ASSERT_NE(doc.media_pool->peaks(key), nullptr);
    EXPECT_EQ(doc.media_pool->peaks(key)->frames, 30000u);
    EXPECT_EQ(std::distance(fs::directory_iterator(peaks), fs::directory_iterator()), 1);

    auto mix = render_document(doc, 48000, std::nullopt);
    ASSERT_TRUE(mix) << mix.error().full_text();
    ASSERT_TRUE(media::write_wav_f32(dir / "interface.wav", mix->audio));
    std::ifstream a(out, std::ios::binary), b(dir / "interface.wav", std::ios::binary);
    const std::string command_bytes((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string interface_bytes((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    EXPECT_EQ(command_bytes.size(), 44u + 30000 * 8);
    EXPECT_TRUE(command_bytes == interface_bytes);
}

TEST_F(PlayRender, PlayOnTheDummyBackendShowsProgressAndTheStreamsHealth) {
    const fs::path a = tone("a.wav", 2, 48000, 4800);
    const fs::path b = tone("b.wav", 1, 48000, 9600);
    const auto result = run({ "play", a.string(), b.string(), "--backend", "dummy" });
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string& out = result.out;
    const std::string info = "Dummy on dummy: 48000 Hz, 256 frames (5.3 ms), 2 in / 2 out\n";
    EXPECT_NE(out.find(info), std::string::npos) << out;
    // The longer file sets the length; each progress line rewrites the last.
    EXPECT_NE(out.find("\r00:00."), std::string::npos) << out;
    EXPECT_NE(out.find(" / 00:00.200   master L "), std::string::npos) << out;
    // The progress runs on to the end and stops there, while the stream
    // plays the half second after it ("00:08.539 / 00:08.000").
    const std::regex progress(R"(\r(\d+):(\d+\.\d+) / 00:00\.200 )");
    double last = -1.0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), progress); it != std::sregex_iterator(); ++it) {
        const double at = std::stod((*it)[1]) * 60.0 + std::stod((*it)[2]);
        EXPECT_LE(at, 0.2) << (*it)[0];
        last = at;
    }
    EXPECT_DOUBLE_EQ(last, 0.2) << out;
    const std::string end = " 0 allocations on the audio thread\n";
    ASSERT_GE(out.size(), end.size());
    EXPECT_EQ(out.substr(out.size() - end.size()), end) << out;
    EXPECT_NE(out.find("\nActual buffer: 256 frames at 48000 Hz. "), std::string::npos) << out;
}

// The progress line shows each side's peak: the master's cells hold peak L,
// RMS L, peak R, RMS R, so the right peak is the third cell, not the second.
TEST_F(PlayRender, PlayShowsTheLeftAndRightPeaksOfTheMaster) {
    constexpr std::size_t k_frames = 48000;
    std::vector<std::vector<float>> data(2, std::vector<float>(k_frames, 0.0f));
    for (std::size_t i = 0; i < k_frames; ++i)
        data[1][i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / 48000.0));
    const fs::path file = dir / "lr.wav";
    ASSERT_TRUE(media::write_wav_f32(file, media::AudioData::create(std::move(data), 48000)));

    const auto result = run({ "play", file.string(), "--backend", "dummy" });
    ASSERT_EQ(result.status, 0) << result.err;
    const std::regex line(R"(master L +(-?[0-9.]+) dB  R +(-?[0-9.]+) dB)");
    std::vector<std::pair<double, double>> levels;
    for (auto it = std::sregex_iterator(result.out.begin(), result.out.end(), line); it != std::sregex_iterator(); ++it)
        levels.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    ASSERT_FALSE(levels.empty()) << result.out;
    bool right_heard = false;
    for (const auto& [left, right] : levels) {
        EXPECT_EQ(left, -60.0) << result.out;
        right_heard = right_heard || std::abs(right - -6.0) <= 0.1;
    }
    EXPECT_TRUE(right_heard) << result.out;
}

TEST(PlayRenderText, MinutesAndSeconds) {
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = { { 65.25, "01:05.250" }, { 0.0, "00:00.000" }, { 3600.5, "60:00.500" },
                           { 6000.0, "100:00.000" } };
    for (const auto& c : cases)
        EXPECT_EQ(minutes_seconds(c.seconds), c.text) << c.seconds;
}

// What the machine cannot do ends a render at once, naming the file and
// the reason, and leaves the project file as it was: here a decoded-audio
// cache folder that cannot be made (a file holds its name), for a project
// and for audio files made into one.
TEST_F(PlayRender, ACacheThatCannotBeMadeEndsTheRenderNamingTheFile) {
    const fs::path file = project_ending_at(48000, 4800);
    auto before = read_whole_file(file, k_max_project_file_bytes);
    ASSERT_TRUE(before);
    const fs::path cache = dir / "home" / ".cache" / "orvella";
    fs::create_directories(cache);
    std::ofstream(cache / "decoded") << "not a folder";
    // Two channels: a mono float file would be read in place, needing no cache.
    const fs::path audio = tone("src4800.wav", 2, 48000, 4800);
    struct Case {
        const char* what;
        Args args;
    };
    const Case cases[] = {
        { "a project", { "render", file.string(), "--output", (dir / "mix.wav").string() } },
        { "an audio file", { "render", audio.string(), "--output", (dir / "mix.wav").string() } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = run(c.args);
        EXPECT_EQ(result.status, 1) << result.out;
        const std::string line = "error: cannot load " + audio.string() + ": the cache folder ";
        EXPECT_NE(result.err.find(line), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(dir / "mix.wav"));
    }
    auto after = read_whole_file(file, k_max_project_file_bytes);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, *before) << "the project file is untouched";
}

// A process that cannot start threads (every new thread's stack is larger
// than what is left of its address space) loads its media on the main
// thread: the render ends as it would have, and the failure to start
// loaders is logged once.
// A mono float file is read in place, so nothing else has made the decoded
// cache's folder by the time its resampled copy is written there.
TEST_F(PlayRender, AFileReadInPlaceAtAnotherRateMakesTheCacheFolderItsCopyNeeds) {
    const fs::path b = tone("b.wav", 1, 44100, 9000);
    const fs::path mix = dir / "mix.wav";
    const auto rendered = run({ "render", b.string(), "--output", mix.string() });
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    EXPECT_EQ(decode(mix).sample_rate, 48000u);
}

TEST_F(PlayRender, LoadersThatCannotStartLoadOnTheMainThread) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    const fs::path a = tone("a.wav", 2, 48000, 12000);
    const fs::path b = tone("b.wav", 1, 44100, 9000);
    const fs::path free_mix = dir / "free.wav";
    const auto free_run = run({ "render", a.string(), b.string(), "--output", free_mix.string() });
    ASSERT_EQ(free_run.status, 0) << free_run.err;

    rlimit stack{}, space{};
    ASSERT_EQ(::getrlimit(RLIMIT_STACK, &stack), 0);
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &space), 0);
    rlimit huge_stack = stack;
    huge_stack.rlim_cur = std::min<rlim_t>(stack.rlim_max, rlim_t{ 2500 } << 20);
    rlimit tight = space;
    tight.rlim_cur = std::min<rlim_t>(space.rlim_max, rlim_t{ 3000 } << 20);
    ASSERT_EQ(::setrlimit(RLIMIT_STACK, &huge_stack), 0);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    const fs::path limited_mix = dir / "limited.wav";
    const auto limited = run({ "render", a.string(), b.string(), "--output", limited_mix.string() });
    ::setrlimit(RLIMIT_AS, &space);
    ::setrlimit(RLIMIT_STACK, &stack);
    ASSERT_EQ(limited.status, 0) << limited.err;
    std::size_t logged = 0;
    for (std::size_t at = 0; (at = limited.err.find("cannot start media loader: ", at)) != std::string::npos; ++at)
        ++logged;
    EXPECT_EQ(logged, 1u) << limited.err;
    EXPECT_EQ(decode(limited_mix), decode(free_mix));
#endif
}

} // namespace
} // namespace orvella::app
