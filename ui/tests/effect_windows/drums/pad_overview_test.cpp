// The pads' sound overviews: the levels a signal gives, the painter's mesh
// and outline, and the process-wide cache over a real document: what
// recomputes an overview, what does not, and a sample file that fails to
// decode or is replaced on disk.

#include "orvella/ui/effect_windows/drums/pad_overview.hpp"

#include "support/document_fixture.hpp"

#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui::drums {
namespace {

namespace fs = std::filesystem;
using editors::Rgba;
using editors::Shape;

constexpr std::uint64_t k_track = 1;
constexpr std::uint64_t k_drums = 10;

TEST(OverviewLevels, BucketCountsFollowTheTrimmedLength) {
    struct Case {
        std::size_t loud;  // samples of 0.5
        std::size_t quiet; // then samples within ±0.002
        std::size_t levels;
    };
    // The counts fit buckets of length / 160 whole samples, at least one: 320 samples make 160
    // buckets of two, while 319 still get one bucket each. The quiet tail is dropped before
    // counting, so 100 loud samples followed by 5000 quiet ones give 100 levels, and a signal that
    // is quiet throughout gives none.
    for (const Case c : { Case{ 100, 0, 100 }, Case{ 320, 0, 160 }, Case{ 319, 0, 319 }, Case{ 100, 5000, 100 },
                          Case{ 0, 400, 0 }, Case{ 0, 0, 0 } }) {
        std::vector<float> signal(c.loud, 0.5f);
        // Alternating signs make the trimming depend on magnitude, not on the signed value.
        for (std::size_t i = 0; i < c.quiet; ++i)
            signal.push_back(i % 2 == 0 ? 0.002f : -0.002f);
        const std::vector<float> levels = overview_levels(signal);
        EXPECT_EQ(levels.size(), c.levels) << c.loud << " loud, " << c.quiet << " quiet";
        for (const float v : levels)
            EXPECT_FLOAT_EQ(v, 1.0f) << "an even signal is full everywhere";
    }
}

TEST(OverviewLevels, APeakIsWidenedOverSevenBucketsThenSmoothedAndScaled) {
    // One bucket per sample: a spike at 50 over a floor of 0.003 fills 47..53
    // before the three-point mean softens its edges.
    std::vector<float> signal(100, 0.003f);
    // Negative, so the peak must be taken by magnitude. The 0.003 floor is just loud enough not to
    // be trimmed, which keeps all 100 buckets.
    signal[50] = -0.8f;
    const std::vector<float> v = overview_levels(signal);
    ASSERT_EQ(v.size(), 100u);
    // Levels are scaled so that the loudest is 1, which puts the floor at 0.00375. Bucket 48
    // averages three widened peaks and stays 1. Bucket 47 has one floor neighbour and comes to
    // about 0.668; bucket 46 has only one peak neighbour and comes to about 0.336.
    const float floor = 0.003f / 0.8f;
    EXPECT_FLOAT_EQ(v[50], 1.0f);
    EXPECT_FLOAT_EQ(v[48], 1.0f);
    EXPECT_FLOAT_EQ(v[47], (floor + 2.0f) / 3.0f);
    EXPECT_FLOAT_EQ(v[46], (2.0f * floor + 1.0f) / 3.0f);
    EXPECT_FLOAT_EQ(v[53], (floor + 2.0f) / 3.0f);
    EXPECT_FLOAT_EQ(v[0], floor);
    EXPECT_FLOAT_EQ(v[99], floor) << "the last bucket's mean is over the two it has";
}

TEST(PaintWaveSamples, AFadingMeshAndTwoOutlinesOrNothingBelowTwoLevels) {
    editors::PaintRecording rec;
    // The shapes are checked through the recording alone, so the painter gets null for its other
    // two targets.
    editors::Painter painter(nullptr, nullptr, { { 0, 0 }, { 1000, 1000 } }, &rec);
    const editors::Rect area{ { 10, 20 }, { 110, 60 } };
    const Rgba colour{ 200, 100, 50, 255 };

    paint_wave_samples(painter, area, {}, colour);
    paint_wave_samples(painter, area, std::vector<float>{ 1.0f }, colour);
    EXPECT_TRUE(rec.empty());

    // The levels spread evenly over the width, at x = 10, 60 and 110. Each column has three
    // vertices in the order top, centre, bottom, around the centre line y = 40. Level 1 spans the
    // full height from 20 to 60, and level 0 collapses onto the centre line.
    paint_wave_samples(painter, area, std::vector<float>{ 1.0f, 0.25f, 0.0f }, colour);
    ASSERT_EQ(rec.size(), 3u);
    const editors::Mesh& mesh = rec[0].mesh;
    ASSERT_EQ(rec[0].kind, Shape::Kind::Mesh);
    ASSERT_EQ(mesh.vertices.size(), 9u);
    // The colour with all four channels, alpha included, scaled by 0.18: 200 becomes 36 and 255
    // becomes 46. The mesh fades from the full colour at the centre line to this at its outer
    // edges.
    const Rgba edge{ 36, 18, 9, 46 };
    // Level 0.25 at the middle column: half height sqrt(0.25) × 40 / 2.
    EXPECT_EQ(mesh.vertices[3].pos, (editors::Vec2{ 60, 30 }));
    EXPECT_EQ(mesh.vertices[4].pos, (editors::Vec2{ 60, 40 }));
    EXPECT_EQ(mesh.vertices[5].pos, (editors::Vec2{ 60, 50 }));
    EXPECT_EQ(mesh.vertices[0].pos, (editors::Vec2{ 10, 20 }));
    EXPECT_EQ(mesh.vertices[8].pos, (editors::Vec2{ 110, 40 }));
    EXPECT_EQ(mesh.vertices[3].color, edge);
    EXPECT_EQ(mesh.vertices[4].color, colour);
    // Four triangles join each pair of neighbouring columns, two above the centre line and two
    // below. The second dozen indices repeat the first with 3 added.
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{ 0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5, 3, 6, 4, 4, 6, 7, 4,
                                                          7, 5, 5, 7, 8 }));
    // Both outlines are open paths; closing them would draw a line back across the wave.
    for (const std::size_t i : { 1u, 2u }) {
        EXPECT_EQ(rec[i].kind, Shape::Kind::Path);
        EXPECT_FALSE(rec[i].closed);
        EXPECT_EQ(rec[i].stroke, (editors::Stroke{ 1.3f, colour }));
    }
    EXPECT_EQ(rec[2].points[1], (editors::Vec2{ 60, 50 })) << "the lower outline mirrors the upper";

    rec.clear();
    paint_wave_samples(painter, area, std::vector<float>{ 1.0f, 0.5f }, editors::transparent);
    ASSERT_EQ(rec.size(), 1u) << "no outline in a transparent colour";
    EXPECT_EQ(rec[0].kind, Shape::Kind::Mesh);
}

// A document whose track holds one drum machine with `files` and `params`.
struct CacheRig {
    // Members are destroyed in reverse order, so the document goes before the rig it was created
    // from, and the folder with the sample files goes last.
    testing::TempDir dir{};
    test::Rig rig{};
    std::optional<Document> doc{};

    explicit CacheRig(std::map<std::string, FilePath> files = {}, std::map<std::string, float> params = {}) {
        Project p = Project::create("Pads", 48000);
        Track track;
        track.id = k_track;
        track.inserts.push_back(Insert{ .id = k_drums, .effect = "drums", .params = std::move(params) });
        track.inserts.back().files = std::move(files);
        p.tracks.push_back(std::move(track));
        p.next_id = 100;
        doc.emplace(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
    }
    // Makes a new host on each call. The result is dereferenced unchecked, so the drum insert must
    // be on the track.
    InsertParamHost host() { return *InsertParamHost::of(*doc, ChainOwner::track(k_track), k_drums); }
    // The shown values are set on a host that lives for this call only. The next call without them
    // sees the document's own values again, which the cache tests use to switch a key back and
    // forth.
    PadEnvelope envelope(std::size_t pad, const std::map<std::string, float>& shown = {}) {
        InsertParamHost h = host();
        for (const auto& [name, value] : shown)
            h.show_value(name, value);
        return pad_envelope(h, pad, pad_sample_path(h, pad));
    }
};

// One channel of constant amplitude, so at 0.5 there is no quiet tail to trim and the level count
// follows directly from the frame count.
void write_wav(const fs::path& file, std::size_t frames, float amplitude) {
    std::vector<std::vector<float>> data(1, std::vector<float>(frames, amplitude));
    ASSERT_TRUE(media::write_wav_f32(file, media::AudioData::create(std::move(data), 48000)));
}

// Comparing two envelopes compares the handles, not the levels: equal means the cached list came
// back, and different means it was computed again.
TEST(PadEnvelopeCache, OnlyTheFingerprintedSoundRecomputesAPadsOverview) {
    CacheRig r;
    const PadEnvelope kick = r.envelope(0);
    const PadEnvelope rim = r.envelope(1);
    ASSERT_FALSE(kick->empty()) << "the synthesized kick sounds";
    EXPECT_EQ(r.envelope(0), kick) << "a hit hands out the cached list";

    // None of these may cause a recomputation, though each is a parameter of the drum machine; the
    // cached list must come back unchanged.
    for (const char* name : { "kick_level", "kick_pan", "kick_attack", "kick_reverb", "room" })
        EXPECT_EQ(r.envelope(0, { { name, 0.3f } }), kick) << name << " is not in the key";

    const PadEnvelope tuned = r.envelope(0, { { "kick_tune", 7.0f } });
    EXPECT_NE(tuned, kick) << "tune is in the key";
    EXPECT_EQ(r.envelope(1), rim) << "the other pads keep their entries";
    // The tuned overview replaced the original one, so returning to the original tuning misses the
    // cache and gives a third list.
    EXPECT_NE(r.envelope(0), tuned) << "one entry per pad: the old key was dropped and comes back anew";

    EXPECT_NE(r.envelope(1, { { "drive", 0.9f } }), rim) << "a kit drive change reaches every pad";
}

TEST(PadEnvelopeCache, TwoPadsAlikeKeepTwoEntries) {
    CacheRig r;
    const fs::path file = r.dir / "hit.wav";
    write_wav(file, 2000, 0.5f);
    // The first rig only lends its folder. It is declared earlier and so outlives this one, which
    // keeps the file on disk. Both tunes are set to the same value so that the two pads can give
    // equal levels.
    CacheRig both({ { "kick", FilePath(file.string()) }, { "rim", FilePath(file.string()) } },
                  { { "kick_tune", 0.0f }, { "rim_tune", 0.0f } });
    const PadEnvelope kick = both.envelope(0);
    const PadEnvelope rim = both.envelope(1);
    // Equal contents in separate lists: the entries belong to pads, and asking for one pad must
    // not push out the other's.
    EXPECT_NE(kick, rim);
    EXPECT_EQ(*kick, *rim);
    // A bucket holds 2000 / 160 = 12 whole samples. That gives 166 full buckets, and the 8 samples
    // left over make one more.
    EXPECT_EQ(kick->size(), 2000u / 12u + 1u);
    EXPECT_EQ(both.envelope(0), kick);
    EXPECT_EQ(both.envelope(1), rim);
}

TEST(PadEnvelopeCache, AnUndecodableSampleCachesAnEmptyOverview) {
    CacheRig dir;
    const fs::path file = dir.dir / "broken.wav";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // overview is asked for.
    std::ofstream(file) << "not a sound at all";
    CacheRig r({ { "snare", FilePath(file.string()) } });
    const PadEnvelope first = r.envelope(2);
    EXPECT_TRUE(first->empty());
    // An empty result is cached like any other, so a broken file costs one decoding attempt and
    // not one per request.
    EXPECT_EQ(r.envelope(2), first) << "not decoded again while the key holds";

    // A file that does not exist also gives an empty overview, not a null one.
    CacheRig missing({ { "snare", FilePath((dir.dir / "gone.wav").string()) } });
    EXPECT_TRUE(missing.envelope(2)->empty());
}

TEST(PadEnvelopeCache, ASampleReplacedUnderTheSamePathIsReadAgain) {
    CacheRig dir;
    const fs::path file = dir.dir / "kick.wav";
    write_wav(file, 100, 0.5f);
    CacheRig r({ { "kick", FilePath(file.string()) } });
    const PadEnvelope before = r.envelope(0);
    EXPECT_EQ(before->size(), 100u);

    // The path and the parameters stay the same, so only the file's size or time can reveal the
    // change. 319 frames still get one bucket each, which makes the new length directly visible.
    write_wav(file, 319, 0.5f);
    // Even within the clock's resolution, the size tells the files apart;
    // a new time alone does too.
    const PadEnvelope after = r.envelope(0);
    EXPECT_EQ(after->size(), 319u);
    // The time is moved by a full five seconds, so it differs however coarse the file system's
    // clock is. The contents are untouched, so the handle shows the recomputation and the levels
    // would not.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
    const PadEnvelope touched = r.envelope(0);
    EXPECT_NE(touched, after);
    EXPECT_EQ(r.envelope(0), touched);
}

TEST(PadSamplePath, TheFileSlotNamedAfterThePadsVoice) {
    // Pad 1 finds its slot by the voice id "rim". The slot "unknown" belongs to no voice asked for
    // here, and pad 0 has no kick slot. The path comes back as stored, and no such file has to
    // exist.
    CacheRig r({ { "rim", FilePath("samples/rim.wav") }, { "unknown", FilePath("x.wav") } });
    InsertParamHost h = r.host();
    EXPECT_EQ(pad_sample_path(h, 1), std::optional<std::string>("samples/rim.wav"));
    EXPECT_EQ(pad_sample_path(h, 0), std::nullopt);
    // Constructed directly with an insert id that is not on the track, borrowing the effect
    // description from the valid host.
    InsertParamHost gone(*r.doc, ChainOwner::track(k_track), 99, h.info());
    EXPECT_EQ(pad_sample_path(gone, 1), std::nullopt) << "an insert the chain lacks";
}

} // namespace
} // namespace orvella::ui::drums
