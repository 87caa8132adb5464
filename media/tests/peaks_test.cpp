// Waveform peaks and their cache file: the numbers the painters receive, and
// a file format that must read back exactly and refuse what it cannot trust.

#include <orvella/media/peak_file.hpp>
#include <orvella/media/peaks.hpp>

#include "support/media_fixtures.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <random>

namespace orvella::media {
namespace {

using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

// A block with no usable sample keeps this as its min and the negated value as its max.
constexpr float k_flt_max = std::numeric_limits<float>::max();
constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();

AudioData mono(std::vector<float> samples, std::uint32_t rate = 48000) {
    std::vector<std::vector<float>> channels;
    channels.push_back(std::move(samples));
    return AudioData::create(std::move(channels), rate);
}

// The divisor of 48000 has to match the default rate of mono(), or the tone would not have the
// frequency asked for.
AudioData full_scale_sine(double hz, std::uint64_t frames) {
    std::vector<float> samples(frames);
    for (std::uint64_t i = 0; i < frames; ++i)
        samples[i] = static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(i) / 48000.0));
    return mono(std::move(samples));
}

// Empty means that all fields are zero. A block of NaN samples is not empty in this sense, because
// its min and max hold the extreme float values.
bool is_empty_entry(const PeakEntry& e) {
    return e == PeakEntry{};
}

TEST(Peaks, EntryCountsPerLevelFollowTheFrameCount) {
    struct Case {
        std::uint64_t frames;
        std::size_t level0, level1, level2;
    };
    // Each level rounds up: 65537 frames need 257 blocks of 256, those need 17 groups of 16, and
    // those need 2. One frame past a boundary, as in 4097, is enough to add an entry.
    const Case cases[] = {
        { 0, 0, 0, 0 },       { 1, 1, 1, 1 },       { 1000, 4, 1, 1 },
        { 4096, 16, 1, 1 },   { 4097, 17, 2, 1 },   { 65537, 257, 17, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        const Peaks peaks = compute_peaks(
            AudioData::create({ std::vector<float>(c.frames, 0.25f), std::vector<float>(c.frames, -0.5f) },
                              44100));
        // The level and channel counts are asserted rather than expected, because the loop below
        // indexes by them.
        ASSERT_EQ(peaks.levels.size(), 3u);
        EXPECT_EQ(peaks.channel_count, 2u);
        EXPECT_EQ(peaks.frames, c.frames);
        EXPECT_EQ(peaks.sample_rate, 44100u);
        const std::size_t expected[] = { c.level0, c.level1, c.level2 };
        for (std::size_t l = 0; l < 3; ++l) {
            EXPECT_EQ(peaks.levels[l].block, k_peak_blocks[l]);
            ASSERT_EQ(peaks.levels[l].channels.size(), 2u);
            for (const auto& channel : peaks.levels[l].channels)
                EXPECT_EQ(channel.size(), expected[l]) << "level " << l;
        }
    }
}

TEST(Peaks, ShortLastBlockAveragesOverItsOwnFrames) {
    // 1000 frames: blocks of 256, 256, 256 and 232. The last block holds
    // 0.5 at 232 samples, so its mean square is 0.25, not 0.25·232/256.
    std::vector<float> samples(1000, 0.0f);
    for (std::size_t i = 768; i < 1000; ++i)
        samples[i] = 0.5f;
    // This is the only sound in the first block, so its max stays 0 from the silence around it and
    // its mean square is 0.5625 / 256.
    samples[3] = -0.75f;
    const Peaks peaks = compute_peaks(mono(samples));
    const auto& level0 = peaks.levels[0].channels[0];
    ASSERT_EQ(level0.size(), 4u);
    EXPECT_EQ(level0[0].min, -0.75f);
    EXPECT_EQ(level0[0].max, 0.0f);
    EXPECT_FLOAT_EQ(level0[0].mean_square, 0.5625f / 256.0f);
    EXPECT_EQ(level0[3].min, 0.5f);
    EXPECT_EQ(level0[3].max, 0.5f);
    EXPECT_FLOAT_EQ(level0[3].mean_square, 0.25f);
    // Plain silence has nothing to colour (a silent block after sound still
    // carries the filters' tails, so it is checked on a silent record).
    EXPECT_EQ(compute_peaks(mono(std::vector<float>(300, 0.0f))).levels[0].channels[0][1],
              (PeakEntry{ 0.0f, 0.0f, 0.0f, 0, 0, 0, 0 }));
    // The fold weights members equally, the short one too.
    const PeakEntry& top = peaks.levels[1].channels[0][0];
    EXPECT_EQ(top.min, -0.75f);
    EXPECT_EQ(top.max, 0.5f);
    // The four members contribute 0.0022, 0, 0 and 0.25, which gives about 0.0630. Weighting by
    // frames would give 58.5625 / 1000, about 0.0586, so the two rules can be told apart.
    EXPECT_FLOAT_EQ(top.mean_square, (0.5625f / 256.0f + 0.25f) / 4.0f);
}

TEST(Peaks, NanSamplesLeaveMinAndMaxToTheOthers) {
    // Two full blocks: the first gets two real numbers below, the second stays entirely NaN.
    std::vector<float> samples(512, k_nan);
    samples[10] = 0.3f;
    samples[20] = -0.2f;
    const Peaks peaks = compute_peaks(mono(samples));
    const auto& level0 = peaks.levels[0].channels[0];
    EXPECT_EQ(level0[0].min, -0.2f);
    EXPECT_EQ(level0[0].max, 0.3f);
    // With nothing to compare, min ends above max. Code that reads entries must be ready for this
    // inverted range.
    EXPECT_EQ(level0[1].min, k_flt_max);
    EXPECT_EQ(level0[1].max, -k_flt_max);
    // The inverted range of the second block drops out of the fold by itself: the smaller of -0.2
    // and the largest float is -0.2, and likewise for max.
    EXPECT_EQ(peaks.levels[1].channels[0][0].min, -0.2f);
    EXPECT_EQ(peaks.levels[1].channels[0][0].max, 0.3f);
}

TEST(Peaks, BandSharesColourSinesAndNoise) {
    struct Case {
        const char* name;
        AudioData audio;
        // The three shares divide a total of about 255 among the bands, for example 18 + 227 + 10
        // for the 1 kHz tone.
        int low, mid, high, tolerance;
    };
    std::vector<float> noise(48000);
    // The fixed seed makes the noise repeat from run to run. The distribution's exact output is up
    // to the standard library, so the noise case has the wider tolerance.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (float& x : noise)
        x = uniform(random);
    const Case cases[] = {
        { "100 Hz", full_scale_sine(100.0, 48000), 224, 30, 0, 3 },
        { "1 kHz", full_scale_sine(1000.0, 48000), 18, 227, 10, 3 },
        { "10 kHz", full_scale_sine(10000.0, 48000), 0, 56, 199, 3 },
        // The one-pole filters give (6, 80, 168) for ideal white noise.
        { "white noise", mono(noise), 8, 78, 169, 5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Peaks peaks = compute_peaks(c.audio);
        // Past the filters' settling, and over 16 blocks so that noise
        // averages out: an entry of the second level.
        const PeakEntry& e = peaks.levels[1].channels[0][5];
        // Entry 5 of the second level covers frames 20480 to 24575, well inside the 48000
        // generated.
        EXPECT_NEAR(e.low, c.low, c.tolerance);
        EXPECT_NEAR(e.mid, c.mid, c.tolerance);
        EXPECT_NEAR(e.high, c.high, c.tolerance);
        EXPECT_EQ(e.spare, 0);
    }
}

TEST(Peaks, SummarizeOfNothingIsEmptyAndOfOneKeepsItsValues) {
    EXPECT_TRUE(is_empty_entry(summarize_peaks({})));
    // The shares add up to 255, and spare is deliberately nonzero to show that the fold resets it
    // instead of passing it on.
    const PeakEntry one{ -0.5f, 0.75f, 0.125f, 100, 100, 55, 9 };
    const PeakEntry folded = summarize_peaks(std::span<const PeakEntry>(&one, 1));
    EXPECT_EQ(folded.min, one.min);
    EXPECT_EQ(folded.max, one.max);
    EXPECT_EQ(folded.mean_square, one.mean_square);
    // The shares may move by one, which leaves room for rounding when the fold works them out
    // again; min, max and mean square must come back exactly.
    EXPECT_NEAR(folded.low, 100, 1);
    EXPECT_NEAR(folded.mid, 100, 1);
    EXPECT_NEAR(folded.high, 55, 1);
    EXPECT_EQ(folded.spare, 0);
}

// Hand-made peaks whose levels are told apart by their max: level l holds
// entries of max l + 1 and mean square j (the entry's index).
Peaks marked_peaks(std::uint64_t channels, std::vector<std::uint32_t> blocks, std::size_t entries) {
    Peaks peaks;
    peaks.channel_count = channels;
    // The blocks list must not be empty. The frame count follows the finest level only: 100
    // entries of 256 make 25600 frames, although the coarser levels hold just as many entries.
    peaks.frames = entries * blocks.front();
    peaks.sample_rate = 48000;
    for (std::size_t l = 0; l < blocks.size(); ++l) {
        PeakLevel level;
        level.block = blocks[l];
        level.channels.assign(channels, {});
        for (auto& channel : level.channels)
            for (std::size_t j = 0; j < entries; ++j)
                channel.push_back({ -1.0f, static_cast<float>(l + 1), static_cast<float>(j), 0, 0, 0, 0 });
        peaks.levels.push_back(std::move(level));
    }
    return peaks;
}

TEST(Peaks, QueryTakesTheCoarsestLevelThatFitsTheStep) {
    const Peaks peaks = marked_peaks(2, { 256, 4096, 65536 }, 100);
    struct Case {
        double step;
        float level_mark;
    };
    // A block equal to the step still fits, so 256 takes the first level, while 65535 is one short
    // of the third and stays on the second. Steps finer than every block fall back to the first
    // level.
    const Case cases[] = { { 100.0, 1.0f }, { 256.0, 1.0f }, { 5000.0, 2.0f },
                           { 65535.0, 2.0f }, { 70000.0, 3.0f }, { 1.0, 1.0f } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        std::vector<PeakEntry> out(3);
        peaks.query(1, out, 0.0, c.step);
        EXPECT_EQ(out[0].max, c.level_mark);
    }
}

TEST(Peaks, QueryColumnsCoverTheirFramesAndStayEmptyOutside) {
    // Level 0 only, 10 entries of 256 frames; mean square marks the entry index.
    const Peaks peaks = marked_peaks(1, { 256 }, 10);
    std::vector<PeakEntry> out(6);
    // Columns of 512 frames from -1024: two columns before the data, then
    // entries {0,1}, {2,3}, {4,5}, {6,7}.
    peaks.query(0, out, -1024.0, 512.0);
    EXPECT_TRUE(is_empty_entry(out[0]));
    EXPECT_TRUE(is_empty_entry(out[1]));
    // Column 2 starts at -1024 + 2 · 512 = 0 and averages entries 0 and 1. Column 5 covers frames
    // 1536 to 2047, entries 6 and 7, hence 6.5.
    EXPECT_FLOAT_EQ(out[2].mean_square, 0.5f);
    EXPECT_FLOAT_EQ(out[5].mean_square, 6.5f);

    // Columns narrower than a block take the entry under them, both entries
    // when they straddle an edge; past the last entry they stay empty.
    peaks.query(0, out, 2100.0, 100.0);
    // Entry 8 ends at frame 2304, so the column from 2300 to 2400 touches entries 8 and 9 and
    // averages 8.5. The column from 2500 runs past the data's end at 2560 but still shows entry 9;
    // the next starts at 2600 and finds nothing.
    const float expected[] = { 8.0f, 8.0f, 8.5f, 9.0f, 9.0f };
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(out[i].mean_square, expected[i]) << "column " << i;
    EXPECT_TRUE(is_empty_entry(out[5]));

    struct Bad {
        const char* name;
        std::size_t channel;
        double start, step;
    };
    const Bad bad[] = {
        { "missing channel", 1, 0.0, 256.0 },
        { "NaN start", 0, std::nan(""), 256.0 },
        { "NaN step", 0, 0.0, std::nan("") },
        { "far beyond the end", 0, 1e300, 1e300 },
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        // The columns start out with nonzero fields, so the check passes only if query overwrites
        // them, even when it has nothing to show.
        std::vector<PeakEntry> columns(4, PeakEntry{ 1, 2, 3, 4, 5, 6, 0 });
        peaks.query(b.channel, columns, b.start, b.step);
        for (const PeakEntry& e : columns)
            EXPECT_TRUE(is_empty_entry(e));
    }
    // Peaks that never went through the reader may carry a block of 0.
    std::vector<PeakEntry> columns(2);
    // Here the frame count is 0 as well, 4 entries times a block of 0, so query can neither divide
    // by the block nor rely on the length.
    marked_peaks(1, { 0 }, 4).query(0, columns, 0.0, 10.0);
    EXPECT_TRUE(is_empty_entry(columns[0]));
}

TEST(PeakFile, ZeroFrameStereoIsHeaderAndThreeLevelHeads) {
    TempDir dir;
    // The test does not create these folders, so write_peak_file has to make the missing parents
    // itself.
    const auto path = dir / "nested/deeper/empty.peaks";
    const Peaks peaks = compute_peaks(AudioData::create({ {}, {} }, 48000));
    ASSERT_TRUE(write_peak_file(peaks, path).ok());
    const auto bytes = read_bytes(path);
    // A 28-byte header and three level heads of 8 bytes each, a block and an entry count: 28 + 3 ·
    // 8 = 52.
    ASSERT_EQ(bytes.size(), 52u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PKSF");
    EXPECT_EQ(testing::u32_le(bytes, 4), 2u);
    EXPECT_EQ(testing::u32_le(bytes, 8), 2u);
    EXPECT_EQ(testing::u32_le(bytes, 12), 48000u);
    EXPECT_EQ(testing::u32_le(bytes, 16), 3u);
    // The first level head starts right after the header, with the block at byte 28 and the entry
    // count at byte 32.
    EXPECT_EQ(testing::u32_le(bytes, 28), 256u);
    EXPECT_EQ(testing::u32_le(bytes, 32), 0u);
    auto back = read_peak_file(path, peak_file_max_bytes(peaks.frames, peaks.channel_count));
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, peaks);
}

TEST(PeakFile, ComputedPeaksReadBackEqual) {
    TempDir dir;
    std::vector<float> a(70000), b(70000), c(70000);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-1.5f, 1.5f);
    // Three unlike signals: noise reaching beyond full scale, a slow sine, and single clicks 1000
    // frames apart. Channels stored in the wrong order would break the equality below.
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = uniform(random);
        b[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
        c[i] = i % 1000 == 0 ? 1.0f : 0.0f;
    }
    const Peaks peaks = compute_peaks(AudioData::create({ a, b, c }, 96000));
    const auto path = dir / "round.peaks";
    ASSERT_TRUE(write_peak_file(peaks, path).ok());
    auto back = read_peak_file(path, peak_file_max_bytes(peaks.frames, peaks.channel_count));
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, peaks);
    // 70000 frames give 274, 18 and 2 entries per channel. At 16 bytes an entry and three channels
    // that is 28 + 24 + 48 · 294 = 14164 bytes.
    EXPECT_EQ(read_bytes(path).size(),
              28 + 3 * 8 + 3 * 16 * (peaks.levels[0].channels[0].size() +
                                     peaks.levels[1].channels[0].size() + 2));
}

// Builds the 28 header bytes by hand, so the decoder is tested without the writer. The level count
// is only a claim: the caller must append that many levels with add_level for the file to be
// whole.
std::vector<std::uint8_t> header(std::uint32_t version, std::uint32_t channels,
                                 std::uint32_t levels) {
    std::vector<std::uint8_t> bytes = { 'P', 'K', 'S', 'F' };
    auto put = [&](std::uint64_t value, int size) {
        // The lowest byte goes first, whatever the byte order of the machine running the test.
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    put(version, 4);
    put(channels, 4);
    put(44100, 4);
    put(levels, 4);
    put(1000, 8);
    return bytes;
}

void add_level(std::vector<std::uint8_t>& bytes, std::uint32_t block, std::uint32_t count,
               std::uint32_t channels) {
    for (std::uint32_t value : { block, count })
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    // Entries are 16 zero bytes each, so the channel count passed here must equal the header's or
    // the next head lands in the wrong place. The count is widened first to keep the product out
    // of 32-bit arithmetic.
    bytes.insert(bytes.end(), std::size_t{ count } * channels * 16, 0);
}

TEST(PeakFile, RefusesWhatItCannotTrust) {
    const auto valid = [] {
        auto bytes = header(2, 1, 2);
        add_level(bytes, 256, 3, 1);
        add_level(bytes, 4096, 1, 1);
        return bytes;
    }();
    // The bytes are taken by value, so each case changes its own copy and the valid file stays
    // intact for the others.
    auto with = [](std::vector<std::uint8_t> bytes, auto change) {
        change(bytes);
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    // The edits hit known offsets: bytes 8 and 9 become 0x0401, which is 1025 channels, and
    // clearing bytes 28 and 29 turns the first block of 256 into 0. Claiming three levels makes
    // the decoder look for a head at byte 108, exactly where the data ends.
    const Case cases[] = {
        { "3 bytes", { 'P', 'K', 'S' }, "truncated" },
        { "wrong magic", { 'R', 'I', 'F', 'F' }, "bad magic" },
        { "magic alone", { 'P', 'K', 'S', 'F' }, "truncated" },
        { "version 1", header(1, 1, 0), "unsupported version" },
        { "header cut short", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 24), "truncated" },
        { "1025 channels", with(valid, [](auto& b) { b[8] = 0x01; b[9] = 0x04; }), "implausible header" },
        { "17 levels", with(valid, [](auto& b) { b[16] = 17; }), "implausible header" },
        { "block 0", with(valid, [](auto& b) { b[28] = 0; b[29] = 0; }), "implausible header" },
        { "cut inside the last level", std::vector<std::uint8_t>(valid.begin(), valid.end() - 1), "truncated" },
        { "level head missing", with(valid, [](auto& b) { b[16] = 3; }), "truncated" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = decode_peak_file(c.bytes);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message, std::string("peak file: ") + c.reason);
    }
    // The unedited bytes must decode, which shows that the edited cases are refused for their
    // edits and not for something in the common base.
    auto ok = decode_peak_file(valid);
    ASSERT_TRUE(ok.ok()) << ok.error().message;
    EXPECT_EQ(ok->levels.size(), 2u);
}

TEST(PeakFile, EmptyLevelIsFollowedDirectlyByTheNextHead) {
    auto bytes = header(2, 2, 2);
    // A count of 0 adds only the 8-byte head. Both channels must still exist after decoding, each
    // with an empty list.
    add_level(bytes, 256, 0, 2);
    add_level(bytes, 4096, 1, 2);
    bytes.push_back(0xAB); // trailing bytes are ignored
    auto peaks = decode_peak_file(bytes);
    ASSERT_TRUE(peaks.ok()) << peaks.error().message;
    ASSERT_EQ(peaks->levels.size(), 2u);
    EXPECT_EQ(peaks->levels[0].channels.size(), 2u);
    EXPECT_TRUE(peaks->levels[0].channels[1].empty());
    EXPECT_EQ(peaks->levels[1].block, 4096u);
    EXPECT_EQ(peaks->levels[1].channels[1].size(), 1u);
}

TEST(PeakFile, FileSystemErrorsComeBackAsTheyAre) {
    TempDir dir;
    auto missing = read_peak_file(dir / "absent.peaks", 1 << 20);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().os_error, ENOENT);
    // A FIFO without a writer blocked the read, and the media load with it.
    ASSERT_EQ(::mkfifo((dir / "pipe.peaks").c_str(), 0600), 0);
    auto pipe = read_peak_file(dir / "pipe.peaks", 1 << 20);
    ASSERT_FALSE(pipe.ok());
    EXPECT_EQ(pipe.error().message, "not a regular file (a folder, device, pipe or socket)");
    // A regular file stands where a parent folder would have to be, so creating the path must
    // fail. Only a nonzero system error is required, not a particular code.
    write_bytes(dir / "file", { 1 });
    auto blocked = write_peak_file(compute_peaks(mono({ 0.5f })), dir / "file/below/x.peaks");
    ASSERT_FALSE(blocked.ok());
    EXPECT_NE(blocked.error().os_error, 0);
}

} // namespace
} // namespace orvella::media
