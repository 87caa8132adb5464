// The recorder fed by a test producer, writing real takes into a temporary
// folder: channel lists, ranges, segments on jumps, take names, full rings,
// and the repair of takes a crash cut short.

#include "orvella/engine/recorder.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/realtime_alloc.hpp"
#include "orvella/media/decode_file.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/testing/log_capture.hpp"
#include "orvella/testing/sparse_file.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <thread>
#include <sstream>

namespace orvella::engine {
namespace {

namespace fs = std::filesystem;
using orvella::testing::TempDir;

/** Planar input whose sample at (channel c, frame i) is known. */
struct Input {
    Input(std::size_t channels, std::size_t frames) : data(channels, std::vector<float>(frames)) {
        for (std::size_t c = 0; c < channels; ++c)
            for (std::size_t i = 0; i < frames; ++i)
                data[c][i] = value(c, i);
        for (auto& ch : data)
            pointers.push_back(ch.data());
    }
    static float value(std::size_t c, std::size_t i) {
        return static_cast<float>(c + 1) * 0.1f + static_cast<float>(i % 1000) * 1e-4f;
    }
    std::vector<std::vector<float>> data;
    std::vector<const float*> pointers;
};

/** Pushes `total` frames from `position` in runs of `run`. */
void feed(RecordingSink& sink, const Input& in, std::uint64_t position, std::size_t total, std::size_t run,
          std::size_t offset = 0) {
    for (std::size_t done = 0; done < total; done += run) {
        const std::size_t n = std::min(run, total - done);
        sink.push(in.pointers.data(), in.pointers.size(), offset + done, n, position + done);
    }
}

RecordingResult record(std::vector<RecordTrack> tracks, const fs::path& folder, std::optional<RecordRange> range,
                       const std::function<void(RecordingSink&)>& produce, std::uint32_t rate = 48000) {
    auto started = Recorder::start(std::move(tracks), folder, rate, range);
    EXPECT_TRUE(started.ok());
    if (!started.ok())
        return {};
    produce(*started->sink);
    started->sink.reset();
    return *Recorder::stop(started->handle);
}

std::vector<std::string> names(const std::vector<RecordedTake>& takes) {
    std::vector<std::string> out;
    for (const auto& t : takes)
        out.push_back(t.path.filename().string());
    return out;
}

std::vector<std::string> folder_listing(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Recorder, TracksSharingInputsWriteTheirOwnChannels) {
    TempDir dir;
    Input in(2, 2048);
    auto started = Recorder::start({ { "Mono", { 1 }, 3 }, { "Both", { 1, 2 }, 4 } }, dir.path(), 48000, {});
    ASSERT_TRUE(started.ok());
    EXPECT_EQ(started->sink->channels(), (std::vector<std::uint32_t> { 1, 2 }));
    {
        // Channel 2 lies beyond the two buffers pushed: it records silence.
        rt::NoAllocScope no_alloc;
        const std::uint64_t before = rt::thread_allocation_violations();
        feed(*started->sink, in, 0, 2048, 512);
        EXPECT_EQ(rt::thread_allocation_violations(), before);
    }
    started->sink.reset();
    RecordingResult result = *Recorder::stop(started->handle);
    ASSERT_TRUE(result.errors.empty()) << result.errors[0];
    ASSERT_EQ(names(result.takes), (std::vector<std::string> { "Mono-01.wav", "Both-01.wav" }));
    EXPECT_EQ(result.takes[0].channels, 1);
    EXPECT_EQ(result.takes[1].channels, 2);
    EXPECT_EQ(result.takes[1].track, 4u);

    for (const RecordedTake& take : result.takes) {
        auto audio = media::decode_file(take.path);
        ASSERT_TRUE(audio.ok());
        EXPECT_EQ(audio->sample_rate, 48000u);
        ASSERT_EQ(audio->frames, 2048u);
        ASSERT_EQ(audio->channels.size(), take.channels);
        for (std::size_t i = 0; i < 2048; i += 97) {
            EXPECT_EQ(audio->channels[0][i], Input::value(1, i)) << i;
            if (take.channels == 2) {
                EXPECT_EQ(audio->channels[1][i], 0.0f) << i;
            }
        }
    }
}

TEST(Recorder, RangeCutsRunsAndJumpsStartNewTakes) {
    struct Case {
        const char* name;
        std::optional<RecordRange> range;
        std::vector<std::pair<std::uint64_t, std::size_t>> runs; // (position, frames) fed in 512-frame runs
        std::vector<std::pair<std::uint64_t, std::uint64_t>> takes; // (start, frames)
    };
    const Case cases[] = {
        { "range inside runs", RecordRange { 1000, 2000 }, { { 0, 4096 } }, { { 1000, 1000 } } },
        { "loop wrap", std::nullopt, { { 0, 1024 }, { 0, 1024 } }, { { 0, 1024 }, { 0, 1024 } } },
        { "jump forward", std::nullopt, { { 0, 512 }, { 10000, 512 } }, { { 0, 512 }, { 10000, 512 } } },
        { "open end", RecordRange { 600, UINT64_MAX }, { { 0, 1024 } }, { { 600, 424 } } },
        { "nothing in range", RecordRange { 5000, 6000 }, { { 0, 1024 } }, {} },
    };
    Input in(1, 8192);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        RecordingResult result = record({ { "Vocals", { 0 }, 1 } }, dir.path(), c.range, [&](RecordingSink& s) {
            for (auto [position, frames] : c.runs)
                feed(s, in, position, frames, 512);
        });
        EXPECT_TRUE(result.errors.empty());
        ASSERT_EQ(result.takes.size(), c.takes.size());
        for (std::size_t k = 0; k < c.takes.size(); ++k) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "Vocals-%02zu.wav", k + 1);
            EXPECT_EQ(result.takes[k].path.filename(), expected);
            EXPECT_EQ(result.takes[k].start, c.takes[k].first);
            EXPECT_EQ(result.takes[k].frames, c.takes[k].second);
            auto audio = media::decode_file(result.takes[k].path);
            ASSERT_TRUE(audio.ok());
            ASSERT_EQ(audio->frames, c.takes[k].second);
            // The first recorded frame is the input at the take's start.
            const std::uint64_t source = c.runs[k].first == c.takes[k].first ? 0 : c.takes[k].first;
            EXPECT_EQ(audio->channels[0][0], Input::value(0, source));
        }
        // No marker outlives a finished recording; nothing is left when nothing was recorded.
        for (const std::string& file : folder_listing(dir.path()))
            EXPECT_EQ(file.find(".take"), std::string::npos) << file;
        if (c.takes.empty()) {
            EXPECT_TRUE(folder_listing(dir.path()).empty());
        }
    }
}

TEST(Recorder, TakeNamesAvoidEverythingAlreadyThere) {
    TempDir dir;
    { std::ofstream(dir / "Vocals-01.wav") << "keep"; }
    // A dangling link under the next name is neither followed nor replaced.
    fs::create_symlink(dir / "elsewhere.wav", dir / "Vocals-02.wav");
    { std::ofstream(dir / "Vocals-03.wav.take") << "stale"; }
    Input in(1, 512);
    RecordingResult result = record({ { "Vocals", { 0 }, 1 } }, dir.path(), std::nullopt,
                                    [&](RecordingSink& s) { feed(s, in, 0, 512, 512); });
    ASSERT_EQ(names(result.takes), (std::vector<std::string> { "Vocals-04.wav" }));
    EXPECT_FALSE(fs::exists(dir / "elsewhere.wav"));
    std::ifstream kept(dir / "Vocals-01.wav");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");

    struct Name {
        std::string track, base;
    };
    for (const Name& n : { Name { "  a/b ", "a_b" }, Name { "  a/b\t", "a_b_" }, Name { "   ", "Take" },
                           Name { "", "Take" }, Name { "Lead Vox-2_x", "Lead Vox-2_x" }, Name { "Chœur é2", "Chœur é2" },
                           Name { "x\xff.wav", "x__wav" }, Name { "../up", "___up" } })
        EXPECT_EQ(take_name_base(n.track), n.base) << n.track;
}

TEST(Recorder, StopWithoutRunsLeavesNothing) {
    TempDir dir;
    RecordingResult result = record({ { "Vocals", { 0 }, 1 } }, dir.path(), std::nullopt, [](RecordingSink&) {});
    EXPECT_TRUE(result.takes.empty());
    EXPECT_TRUE(result.errors.empty());
    EXPECT_TRUE(folder_listing(dir.path()).empty());
}

TEST(Recorder, FullRingsDropWholeRunsAndTakesGoOnInNewFiles) {
    TempDir dir;
    // At 1000 Hz the sample ring holds 4000 frames of one channel: a run of
    // 5000 never fits, whatever the thread has drained, while one of 3000
    // followed by one of 1000 always does.
    Input in(1, 9000);
    RecordingResult result = record({ { "Vocals", { 0 }, 1 } }, dir.path(), std::nullopt,
                                    [&](RecordingSink& s) {
                                        feed(s, in, 0, 3000, 3000);
                                        feed(s, in, 3000, 5000, 5000, 3000);
                                        feed(s, in, 8000, 1000, 1000, 8000);
                                    }, 1000);
    EXPECT_EQ(result.dropped_frames, 5000u);
    ASSERT_EQ(names(result.takes), (std::vector<std::string> { "Vocals-01.wav", "Vocals-02.wav" }));
    EXPECT_EQ(result.takes[0].start, 0u);
    EXPECT_EQ(result.takes[0].frames, 3000u);
    EXPECT_EQ(result.takes[1].start, 8000u);
    EXPECT_EQ(result.takes[1].frames, 1000u);
    auto audio = media::decode_file(result.takes[1].path);
    ASSERT_TRUE(audio.ok());
    EXPECT_EQ(audio->channels[0][0], Input::value(0, 8000));
}

TEST(Recorder, SamplesKeepTheirOrderAcrossRingWraps) {
    TempDir dir;
    // At 1000 Hz two channels fill 8000 values: runs of 700 frames wrap the
    // ring at ever other places. A dropped run is pushed again once there is room.
    Input in(2, 21000);
    auto started = Recorder::start({ { "Pair", { 1, 0 }, 1 } }, dir.path(), 1000, std::nullopt);
    ASSERT_TRUE(started.ok());
    for (std::uint64_t position = 0; position < 21000;) {
        const std::uint64_t lost = started->handle.dropped();
        started->sink->push(in.pointers.data(), 2, position, 700, position);
        if (started->handle.dropped() == lost)
            position += 700;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    started->sink.reset();
    RecordingResult result = *Recorder::stop(started->handle);
    // Runs pushed again continue the take: one file.
    ASSERT_EQ(result.takes.size(), 1u);
    auto audio = media::decode_file(result.takes[0].path);
    ASSERT_TRUE(audio.ok());
    ASSERT_EQ(audio->frames, 21000u);
    for (std::size_t i = 0; i < 21000; ++i) {
        ASSERT_EQ(audio->channels[0][i], Input::value(1, i)) << i;
        ASSERT_EQ(audio->channels[1][i], Input::value(0, i)) << i;
    }
}

TEST(Recorder, CountsFullScaleSamplesAndShowsLivePeaks) {
    TempDir dir;
    std::vector<float> samples(512, 0.25f);
    samples[10] = 1.0f;
    samples[300] = -1.5f;
    const float* p = samples.data();
    auto started = Recorder::start({ { "Vocals", { 0 }, 9 } }, dir.path(), 48000, std::nullopt);
    ASSERT_TRUE(started.ok());
    started->sink->push(&p, 1, 0, 512, 0);
    for (int i = 0; i < 1000; ++i) {
        auto live = started->handle.live_takes();
        if (!live.empty() && live[0].peaks.size() == 2) {
            EXPECT_EQ(live[0].track, 9u);
            EXPECT_EQ(live[0].peaks, (std::vector<float> { 1.0f, 1.5f }));
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    started->sink.reset();
    RecordingResult result = *Recorder::stop(started->handle);
    ASSERT_EQ(result.takes.size(), 1u);
    EXPECT_EQ(result.takes[0].clipped, 2u);
    // A handle collected twice has nothing more to give.
    EXPECT_TRUE(Recorder::stop(started->handle)->takes.empty());
}

TEST(Recorder, FolderThatCannotBeMadeFailsTheStart) {
    TempDir dir;
    { std::ofstream(dir / "file") << "x"; }
    auto started = Recorder::start({ { "Vocals", { 0 }, 1 } }, dir / "file" / "takes", 48000, std::nullopt);
    EXPECT_FALSE(started.ok());
}

// ---- recovery ----

void write_cut_take(const fs::path& path, std::size_t frames, std::size_t stray) {
    {
        auto writer = media::WavWriter::create(path, 2, 48000, media::k_wav_format_float, 32);
        ASSERT_TRUE(writer.ok());
        // Dropped unfinished: the header keeps its placeholder sizes.
    }
    std::ofstream out(path, std::ios::binary | std::ios::app);
    std::vector<char> bytes(8 * frames + stray, 0);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(Recorder, RecoveryRepairsMarkedTakes) {
    struct Case {
        const char* marker;
        std::size_t frames;
        bool restored;
    };
    for (Case c : { Case { "7 96000 48000 2", 1001, true }, Case { "7 x 96000 48000 2", 1001, true },
                    Case { "7 96000 48000", 1001, false }, Case { "7 96000 48000 2", 0, false } }) {
        SCOPED_TRACE(c.marker);
        TempDir dir;
        const fs::path take = dir / "Vocals-03.wav";
        write_cut_take(take, c.frames, 3);
        { std::ofstream(dir / "Vocals-03.wav.take") << c.marker; }
        { std::ofstream(dir / "Other.wav") << "not a take"; }

        std::vector<RestoredTake> restored = read_takes_in_folder(dir.path());
        EXPECT_FALSE(fs::exists(dir / "Vocals-03.wav.take"));
        if (!c.restored) {
            EXPECT_TRUE(restored.empty());
            // Three numbers leave the take alone; an empty take is removed.
            EXPECT_EQ(fs::exists(take), c.frames > 0);
            continue;
        }
        ASSERT_EQ(restored.size(), 1u);
        EXPECT_EQ(restored[0].path, take);
        EXPECT_EQ(restored[0].frames, 1001u);
        EXPECT_EQ(restored[0].track, 7u);
        EXPECT_EQ(restored[0].start, 96000u);
        EXPECT_EQ(restored[0].rate, 48000u);
        EXPECT_EQ(restored[0].channels, 2u);
        EXPECT_EQ(fs::file_size(take), 44u + 8u * 1001u);
        auto audio = media::decode_file(take);
        ASSERT_TRUE(audio.ok());
        EXPECT_EQ(audio->frames, 1001u);
    }
    EXPECT_TRUE(read_takes_in_folder("/nonexistent/orvella/takes").empty());
}

// A 64 GiB sparse marker, as it may come with a project folder from elsewhere,
// was read whole and opening the project ended with bad_alloc. Past its bound
// a marker reads as empty: passed over with a warning, removed, the folder's
// other takes still repaired.
TEST(Recorder, AMarkerPastItsBoundIsPassedOver) {
    const std::string numbers = "7 96000 48000 2";
    struct Case {
        const char* name;
        std::uint64_t size;
    };
    const Case cases[] = { { "sparse 64 GiB", orvella::testing::k_sparse_huge_bytes },
                           { "one byte past the bound", k_max_take_marker_bytes + 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        log::testing::LogCapture log("orvella_engine::record");
        write_cut_take(dir / "Vocals-03.wav", 1001, 0);
        ASSERT_TRUE(orvella::testing::make_sparse(dir / "Vocals-03.wav.take", c.size, numbers));
        write_cut_take(dir / "Keys-01.wav", 500, 0);
        { std::ofstream(dir / "Keys-01.wav.take") << "8 0 48000 2"; }

        const std::vector<RestoredTake> restored = read_takes_in_folder(dir.path());
        ASSERT_EQ(restored.size(), 1u);
        EXPECT_EQ(restored[0].track, 8u);
        EXPECT_FALSE(fs::exists(dir / "Vocals-03.wav.take"));
        EXPECT_TRUE(log.contains("passing over a take marker: " + (dir / "Vocals-03.wav.take").string() +
                                 " is larger than 256 bytes"));
    }
}

// A take of 0.1 s (4800 frames, 2 channels at 48000 Hz) under a marker
// whose numbers came from elsewhere: rate 0, or 2^32 narrowed to 0, made it a
// 4800 s clip read at 1 Hz, and an export of the project grew past 2 GB. Each
// number outside its range is passed over with a notice; the take's own
// header gives the rate and channels, a start from 0. The ends of each range
// are inside it: the marker's number is taken.
TEST(Recorder, AMarkerNumberOutsideItsRangeIsPassedOverForTheTakesHeader) {
    struct Case {
        const char* marker;
        const char* notice; ///< after "passing over a number of take marker {path}: "; null: none passed over
        std::uint64_t start;
        std::uint32_t rate = 48000;
        std::uint16_t channels = 2;
    };
    const Case cases[] = {
        { "7 96000 0 2", "rate 0 is outside 8000 to 768000 Hz", 96000 },
        { "7 96000 4294967296 2", "rate 4294967296 is outside 8000 to 768000 Hz", 96000 },
        { "7 96000 7 2", "rate 7 is outside 8000 to 768000 Hz", 96000 },
        { "7 96000 1000000000 2", "rate 1000000000 is outside 8000 to 768000 Hz", 96000 },
        { "7 96000 7999 2", "rate 7999 is outside 8000 to 768000 Hz", 96000 },
        { "7 96000 8000 2", nullptr, 96000, 8000 },
        { "7 96000 768000 2", nullptr, 96000, 768000 },
        { "7 96000 768001 2", "rate 768001 is outside 8000 to 768000 Hz", 96000 },
        { "7 96000 48000 0", "channel count 0 is outside 1 to 64", 96000 },
        { "7 96000 48000 1", nullptr, 96000, 48000, 1 },
        { "7 96000 48000 64", nullptr, 96000, 48000, 64 },
        { "7 96000 48000 65", "channel count 65 is outside 1 to 64", 96000 },
        { "7 96000 48000 65537", "channel count 65537 is outside 1 to 64", 96000 },
        { "7 18446744073709551615 48000 2", "start 18446744073709551615 is outside 0 to 1099511627776", 0 },
        // Numbers that are no u64 were dropped, the three left refused the
        // marker, and the take was never put back.
        { "7 18446744073709551616 48000 2", "start 18446744073709551616 is outside 0 to 1099511627776", 0 },
        { "7 -1 48000 2", "start -1 is outside 0 to 1099511627776", 0 },
        { "7 96000 4.8e4 2", "rate 4.8e4 is outside 8000 to 768000 Hz", 96000 },
        { "7 96000 48000 2.0", "channel count 2.0 is outside 1 to 64", 96000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker);
        TempDir dir;
        log::testing::LogCapture log("orvella_engine::record");
        const fs::path take = dir / "Vocals-03.wav";
        write_cut_take(take, 4800, 3);
        const fs::path marker = dir / "Vocals-03.wav.take";
        { std::ofstream(marker) << c.marker; }

        const std::vector<RestoredTake> restored = read_takes_in_folder(dir.path());
        ASSERT_EQ(restored.size(), 1u);
        EXPECT_EQ(restored[0].track, 7u);
        EXPECT_EQ(restored[0].start, c.start);
        EXPECT_EQ(restored[0].frames, 4800u);
        EXPECT_EQ(restored[0].rate, c.rate);
        EXPECT_EQ(restored[0].channels, c.channels);
        EXPECT_EQ(fs::file_size(take), 44u + 8u * 4800u);
        EXPECT_FALSE(fs::exists(marker));
        if (c.notice != nullptr)
            EXPECT_TRUE(log.contains("passing over a number of take marker " + marker.string() + ": " + c.notice));
        else
            EXPECT_FALSE(log.contains("passing over")) << "a number inside its range was passed over";
    }
}

TEST(Recorder, ATakeWhoseHeaderCannotStandInForAMarkerNumberIsLeftOut) {
    TempDir dir;
    log::testing::LogCapture log("orvella_engine::record");
    const fs::path take = dir / "Vocals-03.wav";
    {
        auto writer = media::WavWriter::create(take, 2, 5, media::k_wav_format_float, 32);
        ASSERT_TRUE(writer.ok());
    }
    { std::ofstream(take, std::ios::binary | std::ios::app) << std::string(8 * 10, '\0'); }
    { std::ofstream(dir / "Vocals-03.wav.take") << "7 0 0 2"; }
    EXPECT_TRUE(read_takes_in_folder(dir.path()).empty());
    EXPECT_TRUE(log.contains(take.string() + ": its header gives no usable rate either; the take is left out"));

    // No header names a track: a track number that is no u64 leaves the take out, said so.
    write_cut_take(take, 10, 0);
    const fs::path marker = dir / "Vocals-03.wav.take";
    { std::ofstream(marker) << "-7 0 48000 2"; }
    EXPECT_TRUE(read_takes_in_folder(dir.path()).empty());
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(log.contains("passing over a number of take marker " + marker.string() +
                             ": track -7 is outside 0 to 18446744073709551615"));
    EXPECT_TRUE(log.contains(take.string() + ": its marker names no track; the take is left out"));
}

// A project folder from elsewhere whose take is a link to a finished WAV
// (a LIST chunk and an odd byte after its data): the repair rewrote that
// file in place, its data size taking in the LIST chunk, and cut its last
// byte. A take that is no file of the folder itself is never written.
TEST(Recorder, ATakeThatIsALinkIsPassedOverAndWhatItPointsAtIsUntouched) {
    TempDir dir;
    log::testing::LogCapture log("orvella_engine::record");
    const fs::path outside = dir / "elsewhere" / "finished.wav";
    fs::create_directories(outside.parent_path());
    {
        auto writer = media::WavWriter::create(outside, 1, 48000, media::k_wav_format_float, 32);
        ASSERT_TRUE(writer.ok());
        const std::vector<float> silence(24000, 0.0f);
        ASSERT_TRUE(writer->write_float_frames(silence.data(), silence.size()).ok());
        ASSERT_TRUE(std::move(*writer).finish().ok());
    }
    { std::ofstream(outside, std::ios::binary | std::ios::app) << std::string("LIST\x1a\0\0\0", 8) << std::string(26, 'i') << 'x'; }
    std::vector<char> before(fs::file_size(outside));
    std::ifstream(outside, std::ios::binary).read(before.data(), static_cast<std::streamsize>(before.size()));

    const fs::path folder = dir / "Song" / "Audio Files";
    fs::create_directories(folder);
    fs::create_symlink(outside, folder / "t.wav");
    { std::ofstream(folder / "t.wav.take") << "1 0 48000 1"; }

    EXPECT_TRUE(read_takes_in_folder(folder).empty());
    std::vector<char> after(fs::file_size(outside));
    std::ifstream(outside, std::ios::binary).read(after.data(), static_cast<std::streamsize>(after.size()));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(fs::is_symlink(folder / "t.wav"));
    EXPECT_FALSE(fs::exists(folder / "t.wav.take"));
    EXPECT_TRUE(log.contains((folder / "t.wav").string() + ": " + std::string(k_link_refused)));
}

TEST(Recorder, TakesCutShortByACrashComeBack) {
    // A recording whose thread never finishes its takes (the process dies):
    // simulated by keeping the marker and an unfinished take in place.
    TempDir dir;
    Input in(2, 4096);
    RecordingResult first = record({ { "Gtr", { 0, 1 }, 5 } }, dir.path(), std::nullopt,
                                   [&](RecordingSink& s) { feed(s, in, 48000, 4096, 256); });
    ASSERT_EQ(first.takes.size(), 1u);
    // Reopen the take as a crash would leave it: sizes open, marker beside it.
    const fs::path take = first.takes[0].path;
    std::vector<char> bytes(fs::file_size(take));
    {
        std::ifstream in_file(take, std::ios::binary);
        in_file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::memset(bytes.data() + 40, 0, 4);
    {
        std::ofstream out(take, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    { std::ofstream(fs::path(take.string() + ".take")) << "5 48000 48000 2"; }
    auto restored = read_takes_in_folder(dir.path());
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].frames, 4096u);
    EXPECT_EQ(restored[0].start, 48000u);
    auto audio = media::decode_file(take);
    ASSERT_TRUE(audio.ok());
    EXPECT_EQ(audio->channels[1][4095], Input::value(1, 4095));
}

} // namespace
} // namespace orvella::engine
