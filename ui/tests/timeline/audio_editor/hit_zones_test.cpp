// What lies under a point of the audio editor's canvas, over hand-built
// frames: handles before edges before bodies, later bands first, hits left
// of the pointer, the threshold's grab box; and the position operations.

#include "timeline/audio_editor/hit_zones.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace orvella::ui {
namespace {

/** A 1000 px canvas from y 0 to 500 (body from 34, split 500), 100
    samples a pixel from 0, a clip of 90,000 samples at 0 at the project's
    rate. */
ToolView frame() {
    ToolView tv;
    tv.rect = { { 0, 0 }, { 1000, 500 } };
    tv.body_top = 34.0f;
    tv.split = 500.0f;
    tv.inner = { { 0, 50 }, { 1000, 484 } };
    // At 100 samples a pixel, sample 10000 lies at x 100 and the clip's end at x 900, which leaves
    // 100 empty pixels on the right for the case past the end.
    tv.zoom = 100.0;
    tv.mapping.end = 90000;
    tv.drawn.length = 90000;
    return tv;
}

// Bands, levels, level heights and looks are parallel lists with one item per band, so they must
// grow together. Within a band, the levels and heights hold one value per region, all at y here.
void add_band(ToolView& tv, BandOrigin origin, ChipKind kind, std::vector<AudioEdits::Region> regions, float y) {
    Band band;
    band.origin = origin;
    band.kind = kind;
    // The number of regions is read here and on the next line, before the list is moved into the
    // band and can no longer be relied on.
    tv.levels.emplace_back(regions.size(), 0.0f);
    tv.level_ys.emplace_back(regions.size(), y);
    band.regions = std::move(regions);
    tv.bands.push_back(std::move(band));
    tv.looks.push_back({});
}

TEST(AudioEditorHitZones, TheZoneUnderAPointInOneTable) {
    struct Case {
        const char* name;
        std::function<void(ToolView&)> build;
        float x, y;
        Zone zone;
    };
    // One band from x 100 to x 300 with its level line at y 200.
    const auto gain_at_10000 = [](ToolView& tv) {
        add_band(tv, BandOrigin::Entry, ChipKind::Phrases, { { 10000, 30000 } }, 200.0f);
    };
    // At x 100 the start edge wins although the point is on the level line; one pixel further in,
    // the handle does. In the expected zones the first number is the band and the second the
    // region. The threshold's box starts at y 474: 472 is 2 pixels above it and still counts,
    // 470.9 is 3.1 above and does not.
    const Case cases[] = {
        { "on the line at the start x: an edge", gain_at_10000, 100.0f, 200.0f, editor_zone::Edge{ 0, 0, true } },
        { "1 px inside: the handle", gain_at_10000, 101.0f, 200.0f, editor_zone::LevelHandle{ 0, 0 } },
        { "off the line: inside", gain_at_10000, 200.0f, 300.0f, editor_zone::Inside{ 0, 0 } },
        { "two bands: the later one's handle",
          [](ToolView& tv) {
              add_band(tv, BandOrigin::Entry, ChipKind::Phrases, { { 10000, 30000 } }, 200.0f);
              // The lines lie at 200 and 202 and the pointer at 201, equally far from both, so
              // only the order of the bands decides.
              add_band(tv, BandOrigin::Selection, ChipKind::Phrases, { { 15000, 25000 } }, 202.0f);
          },
          200.0f, 201.0f, editor_zone::LevelHandle{ 1, 0 } },
        { "more than 4 px left of the first hit: no hit",
          [](ToolView& tv) {
              tv.hits_shown = true;
              // The hits lie at x 500 and x 700. The pointer at 495 is 5 pixels left of the first,
              // one more than the reach allows.
              tv.hits = { { 50000, 50000 }, { 70000, 70000 } };
          },
          495.0f, 300.0f, Zone{} },
        { "4 px left of it: the hit",
          [](ToolView& tv) {
              tv.hits_shown = true;
              tv.hits = { { 50000, 50000 }, { 70000, 70000 } };
          },
          496.0f, 300.0f, editor_zone::Hit{ 0 } },
        { "right of the clip's end: never a hit",
          [](ToolView& tv) {
              tv.hits_shown = true;
              // The hit at x 700 is left of the pointer, but x 950 is past the clip's end at x
              // 900, and that rules it out.
              tv.hits = { { 50000, 50000 }, { 70000, 70000 } };
          },
          950.0f, 300.0f, Zone{} },
        { "2 px above the threshold's box",
          [](ToolView& tv) { tv.threshold_line = editors::Rect{ { 8, 474 }, { 120, 492 } }; }, 60.0f, 472.0f,
          editor_zone::ThresholdLine{} },
        { "3 px above it: nothing",
          [](ToolView& tv) { tv.threshold_line = editors::Rect{ { 8, 474 }, { 120, 492 } }; }, 60.0f, 470.9f, Zone{} },
        { "a pause's handle at the bottom",
          [](ToolView& tv) {
              // The pointer at y 490 is below the inner area, which ends at 484, and far from the
              // level line at 200.
              add_band(tv, BandOrigin::Detection, ChipKind::Background, { { 10000, 30000 } }, 200.0f);
          },
          205.0f, 490.0f, editor_zone::PauseHandle{ 0 } },
        { "outside the canvas", gain_at_10000, 200.0f, 501.0f, Zone{} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh view, or the bands of earlier cases would pile up and shift the
        // band numbers.
        ToolView tv = frame();
        c.build(tv);
        EXPECT_EQ(hit_test_zone(tv, c.x, c.y), c.zone);
    }
}

TEST(AudioEditorHitZones, SegmentsPreferTheBreathAndPositionsBeforeTheClipAreZero) {
    Clip clip;
    clip.start = 1000;
    clip.length = 90000;
    PositionMapping mapping;
    mapping.start = 1000;
    mapping.end = 91000;
    Detections found;
    // Detections count from the clip's start, while segment_at takes and returns project
    // positions. Project 6000 is 5000 in the clip, the first sample of the breath, and the answer
    // is shifted back by 1000. Project 60000 is 59000 in the clip, past the last pause.
    found.phrases = { { 0, 40000 } };
    found.breaths = { { 5000, 8000 } };
    found.pauses = { { 40000, 50000 } };
    EXPECT_EQ(segment_at(6000, mapping, clip, found), (SampleRange{ 6000, 9000 })) << "the breath inside the phrase";
    EXPECT_EQ(segment_at(20000, mapping, clip, found), (SampleRange{ 1000, 41000 }));
    EXPECT_FALSE(segment_at(60000, mapping, clip, found));

    // The cut is added only now, so the segments above are read without one. On the way back,
    // edited position 300 loses the 100 cut samples, which gives 200 in the clip and 1200 in the
    // project.
    mapping.plan.cuts = { { 0, 100 } };
    EXPECT_EQ(project_to_edited(mapping, 500).first, 100u) << "0, then the cut at 0 skipped";
    EXPECT_EQ(project_to_edited(mapping, 500).second, 0.0);
    EXPECT_EQ(edited_to_project(mapping, 300), (std::pair<std::uint64_t, std::uint64_t>{ 1200, 200 }));
}

} // namespace
} // namespace orvella::ui
