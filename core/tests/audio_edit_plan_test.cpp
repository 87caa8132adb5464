// The plan of a clip's audio edits, the position maps through it, and
// setting a clip's edits with its window kept on the same audio.
#include "orvella/core/audio_edits.hpp"
#include "orvella/core/project.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace orvella {
namespace {

using Region = AudioEdits::Region;
using Cuts = std::vector<CutRange>;
using Warp = std::vector<WarpPoint>;

// All regions share `keep`, except one that brings its own as its fourth value.
AudioEdits::Entry shorten(std::vector<Region> regions, std::uint64_t keep, bool on = true) {
    return { on, AudioEdits::Shorten{ std::move(regions), keep } };
}

AudioEdits::Entry moves(std::vector<AudioEdits::Moved> hits, bool on = true) {
    return { on, AudioEdits::Moves{ std::move(hits) } };
}

// Shortening takes the middle out of a region and leaves what is kept at its two ends. The cuts of
// all entries that are switched on come out as one sorted list.
TEST(AudioEditPlan, ShortenCuts) {
    struct Case {
        const char* what;
        std::vector<AudioEdits::Entry> entries;
        Cuts cuts;
    };
    // Half of the kept frames, rounded down, stay in front. Keeping 300 leaves 150 on each side,
    // so 150..850 goes; keeping 301 leaves 150 in front and 151 behind, so the cut ends at 849.
    const Case cases[] = {
        { "keep 300 of 1000", { shorten({ { 0, 1000 } }, 300) }, { { 150, 850 } } },
        { "keep 301 of 1000", { shorten({ { 0, 1000 } }, 301) }, { { 150, 849 } } },
        { "keep all", { shorten({ { 0, 1000 } }, 1000) }, {} },
        { "keep more", { shorten({ { 0, 1000 } }, 5000) }, {} },
        { "region's own keep wins", { shorten({ { 0, 1000, {}, 0 } }, 300) }, { { 0, 1000 } } },
        { "touching cuts merge",
          { shorten({ { 200, 300 }, { 100, 200 } }, 0) }, { { 100, 300 } } },
        { "apart stay apart", { shorten({ { 100, 200 }, { 201, 300 } }, 0) },
          { { 100, 200 }, { 201, 300 } } },
        { "nested merge keeps the larger end",
          { shorten({ { 100, 500 } }, 0), shorten({ { 150, 200 } }, 0) }, { { 100, 500 } } },
        { "switched off", { shorten({ { 0, 1000 } }, 0, false) }, {} },
        { "backwards region", { shorten({ { 500, 100 } }, 0) }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AudioEdits{ c.entries }.cuts(), c.cuts);
    }
}

TEST(AudioEditPlan, WarpPointsAndMaps) {
    // Hits of both active entries are joined by source position. The one at 150 would land on 110,
    // before the 120 that the hit at 100 lands on, and is dropped. So are the hit at 0 and the one
    // in the entry that is switched off.
    const AudioEdits hits{ { moves({ { 0, 50 }, { 150, 110 } }), moves({ { 100, 120 } }),
                             moves({ { 400, 900 } }, false) } };
    EXPECT_EQ(hits.warp_points(), (Warp{ { 100, 120 } }));

    // Positions between points are interpolated, starting from 0 to 0. The first 100 frames
    // stretch to 200, so 50 becomes 100; the next 200 squeeze into 100, so 200 becomes 250. From
    // 300 on the offset is 0.
    const Warp warp{ { 100, 200 }, { 300, 300 } };
    struct Case {
        std::uint64_t source, warped;
    };
    const Case cases[] = { { 0, 0 }, { 50, 100 }, { 100, 200 }, { 200, 250 }, { 300, 300 },
                           { 400, 400 } };
    const EditPlan plan{ warp, {} };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(edited_position(plan, c.source), c.warped);
        // The warp rises strictly and these values come out whole, so the inverse gives back the
        // exact source position.
        EXPECT_EQ(moves_inverse_map(warp, c.warped), c.source);
    }
    // Halves round away from zero: 1 × 1.5 / 2 per step.
    EXPECT_EQ(edited_position(EditPlan{ { { 2, 3 } }, {} }, 1), 2u);
    // Past the last point the offset holds, saturating.
    const auto max = std::numeric_limits<std::uint64_t>::max();
    // The offset is 10, and max - 5 + 10 would wrap around, so the result stops at max.
    EXPECT_EQ(edited_position(EditPlan{ { { 10, 20 } }, {} }, max - 5), max);
}

TEST(AudioEditPlan, CutsInThePlanAndThePositionMaps) {
    const EditPlan cut{ {}, { { 100, 200 } } };
    struct Case {
        std::uint64_t source, edited;
    };
    // Every position inside the cut falls on 100, where the two sides meet.
    for (const Case& c : { Case{ 50, 50 }, Case{ 100, 100 }, Case{ 150, 100 }, Case{ 200, 100 },
                           Case{ 250, 150 } })
        EXPECT_EQ(edited_position(cut, c.source), c.edited) << c.source;
    // The way back is not unique at 100: it gives 200, the first frame after the cut. Sources 100
    // and 150 are therefore not in this list.
    for (const Case& c : { Case{ 50, 50 }, Case{ 200, 100 }, Case{ 250, 150 } })
        EXPECT_EQ(source_position(cut, c.edited), c.source) << c.edited;

    // Cuts go through the warp: a cut 150..850 after hits that double time.
    const AudioEdits both{ { moves({ { 1000, 2000 } }), shorten({ { 0, 1000 } }, 300) } };
    // The cut is found in source positions and then doubled by the warp, from 150..850 to
    // 300..1700.
    EXPECT_EQ(both.plan(), (EditPlan{ { { 1000, 2000 } }, { { 300, 1700 } } }));
    // 1000 is warped to 2000 and loses the 1400 cut frames before it, which leaves 600.
    EXPECT_EQ(both.map_to_edited(1000), 600u);
    EXPECT_EQ(both.map_to_source(600), 1000u);
    EXPECT_EQ(AudioEdits{}.map_to_edited(1234), 1234u);
}

TEST(AudioEditPlan, RegionsOfAnEntry) {
    // The span is given backwards and comes out in order.
    const AudioEdits::Entry normalize{ true, AudioEdits::Normalize{ { 900, 100 }, {} } };
    EXPECT_EQ(entry_regions(normalize), (std::vector<Region>{ { 100, 900 } }));
    EXPECT_TRUE(entry_regions(moves({ { 1, 2 } })).empty());
    // An entry that is switched off still reports its regions.
    const AudioEdits::Entry gain{ false, AudioEdits::Gain{ { { 1, 2, -3.0f } }, 0.0f } };
    EXPECT_EQ(entry_regions(gain), (std::vector<Region>{ { 1, 2, -3.0f } }));
}

// One clip on a source of 10,000 frames. Its offset, length and fades count project samples at 48
// kHz, so the source rate decides which frames the window covers. The fades add up to 3900, which
// fits the length of 4000 but not a window that a cut has made shorter.
struct ClipFixture {
    Project p = Project::create("e", 48000);
    std::uint64_t clip = 0;
    ClipFixture(std::uint32_t source_rate) {
        const std::uint64_t track = p.add_track("t");
        p.sources[1] = Source{ .path = "a.wav", .channels = 1, .sample_rate = source_rate,
                               .frames = 10'000 };
        clip = *p.add_audio_clip(track, 1, 0);
        Clip& c = *p.clip_mut(clip);
        c.offset = 1000;
        c.length = 4000;
        c.fade_in = 3000;
        c.fade_out = 900;
    }
    const Clip& get() const { return *p.clip(clip); }
};

TEST(ClipEdits, WindowFollowsTheSameAudio) {
    ClipFixture f(48000);
    // Only a gain or a moves entry: the window stays.
    AudioEdits gain{ { { true, AudioEdits::Gain{ { { 0, 10 } }, -6.0f } } } };
    f.p.set_clip_edits(f.clip, gain);
    EXPECT_EQ(f.get().offset, 1000u);
    EXPECT_EQ(f.get().length, 4000u);
    ASSERT_TRUE(f.get().edits);
    EXPECT_EQ(**f.get().edits, gain);
    // The hit at 2000 lies inside the window, yet moving it changes neither end.
    gain.entries.push_back(moves({ { 2000, 2500 } }));
    f.p.set_clip_edits(f.clip, gain);
    EXPECT_EQ(f.get().offset, 1000u);
    EXPECT_EQ(f.get().length, 4000u);

    f.p.set_clip_edits(f.clip, std::nullopt);
    EXPECT_FALSE(f.get().edits);
    EXPECT_EQ(f.get().length, 4000u);

    // A cut 2000..3000 inside the window shortens it; fades are fitted.
    f.p.set_clip_edits(f.clip, AudioEdits{ { shorten({ { 2000, 3000 } }, 0) } });
    EXPECT_EQ(f.get().offset, 1000u);
    // The 1000 cut frames come off the length of 4000. The fade-in of 3000 then fills the whole
    // window and leaves nothing for the fade-out.
    EXPECT_EQ(f.get().length, 3000u);
    EXPECT_EQ(f.get().fade_in, 3000u);
    EXPECT_EQ(f.get().fade_out, 0u);
    // Taking the cut away again brings the audio back.
    f.p.set_clip_edits(f.clip, AudioEdits{});
    EXPECT_EQ(f.get().length, 4000u);
    // Edits without entries are stored as no edits at all.
    EXPECT_FALSE(f.get().edits);

    const Project before = f.p;
    // No clip has the id 999, so the call must leave the whole project as it was.
    f.p.set_clip_edits(999, AudioEdits{ { shorten({ { 0, 10 } }, 0) } });
    EXPECT_EQ(f.p, before);
}

TEST(ClipEdits, AddedRepairsKeepSourcePositions) {
    ClipFixture f(48000);
    // A cut of 1000..2000 first: what the editor shows from 1000 on lies
    // 1000 frames later in the source.
    f.p.add_clip_edit(f.clip, shorten({ { 1000, 2000 } }, 0));
    // Given as the editor shows it, 1500..1600 lies behind the cut and is stored as 2500..2600.
    f.p.add_clip_edit(f.clip, { true, AudioEdits::Gain{ { { 1500, 1600 } }, -6.0f } });
    // The start at 500 lies before the cut and stays, while the end moves from 1200 to 2200, so
    // the stored span reaches across the cut.
    f.p.add_clip_edit(f.clip, { true, AudioEdits::Normalize{ { 500, 1200 }, {} } });
    f.p.add_clip_edit(f.clip, moves({ { 2500, 2600 } }));
    ASSERT_TRUE(f.get().edits);
    const auto& entries = (**f.get().edits).entries;
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(std::get<AudioEdits::Gain>(entries[1].repair).regions, (std::vector<Region>{ { 2500, 2600 } }));
    const auto& span = std::get<AudioEdits::Normalize>(entries[2].repair).span;
    EXPECT_EQ(span.start, 500u);
    EXPECT_EQ(span.end, 2200u);
    EXPECT_EQ(std::get<AudioEdits::Moves>(entries[3].repair).hits, (std::vector<AudioEdits::Moved>{ { 2500, 2600 } }))
        << "moves are in source positions already";
    EXPECT_EQ(f.get().length, 3000u) << "the window follows the cut";

    const Project before = f.p;
    f.p.add_clip_edit(999, shorten({ { 0, 10 } }, 0));
    EXPECT_EQ(f.p, before);
}

TEST(ClipEdits, SourceRateAndWindowInsideACut) {
    // 24 kHz source in a 48 kHz project: two project samples per frame.
    ClipFixture f(24000);
    // The window covers frames 500 to 2500, and the cut is counted in source frames too, not in
    // project samples.
    f.p.set_clip_edits(f.clip, AudioEdits{ { shorten({ { 0, 600 } }, 0) } });
    EXPECT_EQ(f.get().offset, 0u);    // frame 500 lay inside the cut
    EXPECT_EQ(f.get().length, 3800u); // frames 600..2500 remain, two samples each
    // A window wholly inside a cut keeps one sample.
    ClipFixture g(48000);
    // Both ends of the window, 1000 and 5000, map to 0, so its length would otherwise come out as
    // 0.
    g.p.set_clip_edits(g.clip, AudioEdits{ { shorten({ { 0, 9000 } }, 0) } });
    EXPECT_EQ(g.get().offset, 0u);
    EXPECT_EQ(g.get().length, 1u);
}

} // namespace
} // namespace orvella
