/*
 * Exports audio in the supported formats and checks what lands on disk. Integer files are decoded
 * again and compared with samples quantised here, which works only if DitherNoise is drawn in the
 * encoder's order; Opus files are taken apart by read_ogg, and FLAC and Ogg headers are read byte
 * by byte. A second group watches the target's folder: a failed export leaves the old file and no
 * temporary, and a successful one replaces a link instead of writing through it. Some loops over
 * k_export_formats leave out MP3, which needs a separate encoder program.
 */
#include <orvella/media/decode_file.hpp>
#include <orvella/media/export_encoding.hpp>
#include <orvella/media/wav_writer.hpp>

#include "dither.hpp"
#include "support/media_fixtures.hpp"

#include "orvella/testing/file_size_limit.hpp"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace orvella::media {
namespace {

using testing::TempDir;

TEST(QuantizeSample, RoundsHalvesAwayAndClamps) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x;
        int bits;
        float dither;
        std::int32_t expect;
    };
    // The sample is scaled by 2^(bits - 1), the dither is added in units of one step, and the sum
    // is rounded and clamped. So 1.0 at 16 bits is 32768, clamped to 32767, and half a step goes
    // to 1, not to the even 0. NaN gives 0 even with a dither of 0.7, which alone would round to
    // 1.
    const Case cases[] = {
        { 1.0f, 16, 0, 32767 },
        { -1.0f, 16, 0, -32768 },
        { 1.0f, 24, 0, 8388607 },
        { -1.0f, 24, 0, -8388608 },
        { 2.5f, 16, 0, 32767 },
        { -7.0f, 24, 0, -8388608 },
        { 0.5f / 32768, 16, 0, 1 },
        { -0.5f / 32768, 16, 0, -1 },
        { 1.5f / 32768, 16, 0, 2 },
        { 0.49f / 32768, 16, 0, 0 },
        { 0.5f / 8388608, 24, 0, 1 },
        { 0.0f, 16, 0.5f, 1 },
        { 0.0f, 16, -0.5f, -1 },
        { 0.0f, 16, 0.4999f, 0 },
        { nan, 16, 0, 0 },
        { nan, 24, 0.7f, 0 },
        { std::numeric_limits<float>::infinity(), 16, 0, 32767 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.x << " at " << c.bits << " bits, dither " << c.dither);
        EXPECT_EQ(quantize_sample(c.x, c.bits, c.dither), c.expect);
    }
}

TEST(DitherNoise, IsTriangularAndRepeatable) {
    // Two generators from the same seed must agree draw for draw; repeatable exports depend on it.
    DitherNoise a, b;
    std::set<std::int32_t> silence;
    double sum = 0;
    for (int i = 0; i < 100'000; ++i) {
        const float d = a.next_dither();
        ASSERT_EQ(d, b.next_dither());
        ASSERT_GT(d, -1.0f);
        ASSERT_LT(d, 1.0f);
        sum += d;
        silence.insert(quantize_sample(0.0f, 16, d));
    }
    // Dither strictly between -1 and 1 can move a zero sample by one step at most, and over this
    // many draws it has to do so in both directions.
    EXPECT_EQ(silence, (std::set<std::int32_t>{ -1, 0, 1 }));
    // Averaged over 100,000 draws, triangular noise of this width strays by about 0.0013, so the
    // limit is wide, and the fixed seed gives the same result on each run.
    EXPECT_NEAR(sum / 100'000, 0.0, 0.01);
    // The generator itself: the first state after the seed.
    DitherNoise c;
    // One xorshift step done by hand. The seed must not be 0, since these shifts and XORs would
    // keep a zero state at zero for good.
    std::uint64_t x = DitherNoise::k_seed;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // The top 24 of the 64 bits over 2^24 give a value from 0 to just under 1, which a float holds
    // exactly.
    EXPECT_EQ(c.next_uniform(), static_cast<float>(x >> 40) / 16777216.0f);
}

TEST(ExportFormat, NamesAndLabels) {
    EXPECT_EQ(export_format_label(ExportFormat::Wav32Float), "WAV 32-bit float");
    EXPECT_EQ(export_format_label(ExportFormat::Mp3), "MP3 320 kbps");
    EXPECT_EQ(export_format_label(ExportFormat::Opus), "Opus 192 kbps");
    // Names must survive the way there and back for every format, while an unknown name gives an
    // empty result instead of some default.
    for (const ExportFormat f : k_export_formats)
        EXPECT_EQ(export_format_from_name(export_format_name(f)), f);
    EXPECT_FALSE(export_format_from_name("wav16").has_value());
}

class ExportEncoding : public ::testing::Test {
protected:
    TempDir dir;
};

// Integer exports decode back to exactly the quantised samples, and a second
// export of the same audio with dither is the same file, byte for byte.
TEST_F(ExportEncoding, IntegerFormatsAreExactAndRepeatable) {
    struct Case {
        ExportFormat format;
        int bits;
        const char* name;
    };
    const Case cases[] = {
        { ExportFormat::Wav16, 16, "a.wav" },
        { ExportFormat::Wav24, 24, "b.wav" },
        { ExportFormat::Flac16, 16, "c.flac" },
        { ExportFormat::Flac24, 24, "d.flac" },
    };
    auto channels = testing::sine(2, 44100, 10'000, 440.0, 0.9).copy_channels();
    // One sample beyond full scale, so that the exact comparison below covers clamping too.
    channels[0][6] = 1.7f;
    const auto audio = AudioData::create(std::move(channels), 44100);
    for (const auto& c : cases) {
        for (const bool dither : { false, true }) {
            SCOPED_TRACE(::testing::Message() << c.name << (dither ? " with dither" : ""));
            const auto path = dir / c.name;
            // The second export overwrites the first. Equal bytes mean that the dither starts from
            // its seed for each export and that nothing such as a time gets into the file.
            ASSERT_TRUE(encode_export(path, audio, c.format, dither).ok());
            const auto first = testing::read_bytes(path);
            ASSERT_TRUE(encode_export(path, audio, c.format, dither).ok());
            EXPECT_EQ(testing::read_bytes(path), first);

            auto decoded = decode_file(path);
            ASSERT_TRUE(decoded.ok()) << decoded.error().text();
            ASSERT_EQ(decoded->frames, audio.frames);
            ASSERT_EQ(decoded->channel_count(), 2u);
            EXPECT_EQ(decoded->sample_rate, 44100u);
            // A new generator per file, drawn once per sample, frame by frame and channel 0 before
            // channel 1. An encoder that drew in another order would fail from the first dithered
            // frames on.
            DitherNoise noise;
            // Multiplying by this turns a decoded float back into its integer code; codes of 24
            // bits still fit a float exactly.
            const float scale = std::ldexp(1.0f, c.bits - 1);
            for (std::uint64_t i = 0; i < audio.frames; ++i) {
                for (int ch = 0; ch < 2; ++ch) {
                    const float d = dither ? noise.next_dither() : 0.0f;
                    const auto expect = quantize_sample(audio.channels[ch][i], c.bits, d);
                    ASSERT_EQ(decoded->channels[ch][i] * scale, static_cast<float>(expect)) << i;
                }
            }
        }
    }
}

TEST_F(ExportEncoding, FloatWavKeepsSamplesAsTheyAre) {
    // A peak of 1.3 goes beyond full scale, so equality shows that float files are neither clamped
    // nor, although the flag is set, dithered.
    auto audio = testing::sine(1, 48000, 1000, 100.0, 1.3);
    ASSERT_TRUE(encode_export(dir / "f.wav", audio, ExportFormat::Wav32Float, true).ok());
    auto decoded = decode_file(dir / "f.wav");
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(*decoded, audio);
}

TEST_F(ExportEncoding, ZeroChannelWavIsAHeaderOnly) {
    // The 44 bytes are 12 for RIFF and WAVE, 24 for the format chunk and 8 for the empty data
    // chunk's header.
    ASSERT_TRUE(
        encode_export(dir / "z.wav", AudioData::create({}, 48000), ExportFormat::Wav16, true).ok());
    EXPECT_EQ(std::filesystem::file_size(dir / "z.wav"), 44u);
}

TEST_F(ExportEncoding, FlacDeclaresFixedBlocksAndPassesTheReferenceCheck) {
    // Three full blocks and a last one of 100 frames. The header must still give 4096 as both
    // sizes, as the short last block does not count.
    const auto audio = testing::sine(2, 48000, 3 * 4096 + 100, 1000.0);
    const auto path = dir / "mix.flac";
    ASSERT_TRUE(encode_export(path, audio, ExportFormat::Flac24, true).ok());
    const auto bytes = testing::read_bytes(path);
    // The marker, a 4-byte block header and 34 bytes of STREAMINFO make 42, so the sizes read
    // below start at byte 8, high byte first.
    ASSERT_GE(bytes.size(), 42u);
    EXPECT_EQ(std::memcmp(bytes.data(), "fLaC", 4), 0);
    EXPECT_EQ(bytes[8] << 8 | bytes[9], 4096);   // minimum block size
    EXPECT_EQ(bytes[10] << 8 | bytes[11], 4096); // maximum block size
    if (!testing::have_program("flac"))
        GTEST_SKIP() << "flac is needed for the reference check";
    EXPECT_EQ(testing::run_quietly({ "flac", "-t", "-s", path.string() }), 0);
}

TEST_F(ExportEncoding, FlacRefusesMoreThanEightChannelsAndWritesNothing) {
    const auto audio = testing::sine(9, 48000, 100, 1000.0);
    auto encoded = encode_export(dir / "nine.flac", audio, ExportFormat::Flac16, false);
    ASSERT_FALSE(encoded.ok());
    EXPECT_EQ(encoded.error().kind, MediaErrorKind::Unsupported);
    EXPECT_EQ(encoded.error().text().rfind("unsupported file: FLAC encoding failed: ", 0), 0u)
        << encoded.error().text();
    EXPECT_FALSE(std::filesystem::exists(dir / "nine.flac"));
}

// A full disk once left a render's old output as a truncated header, and a
// failed export a partial file.
TEST_F(ExportEncoding, AFailedExportKeepsTheFileItWouldHaveReplaced) {
    const auto audio = testing::sine(2, 48000, 48000, 440.0, 0.5);
    // Shorter than the 4096-byte limit and unlike any encoder's output, so a file that was cut or
    // partly overwritten cannot pass for it.
    const std::vector<std::uint8_t> old_bytes(3000, 0x5a);
    for (const ExportFormat format : k_export_formats) {
        if (format == ExportFormat::Mp3)
            continue; // needs the encoder program beside the tests
        SCOPED_TRACE(export_format_label(format));
        const auto path = dir / "mix.out";
        testing::write_bytes(path, old_bytes);
        {
            // The limit holds only within these braces. An export of this audio is larger than
            // 4096 bytes, as the size check further down confirms, so it has to fail partway.
            const orvella::testing::FileSizeLimit full_disk(4096);
            EXPECT_FALSE(encode_export(path, audio, format, false).ok());
        }
        EXPECT_EQ(testing::read_bytes(path), old_bytes);
        EXPECT_FALSE(std::filesystem::exists(dir / "mix.out.tmp"));
        // A stale temporary file, even a link, never redirects the next write.
        std::filesystem::create_symlink(dir / "elsewhere", dir / "mix.out.tmp");
        ASSERT_TRUE(encode_export(path, audio, format, false).ok());
        EXPECT_GT(std::filesystem::file_size(path), 4096u);
        EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
        // symlink_status looks at the link itself. A plain exists follows it and would answer
        // false for a leftover link to nowhere.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "mix.out.tmp")));
    }
}

/** Every name made in `folder` (created or moved in) while `body` runs. */
template <typename Body>
std::set<std::string> names_made_in(const std::filesystem::path& folder, Body&& body) {
    // The watch has to exist before body runs, since only later events are reported. They wait in
    // the kernel meanwhile, and IN_NONBLOCK makes the read loop end when none are left instead of
    // waiting.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    EXPECT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    body();
    std::set<std::string> names;
    // Aligned because the bytes are read in place as inotify_event.
    alignas(inotify_event) char events[64 * 1024];
    for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            // An event about the folder itself carries no name.
            if (event->len > 0)
                names.insert(event->name);
            // Records differ in size: len counts the name with its padding, so the next one starts
            // right after it.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    ::close(watch);
    return names;
}

// A float WAV export wrote its temporary file through a second temporary
// beside it ("mix.wav.tmp.tmp"), which a stopped export left there while it
// went on writing. Every format makes its one temporary and its name.
TEST_F(ExportEncoding, AnExportMakesOnlyItsTemporaryAndItsName) {
    const auto audio = testing::sine(2, 48000, 4800, 440.0, 0.5);
    for (const ExportFormat format : k_export_formats) {
        if (format == ExportFormat::Mp3)
            continue; // needs the encoder program beside the tests
        SCOPED_TRACE(export_format_label(format));
        // A folder for each format keeps the names apart.
        const auto folder = dir / std::string(export_format_name(format));
        std::filesystem::create_directories(folder);
        const auto made = names_made_in(folder, [&] {
            ASSERT_TRUE(encode_export(folder / "mix.out", audio, format, false).ok());
        });
        // An exact set: a second temporary fails the test, and so does writing straight to the
        // final name.
        EXPECT_EQ(made, (std::set<std::string>{ "mix.out", "mix.out.tmp" }));
    }
}

// An export into a project folder made elsewhere may find a link under its
// name: the export replaces the link, and the file it points at (or the
// place it points to) is left as it was, in every format.
TEST_F(ExportEncoding, AnExportReplacesALinkUnderItsNameNeverWritingThroughIt) {
    const auto audio = testing::sine(2, 48000, 4800, 440.0, 0.5);
    const std::vector<std::uint8_t> outside_bytes(3000, 0x5a);
    for (const ExportFormat format : k_export_formats) {
        if (format == ExportFormat::Mp3)
            continue; // needs the encoder program beside the tests
        for (const bool dangling : { false, true }) {
            SCOPED_TRACE(std::string(export_format_label(format)) +
                         (dangling ? ", a link to nowhere" : ""));
            const auto outside = dir / "elsewhere.wav";
            std::filesystem::remove(outside);
            if (!dangling)
                testing::write_bytes(outside, outside_bytes);
            const auto path = dir / "mix.out";
            // Removes the last round's output, because create_symlink fails when the name is
            // taken. It would remove a link itself and never its target.
            std::filesystem::remove(path);
            std::filesystem::create_symlink(outside, path);
            ASSERT_TRUE(encode_export(path, audio, format, false).ok());
            EXPECT_FALSE(std::filesystem::is_symlink(path));
            // More than a bare WAV header, so some audio was written.
            EXPECT_GT(std::filesystem::file_size(path), 44u);
            if (dangling) {
                // Opening a link to nowhere for writing would have created this file.
                EXPECT_FALSE(std::filesystem::exists(outside));
            } else {
                EXPECT_EQ(testing::read_bytes(outside), outside_bytes);
            }
        }
    }
}

// A normalising gain towards an absurd target once made NaN and infinities
// that the float WAV kept, the integer formats turned into full-scale noise
// and Opus into silence, each answered as written.
TEST_F(ExportEncoding, SamplesThatAreNotFiniteAreRefusedAndLeaveTheOldFile) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::uint64_t frame;
        std::size_t channel;
        float value;
        // The message counts frames from 0 but channels from 1, so index 1 in the first case reads
        // "channel 2".
        std::string expect;
    };
    const Case cases[] = {
        { "NaN", 700, 1, std::numeric_limits<float>::quiet_NaN(),
          "samples that are not finite cannot be written (the first at frame 700 of channel 2)" },
        { "infinity at the first frame", 0, 0, inf,
          "samples that are not finite cannot be written (the first at frame 0 of channel 1)" },
        { "minus infinity at the last frame", 47999, 0, -inf,
          "samples that are not finite cannot be written (the first at frame 47999 of channel 1)" },
    };
    const std::vector<std::uint8_t> old_bytes(3000, 0x5a);
    for (const auto& c : cases) {
        auto channels = testing::sine(2, 48000, 48000, 440.0, 0.5).copy_channels();
        // The extra NaN below also fixes the search order. In the first case, a search channel by
        // channel would meet frame 47999 of channel 1 first; the expected frame 700 of channel 2
        // comes first only when going frame by frame.
        channels[c.channel][c.frame] = c.value;
        // A later one in the other channel is not the one named.
        channels[1 - c.channel][47999] = std::numeric_limits<float>::quiet_NaN();
        const auto audio = AudioData::create(std::move(channels), 48000);
        // MP3 is not left out here: the samples must be refused before its encoder program is
        // needed.
        for (const ExportFormat format : k_export_formats) {
            SCOPED_TRACE(::testing::Message() << c.what << " in " << export_format_label(format));
            const auto path = dir / "mix.out";
            testing::write_bytes(path, old_bytes);
            auto encoded = encode_export(path, audio, format, true);
            ASSERT_FALSE(encoded.ok());
            EXPECT_EQ(encoded.error().text(), c.expect);
            EXPECT_EQ(testing::read_bytes(path), old_bytes);
            EXPECT_FALSE(std::filesystem::exists(dir / "mix.out.tmp"));
        }
        SCOPED_TRACE(c.what);
        // The float writer, called directly, has to refuse with the same text and leave no file.
        auto written = write_wav_f32(dir / "new.wav", audio);
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error().message, c.expect);
        EXPECT_FALSE(std::filesystem::exists(dir / "new.wav"));
    }
    // Only NaN and infinities are refused. These values are far beyond full scale, but finite, and
    // must be written.
    const float largest = std::numeric_limits<float>::max();
    const auto finite = AudioData::create({ { largest, -largest, 0.0f } }, 48000);
    EXPECT_TRUE(encode_export(dir / "loud.wav", finite, ExportFormat::Wav16, true).ok())
        << "loud, but finite";
    EXPECT_TRUE(write_wav_f32(dir / "loud.wav", finite).ok());
}

struct OggPacket {
    std::vector<std::uint8_t> data;
    // libogg gives a position only to the last packet that ends on a page; the others carry -1.
    std::int64_t granule;
    bool bos, eos;
};
struct OggStream {
    std::vector<OggPacket> packets;
    std::vector<std::int64_t> page_granules;
    std::vector<long> serials;
};

// Splits a whole file into pages and packets with libogg. The sync layer finds the pages, and the
// stream layer joins their segments into packets. The loop ends at the first thing that is not a
// complete page, so what follows it would be absent from the counts.
OggStream read_ogg(const std::vector<std::uint8_t>& bytes) {
    OggStream out;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    ogg_stream_state stream;
    bool started = false;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!started) {
            // The stream state needs the serial number, which is known only once the first page is
            // there; this is also why it is cleared only if it was started.
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            started = true;
        }
        out.serials.push_back(ogg_page_serialno(&page));
        out.page_granules.push_back(ogg_page_granulepos(&page));
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        // The packet points into libogg's memory, which later calls reuse, so the bytes are copied
        // at once.
        while (ogg_stream_packetout(&stream, &packet) == 1)
            out.packets.push_back({ { packet.packet, packet.packet + packet.bytes },
                                    packet.granulepos,
                                    packet.b_o_s != 0,
                                    packet.e_o_s != 0 });
    }
    if (started)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return out;
}

TEST_F(ExportEncoding, OpusHeadersGranulesAndLength) {
    struct Case {
        std::uint32_t channels, rate;
        std::uint64_t frames;
        std::uint8_t expect_channels;
        std::uint64_t expect_frames_48k;
    };
    const Case cases[] = {
        { 2, 48000, 48000, 2, 48000 }, { 1, 48000, 10'000, 1, 10'000 },
        { 6, 48000, 5000, 2, 5000 },   // only channels 0 and 1 are kept
        { 2, 44100, 44100, 2, 48001 }, // resampled; the header keeps 44100
        { 2, 48000, 0, 2, 0 },         // one packet carrying only the pre-skip
        { 0, 48000, 0, 1, 0 },         // no channels: mono silence
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.channels << " channels at " << c.rate << ", " << c.frames << " frames");
        const auto path = dir / "mix.opus";
        const auto audio = testing::sine(c.channels, c.rate, c.frames, 440.0);
        ASSERT_TRUE(encode_export(path, audio, ExportFormat::Opus, true).ok());
        const OggStream ogg = read_ogg(testing::read_bytes(path));
        ASSERT_GE(ogg.packets.size(), 3u);
        // A fixed serial number keeps repeated exports alike.
        for (const long serial : ogg.serials)
            EXPECT_EQ(serial, 0x51110001);

        const auto& head = ogg.packets[0].data;
        // Magic 8, version 1, channels 1, pre-skip 2, input rate 4, gain 2 and mapping family 1
        // add up to 19 bytes.
        ASSERT_EQ(head.size(), 19u);
        EXPECT_EQ(std::memcmp(head.data(), "OpusHead", 8), 0);
        EXPECT_EQ(head[8], 1);
        EXPECT_EQ(head[9], c.expect_channels);
        EXPECT_EQ(testing::u16_le(head, 10), 312);
        // This field only records the source's rate; the audio itself runs at 48000, as the
        // decoded rate below shows.
        EXPECT_EQ(testing::u32_le(head, 12), c.rate);
        EXPECT_EQ(testing::u16_le(head, 16), 0);
        // Mapping family 0 allows one or two channels, which fits the cut to two in the
        // six-channel case.
        EXPECT_EQ(head[18], 0);
        const std::vector<std::uint8_t> tags(ogg.packets[1].data);
        // The length is given because the text holds NULs: 8 for the magic, 4 for the vendor's
        // length, 7 for its name and 4 for a comment count of zero make 23.
        const std::string expect_tags("OpusTags\x07\0\0\0Orvella\0\0\0\0", 23);
        EXPECT_EQ(std::string(tags.begin(), tags.end()), expect_tags);
        // Each header alone on its page, at granule 0.
        EXPECT_EQ(ogg.page_granules[0], 0);
        EXPECT_EQ(ogg.page_granules[1], 0);

        // Positions count the 312 pre-skip frames too.
        const std::uint64_t total = c.expect_frames_48k + 312;
        const std::size_t audio_packets = ogg.packets.size() - 2;
        // Packets hold 960 frames, rounded up. For 48000 frames, 48312 need 51 packets; with no
        // frames, the 312 still need one.
        EXPECT_EQ(audio_packets, std::max<std::uint64_t>(1, (total + 959) / 960));
        // The last position is the true length and not a multiple of 960. Here 51 packets hold
        // 48960 frames, and the end at 48312 tells a player to drop the last 648.
        EXPECT_EQ(ogg.packets.back().granule, static_cast<std::int64_t>(total));
        EXPECT_TRUE(ogg.packets.back().eos);
        EXPECT_EQ(ogg.page_granules.back(), static_cast<std::int64_t>(total));

        // A player drops the pre-skip and ends at the audio's last frame.
        auto decoded = decode_file(path);
        if (c.expect_frames_48k == 0)
            continue;
        ASSERT_TRUE(decoded.ok()) << decoded.error().text();
        EXPECT_EQ(decoded->sample_rate, 48000u);
        EXPECT_EQ(decoded->frames, c.expect_frames_48k);
        EXPECT_EQ(decoded->channel_count(), c.expect_channels);
    }
    // This checks the file of the last case, mono silence with no channels given, since all cases
    // write to one path.
    if (testing::have_program("opusinfo")) {
        EXPECT_EQ(testing::run_quietly({ "opusinfo", (dir / "mix.opus").string() }), 0);
    }
}

TEST_F(ExportEncoding, OpusPagesCloseOnlyWhenFull) {
    // Ten seconds make 501 packets. At around 480 bytes each, most take two lacing values, enough
    // to fill several pages of 255.
    const auto audio = testing::sine(2, 48000, 48000 * 10, 440.0);
    ASSERT_TRUE(encode_export(dir / "long.opus", audio, ExportFormat::Opus, false).ok());
    const auto bytes = testing::read_bytes(dir / "long.opus");
    // Every audio page but the last holds 255 lacing values (byte 26 of a page).
    std::vector<int> segments;
    for (std::size_t at = 0; at + 27 <= bytes.size();) {
        ASSERT_EQ(std::memcmp(bytes.data() + at, "OggS", 4), 0);
        const int count = bytes[at + 26];
        segments.push_back(count);
        // The page body is as long as the sum of its lacing values, which follow the 27-byte
        // header; skipping all three lands on the next page.
        std::size_t body = 0;
        for (int s = 0; s < count; ++s)
            body += bytes[at + 27 + s];
        at += 27 + count + body;
    }
    // Two header pages and at least two with audio, so that the loop below has a full page to
    // check.
    ASSERT_GE(segments.size(), 4u);
    for (std::size_t p = 2; p + 1 < segments.size(); ++p)
        EXPECT_EQ(segments[p], 255) << "page " << p;
}

} // namespace
} // namespace orvella::media
