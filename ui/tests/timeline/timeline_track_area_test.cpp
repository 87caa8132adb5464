/*
 * Checks what the timeline paints and how it answers the pointer, mostly by recording the
 * painter's shapes and finding them again by exact colour and kind. Area builds a document and a
 * view at a fixed scale, so that expected pixels follow from sample positions by simple
 * arithmetic. The Link tests call link_range_and_loop step by step, and the outcome depends on
 * what the previous call left in the view. The overview tests pass geometry to free functions,
 * while Canvas runs the whole timeline through a harness, twice down to rendered pixels. Rows have
 * to be laid out before painting, because the painting code takes their positions from the view.
 */
#include "orvella/ui/timeline/overview.hpp"
#include "orvella/ui/timeline/timeline.hpp"
#include "orvella/ui/timeline/track_area.hpp"
#include "timeline/draw/colors.hpp"

#include "support/document_fixture.hpp"
#include "support/painted_text.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <orvella/engine/recorder.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Painter;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;

// The clip area starts at x 100, y 40; 100 samples per pixel from 0, so
// sample s lies at x = 100 + s / 100.
constexpr Rect k_area{ { 100.0f, 40.0f }, { 1060.0f, 400.0f } };
// The ruler shares the clip area's left and right edges, and its bottom at y 40 is the area's top,
// so a line begun at the ruler's bottom crosses the area without a gap.
constexpr Rect k_ruler{ { 100.0f, 6.0f }, { 1060.0f, 40.0f } };
constexpr float k_top = 40.0f;  // the first row's top; rows are 72 px
// Holds only for the scale and scroll that Area sets: sample 48000 lies at 100 + 480 = 580. The
// division is done in double and narrowed afterwards.
float x_at(double sample) { return 100.0f + static_cast<float>(sample / 100.0); }

// Clips share source 1 unless told otherwise. The take tests rely on this, since a take counts as
// playing the same material as the main clip only when the sources agree.
Clip audio_clip(std::uint64_t id, std::uint64_t start, std::uint64_t length, std::uint64_t source = 1) {
    Clip c;
    c.id = id;
    c.source = source;
    c.start = start;
    c.length = length;
    c.name = "c" + std::to_string(id);
    return c;
}

// The colour is part of the expectations: the overview test looks for these channels at 85 %, so
// 200, 100, 50 become 170, 85, 43 there.
Track track_of(std::uint64_t id, std::vector<Clip> clips = {}) {
    Track t;
    t.id = id;
    t.name = "T" + std::to_string(id);
    t.color = { 200, 100, 50 };
    t.clips = std::move(clips);
    return t;
}

// A document and its view at 100 samples per pixel, painted without a window. The view is created
// from the same shared document that the tests edit, so a change made through the history shows in
// the next paint.
struct Area {
    // Members are initialised in this order: the document needs the rig's environment, and the
    // view needs the document. Reordering them would use a member before it exists.
    test::Rig rig;
    std::shared_ptr<Document> document;
    TimelineView view;

    explicit Area(Project project)
        : document(std::make_shared<Document>(
              Document::create(std::move(project), std::nullopt, AppFolders{}, false, rig.env()))),
          view(TimelineView::create(document)) {
        // Scale and scroll are set after the view is created so that x_at agrees with it whatever
        // the view starts with.
        view.samples_per_pixel = 100.0;
        view.scroll_samples = 0.0;
    }

    // Lays the rows out anew on each call, so tracks, takes or heights changed since the last
    // paint are picked up. Without a pointer nothing is hovered. The clip the painting code
    // reports as hovered is dropped here.
    PaintRecording paint(std::uint64_t playhead = 0, std::optional<Vec2> pointer = std::nullopt) {
        lay_out_rows(view, document->project());
        PaintRecording rec;
        // The painter's clip rectangle is far larger than the coordinates used, so a shape missing
        // from the recording was left out by the painting code itself and not cut off by the
        // painter.
        Painter painter(nullptr, nullptr, { { -1e6f, -1e6f }, { 1e6f, 1e6f } }, &rec);
        paint_track_area(view, painter, *document, document->project(), { k_area, k_ruler, playhead, pointer },
                         editors::default_dark_visuals());
        return rec;
    }
};

// At 48000 Hz a clip of 48000 samples lasts one second. The tracks keep their order, which is also
// the row order the tests count on.
Project project_of(std::vector<Track> tracks) {
    Project p = Project::create("Area", 48000);
    for (Track& t : tracks)
        p.tracks.emplace_back(std::move(t));
    return p;
}

// Colours have to match exactly as stored, with the channels already multiplied by alpha: red 200
// at 6 % is { 12, 0, 0, 15 }. The shapes are copied out in paint order, so tests may index them
// and may pass a temporary recording.
std::vector<Shape> filled(const PaintRecording& rec, Rgba fill, Shape::Kind kind = Shape::Kind::Rect) {
    std::vector<Shape> out;
    for (const Shape& s : rec)
        if (s.kind == kind && s.fill == fill)
            out.push_back(s);
    return out;
}

// Compares the stroke's colour and leaves its width aside. The kind has no default because the
// same colour can outline a box and draw a line.
std::vector<Shape> stroked(const PaintRecording& rec, Rgba color, Shape::Kind kind) {
    std::vector<Shape> out;
    for (const Shape& s : rec)
        if (s.kind == kind && s.stroke.color == color)
            out.push_back(s);
    return out;
}

TEST(TimelineTrackArea, CrossfadesOnlyWhereClipsOverlap) {
    struct Case {
        std::uint64_t second_start;  // the first clip is 0 .. 48000
        bool crossfade;
    };
    // The first clip ends before sample 48000, so a second one starting there touches it without
    // overlapping. Starting at 47999 shares a single sample, a zone just 0.01 px wide, and that
    // already counts as a crossfade.
    const Case cases[] = { { 48000, false }, { 60000, false }, { 47999, true }, { 24000, true } };
    for (const Case& c : cases) {
        Clip b = audio_clip(2, c.second_start, 48000);
        b.fade_shape = FadeShape::Linear;
        Area area(project_of({ track_of(10, { audio_clip(1, 0, 48000), b }) }));
        const PaintRecording rec = area.paint();
        const auto zones = filled(rec, Rgba::black_alpha(50));
        const auto outs = stroked(rec, Rgba::rgb(240, 170, 90), Shape::Kind::Path);
        const auto ins = stroked(rec, Rgba::rgb(120, 200, 240), Shape::Kind::Path);
        // White may fill other paths as well, so the diamond is told apart by its shape: closed,
        // with four corners.
        std::vector<Shape> diamonds;
        for (const Shape& s : filled(rec, editors::white, Shape::Kind::Path))
            if (s.closed && s.points.size() == 4)
                diamonds.push_back(s);
        if (!c.crossfade) {
            EXPECT_TRUE(zones.empty()) << c.second_start;
            EXPECT_TRUE(outs.empty() && ins.empty() && diamonds.empty()) << c.second_start;
            continue;
        }
        ASSERT_EQ(zones.size(), 1u) << c.second_start;
        const Rect zone = zones[0].rect;
        // The zone runs from the second clip's start to the first clip's end. For a start of 24000
        // that is x 340 to 580.
        EXPECT_FLOAT_EQ(zone.min.x, x_at(static_cast<double>(c.second_start)));
        EXPECT_FLOAT_EQ(zone.max.x, x_at(48000));
        EXPECT_FLOAT_EQ(zone.min.y, k_top + 2.0f);
        // Clips are inset by 2 px at the top and bottom of their 72 px row, so the zone covers y
        // 42 to 110.
        EXPECT_FLOAT_EQ(zone.max.y, k_top + 72.0f - 2.0f);
        ASSERT_EQ(outs.size(), 1u);
        ASSERT_EQ(ins.size(), 1u);
        // 33 points make 32 equal steps across the zone, with both ends included, so the front and
        // back points can be compared with the zone's edges.
        EXPECT_EQ(outs[0].points.size(), 33u);
        EXPECT_EQ(ins[0].points.size(), 33u);
        // The fade out falls from the top left, the fade in rises to the top right.
        EXPECT_FLOAT_EQ(outs[0].points.front().y, zone.min.y);
        EXPECT_FLOAT_EQ(ins[0].points.back().y, zone.min.y);
        EXPECT_FLOAT_EQ(ins[0].points.front().y, zone.max.y);
        ASSERT_EQ(diamonds.size(), 1u);
        // With the zone's top at 42 the centre is at y 47, and the half diagonal of 4.5 puts the
        // upper corner at 42.5, just inside the zone. Corners are listed from the top, then the
        // right.
        const Vec2 centre{ (zone.min.x + zone.max.x) / 2.0f, zone.min.y + 5.0f };
        EXPECT_FLOAT_EQ(diamonds[0].points[0].x, centre.x);
        EXPECT_FLOAT_EQ(diamonds[0].points[0].y, centre.y - 4.5f);
        EXPECT_FLOAT_EQ(diamonds[0].points[1].x, centre.x + 4.5f);
        EXPECT_FLOAT_EQ(diamonds[0].points[1].y, centre.y);
        EXPECT_EQ(diamonds[0].stroke, (editors::Stroke{ 1.0f, Rgba::black_alpha(140) }));
    }
}

// Membership is recorded on the member, whose parent holds the bus's id. The bus itself carries no
// list, so the strips follow the order of the tracks in the project.
Track member_of(std::uint64_t id, std::uint64_t bus, Color color, std::vector<Clip> clips) {
    Track t = track_of(id, std::move(clips));
    t.parent = bus;
    t.color = color;
    return t;
}

TEST(TimelineTrackArea, BusShowsItsMembersInSmallOnlyWithoutClipsOfItsOwn) {
    const Color red{ 200, 0, 0 };
    const Color green{ 0, 200, 0 };
    const Color blue{ 0, 0, 200 };
    Track bus = track_of(1);
    bus.kind = TrackKind::Bus;
    // A muted clip beside a playing one on the same member lets one painting show both strengths
    // of the same red.
    Clip muted = audio_clip(22, 96000, 48000);
    muted.muted = true;
    Area area(project_of({ bus, member_of(2, 1, red, { audio_clip(21, 0, 48000), muted }),
                           member_of(3, 1, green, {}), member_of(4, 1, blue, { audio_clip(41, 48000, 100) }) }));
    const PaintRecording rec = area.paint();
    // Three strips, one per member, in member order; 54 px between the
    // insets hold bars of 9 with gaps of 2, centred: the first at 20.5.
    const Rgba strips[] = { Rgba{ 12, 0, 0, 15 }, Rgba{ 0, 12, 0, 15 }, Rgba{ 0, 0, 12, 15 } };
    for (int k = 0; k < 3; ++k) {
        // The second member has no clips and still gets its strip, which spans the whole width of
        // the clip area.
        const auto found = filled(rec, strips[k]);
        ASSERT_EQ(found.size(), 1u) << k;
        // Three bars of 9 and two gaps of 2 take 31 px, and (72 - 31) / 2 = 20.5. The next bar
        // starts 9 + 2 = 11 px lower.
        EXPECT_FLOAT_EQ(found[0].rect.min.y, k_top + 20.5f + 11.0f * static_cast<float>(k));
        EXPECT_FLOAT_EQ(found[0].rect.height(), 9.0f);
        EXPECT_FLOAT_EQ(found[0].rect.min.x, k_area.min.x);
        EXPECT_FLOAT_EQ(found[0].rect.max.x, k_area.max.x);
    }
    // A playing clip is drawn at 85 %: 200 becomes 170 and the alpha 255 becomes 217.
    const auto playing = filled(rec, Rgba{ 170, 0, 0, 217 });
    ASSERT_EQ(playing.size(), 1u);
    EXPECT_FLOAT_EQ(playing[0].rect.min.x, x_at(0));
    EXPECT_FLOAT_EQ(playing[0].rect.max.x, x_at(48000));
    EXPECT_FLOAT_EQ(playing[0].rounding, 2.5f);
    // A muted clip drops to 30 %, which gives 60 for the red and 77 for the alpha.
    const auto silent = filled(rec, Rgba{ 60, 0, 0, 77 });
    ASSERT_EQ(silent.size(), 1u);
    EXPECT_FLOAT_EQ(silent[0].rect.min.x, x_at(96000));
    // A one-pixel clip is drawn at least 2 px wide.
    const auto short_one = filled(rec, Rgba{ 0, 0, 170, 217 });
    ASSERT_EQ(short_one.size(), 1u);
    EXPECT_FLOAT_EQ(short_one[0].rect.width(), 2.0f);

    // A bus with clips of its own shows them instead; one without members nothing.
    for (const bool own_clip : { true, false }) {
        // With a clip of its own the bus also gets a red member, so the absent strip shows that
        // the own clip wins. In the other pass it has neither clips nor members.
        Track b = track_of(1, own_clip ? std::vector<Clip>{ audio_clip(9, 0, 4800) } : std::vector<Clip>{});
        b.kind = TrackKind::Bus;
        std::vector<Track> tracks{ b };
        if (own_clip)
            tracks.push_back(member_of(2, 1, red, { audio_clip(21, 0, 48000) }));
        Area other(project_of(tracks));
        const PaintRecording r = other.paint();
        EXPECT_TRUE(filled(r, strips[0]).empty()) << own_clip;
        EXPECT_TRUE(filled(r, Rgba{ 170, 0, 0, 217 }).empty()) << own_clip;
    }
}

TEST(TimelineTrackArea, TakeMarksTakeTheFirstMatchingTakesColour) {
    struct Case {
        std::string first_name;
        std::uint64_t first_source;  // the main clip plays source 1
        Rgba mark;
    };
    const Case cases[] = {
        { "Before recording", 1, Rgba::rgb(150, 150, 150) },
        { "Take 1", 1, Rgba::rgb(236, 120, 90) },
        { "Take 1", 7, Rgba::rgb(230, 190, 80) },  // only the second take plays it
    };
    for (const Case& c : cases) {
        Track t = track_of(1, { audio_clip(1, 0, 96000) });
        // The first take's clip covers only the second half of the main clip, from 48000, while
        // the second take's covers the first half. When both play source 1 the order of the takes
        // decides the colour, not where their clips begin.
        t.takes.push_back({ c.first_name, { audio_clip(2, 48000, 96000, c.first_source) } });
        t.takes.push_back({ "Take 2", { audio_clip(3, 0, 48000, 1) } });
        Area area(project_of({ t }));
        const PaintRecording rec = area.paint();
        const auto marks = filled(rec, c.mark);
        ASSERT_EQ(marks.size(), 1u) << c.first_name;
        // The mark is a 3 px bar along the bottom of the clip, y 107 to 110, and it ends with the
        // main clip at 96000 although the take's clip runs on to 144000.
        EXPECT_FLOAT_EQ(marks[0].rect.min.y, k_top + 72.0f - 5.0f);
        EXPECT_FLOAT_EQ(marks[0].rect.max.y, k_top + 72.0f - 2.0f);
        EXPECT_FLOAT_EQ(marks[0].rect.max.x, x_at(96000));
        // The clip is 960 px wide: the take's label goes beside its mark.
        bool labelled = false;
        for (const Shape& s : rec)
            labelled |= s.kind == Shape::Kind::Text && s.fill == c.mark;
        EXPECT_TRUE(labelled) << c.first_name;
    }
}

TEST(TimelineTrackArea, VcaNoteCountsItsMembers) {
    for (const std::size_t members : { std::size_t{ 0 }, std::size_t{ 2 } }) {
        Track vca = track_of(1);
        vca.kind = TrackKind::Vca;
        std::vector<Track> tracks{ vca };
        for (std::size_t i = 0; i < members; ++i) {
            Track m = track_of(10 + i);
            // A track joins a VCA through its vca id, in the same way that a bus member names its
            // parent. Track 50 leaves it unset and must not be counted.
            m.vca = 1;
            tracks.push_back(m);
        }
        tracks.push_back(track_of(50));  // not a member
        Area area(project_of(tracks));
        const auto all = test::painted_texts(area.paint());
        EXPECT_EQ(std::count(all.begin(), all.end(), "VCA controlling " + std::to_string(members) + " track(s)"), 1)
            << members;
        ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
        const auto french = test::painted_texts(area.paint());
        // The language is not tied to a document or a painter, so it would carry over into the
        // next pass, which reads the English text first, and into later tests.
        editors::set_language(editors::InterfaceLanguage::English);
        EXPECT_EQ(std::count(french.begin(), french.end(), "VCA commandant " + std::to_string(members) + " piste(s)"), 1)
            << members;
    }
}

TEST(TimelineTrackArea, RangeReadOut) {
    const Project p = Project::create("Range", 48000);  // 120 bpm: a beat is 24000 samples
    struct Case {
        std::uint64_t start;
        std::uint64_t end;
        const char* text;
    };
    // Positions read bar.beat.tick, counted from 1 for bars and beats, with 960 ticks to a beat:
    // 25200 is one beat and 1200 samples, and 1200 / 24000 × 960 = 48 gives 1.2.048. Seconds keep
    // two decimals, while beats drop trailing zeros, so 1.50 reads 1.5 and 4.00 reads 4.
    const Case cases[] = {
        { 0, 96000, "1.1.000 \u2192 2.1.000   2.00 s, 4 beats" },
        { 0, 36000, "1.1.000 \u2192 1.2.480   0.75 s, 1.5 beats" },
        { 24000, 36000, "1.2.000 \u2192 1.2.480   0.25 s, 0.5 beats" },
        { 0, 25200, "1.1.000 \u2192 1.2.048   0.53 s, 1.05 beats" },
        { 48000, 48000, "1.3.000 \u2192 1.3.000   0.00 s, 0 beats" },
        { 0, 26400, "1.1.000 \u2192 1.2.096   0.55 s, 1.1 beats" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(range_readout(p, c.start, c.end), c.text) << c.start << ".." << c.end;

    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    // The decimal sign and the word for beats follow the language, whereas the points inside a
    // position stay as they are.
    EXPECT_EQ(range_readout(p, 0, 36000), "1.1.000 \u2192 1.2.480   0,75 s, 1,5 temps");
    editors::set_language(editors::InterfaceLanguage::English);
}

TEST(TimelineTrackArea, RangeDrawsOnItsTracksAndAnEmptyOneStillShows) {
    for (const std::uint64_t end : { std::uint64_t{ 96000 }, std::uint64_t{ 48000 } }) {
        Area area(project_of({ track_of(1), track_of(2), track_of(3) }));
        // The range names its tracks by id. Leaving out track 2 checks that the row between the
        // two chosen ones stays unpainted.
        area.view.range = TimeRange{ { 1, 3 }, 48000, end };
        const PaintRecording rec = area.paint();
        const auto boxes = filled(rec, { 18, 55, 49, 71 });
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_FLOAT_EQ(boxes[0].rect.min.y, k_top);
        // Track 3 is the third row, 2 × 72 = 144 px below the first.
        EXPECT_FLOAT_EQ(boxes[1].rect.min.y, k_top + 144.0f);
        const auto edges = stroked(rec, Rgba::rgb(64, 196, 176), Shape::Kind::Line);
        // There are two edge lines even when start and end coincide, which is how an empty range
        // remains visible.
        ASSERT_EQ(edges.size(), 2u);
        EXPECT_FLOAT_EQ(edges[0].points[0].x, x_at(48000));
        EXPECT_FLOAT_EQ(edges[1].points[0].x, x_at(static_cast<double>(end)));
        const auto all = test::painted_texts(rec);
        // The read-out appears once for the whole range and not once per chosen track.
        EXPECT_EQ(std::count(all.begin(), all.end(), range_readout(area.document->project(), 48000, end)), 1);
        const auto label = filled(rec, Rgba::rgb(64, 196, 176));
        ASSERT_EQ(label.size(), 1u);
        EXPECT_FLOAT_EQ(label[0].rect.min.x, x_at(48000) + 1.0f);
        EXPECT_FLOAT_EQ(label[0].rect.min.y, k_area.min.y + 3.0f);

        // The empty range counts as none for the loop.
        link_range_and_loop(area.view, *area.document);
        // A range from 48000 to 48000 has no length, so the link must leave the project without a
        // loop. The longer one sets it.
        EXPECT_EQ(area.document->project().loop_range.has_value(), end > 48000);
    }
}

TEST(TimelineTrackArea, PlayheadFromTheRulersBottomWithItsMarker) {
    Area area(project_of({ track_of(1) }));
    const PaintRecording rec = area.paint(30000);
    const auto lines = stroked(rec, Rgba::rgb(255, 78, 66), Shape::Kind::Line);
    ASSERT_EQ(lines.size(), 1u);
    // Sample 30000 lies at x 400. The line spans y 40 to 400, and the fourth corner of the marker,
    // its tip, reaches 1 px below the ruler.
    EXPECT_EQ(lines[0].points[0], (Vec2{ x_at(30000), k_ruler.max.y }));
    EXPECT_EQ(lines[0].points[1], (Vec2{ x_at(30000), k_area.max.y }));
    const auto marker = filled(rec, Rgba::rgb(255, 78, 66), Shape::Kind::Path);
    ASSERT_EQ(marker.size(), 1u);
    EXPECT_TRUE(marker[0].closed);
    ASSERT_EQ(marker[0].points.size(), 5u);
    EXPECT_EQ(marker[0].points[3], (Vec2{ x_at(30000), k_ruler.max.y + 1.0f }));
    // Left of the view: nothing.
    area.view.scroll_samples = 40000.0;
    // Scrolled to 40000, sample 30000 would fall at x 0, left of the area's edge at 100. The wide
    // clip of the recording would not hide it, so the line must not be issued at all.
    EXPECT_TRUE(stroked(area.paint(30000), Rgba::rgb(255, 78, 66), Shape::Kind::Line).empty());
}

TEST(TimelineTrackArea, TakeLanesShowWhatTheCompUses) {
    Track t = track_of(1, { audio_clip(1, 0, 48000) });
    t.show_takes = true;
    t.takes.push_back({ "Take 1", { audio_clip(2, 0, 96000) } });
    // Source 5 differs from the main clip's source 1, so this take gives the comp nothing although
    // its clip covers the same time.
    t.takes.push_back({ "Take 2", { audio_clip(3, 0, 96000, 5) } });
    Area area(project_of({ t, track_of(2) }));
    area.view.comp_selection = { true, 1, 1, 24000, 48000 };
    const editors::Visuals v = editors::default_dark_visuals();
    const PaintRecording rec = area.paint();
    // Lane backgrounds under the 72 px row, 36 px each, inset half a pixel.
    const auto lanes = filled(rec, v.panel_fill);
    ASSERT_EQ(lanes.size(), 2u);
    // The lane's background is 112.5 to 147.5: the lane starts at 40 + 72 and loses half a pixel
    // on each side.
    EXPECT_FLOAT_EQ(lanes[0].rect.min.y, k_top + 72.5f);
    EXPECT_FLOAT_EQ(lanes[1].rect.max.y, k_top + 72.0f + 72.0f - 0.5f);
    // The first take gives the comp 0 .. 48000: outlined in its colour, the
    // rest of its clip covered; the second gives nothing and is covered whole.
    const auto used = stroked(rec, Rgba::rgb(236, 120, 90), Shape::Kind::Rect);
    ASSERT_EQ(used.size(), 1u);
    EXPECT_FLOAT_EQ(used[0].rect.min.x, x_at(0));
    EXPECT_FLOAT_EQ(used[0].rect.max.x, x_at(48000));
    EXPECT_FLOAT_EQ(used[0].rounding, 2.0f);
    const auto covered = filled(rec, timeline::scaled(v.panel_fill, 0.6f));
    // One cover starts where the first take stops being used, at 48000. The other starts at 0,
    // because no part of the second take is used.
    ASSERT_EQ(covered.size(), 2u);
    EXPECT_FLOAT_EQ(covered[0].rect.min.x, x_at(48000));
    EXPECT_FLOAT_EQ(covered[1].rect.min.x, x_at(0));
    EXPECT_FLOAT_EQ(covered[1].rect.min.y, k_top + 72.0f + 36.0f + 2.0f);
    const auto comp = filled(rec, timeline::scaled(v.selection_fill, 0.3f));
    ASSERT_EQ(comp.size(), 1u);
    EXPECT_FLOAT_EQ(comp[0].rect.min.x, x_at(24000));
    // The selection was given take 1 and is expected at y 148, the top of the second lane: takes
    // are counted from 0.
    EXPECT_FLOAT_EQ(comp[0].rect.min.y, k_top + 72.0f + 36.0f);
    // The next track's row starts below both lanes.
    EXPECT_EQ(area.view.row_tops[1], 72.0f + 72.0f);
}

TEST(TimelineTrackArea, RowsBandsAndHover) {
    Track second = track_of(2, { audio_clip(7, 0, 48000) });
    Area area(project_of({ track_of(1), second, track_of(3) }));
    area.document->selected_tracks = { 3 };
    area.document->history.edit("Ranges", std::nullopt, [](Project& p) {
        p.loop_range = SampleRange{ 0, 24000 };
        p.punch_range = SampleRange{ 48000, 72000 };
    });
    const editors::Visuals v = editors::default_dark_visuals();
    // The pointer at y 140 is in the second row, which spans 112 to 184, and x 200 is sample
    // 10000, inside clip 7.
    const PaintRecording rec = area.paint(0, Vec2{ 200.0f, k_top + 100.0f });
    const Rgba even = timeline::lerp_color(v.panel_fill, editors::white, 0.035f);
    const Rgba odd = timeline::lerp_color(v.panel_fill, editors::white, 0.015f);
    // The selected track 3 has row index 2, so its tint is mixed over the even shade. Over the odd
    // one the exact match would fail.
    const Rgba chosen = timeline::lerp_color(even, v.selection_fill, 0.15f);
    ASSERT_EQ(filled(rec, chosen).size(), 1u);
    EXPECT_FLOAT_EQ(filled(rec, chosen)[0].rect.min.y, k_top + 144.0f);
    ASSERT_FALSE(filled(rec, odd).empty());
    EXPECT_FLOAT_EQ(filled(rec, odd)[0].rect.min.y, k_top + 72.0f);
    const auto loop = filled(rec, timeline::scaled(v.selection_fill, 0.08f));
    ASSERT_EQ(loop.size(), 1u);
    EXPECT_FLOAT_EQ(loop[0].rect.max.x, x_at(24000));
    const auto punch = filled(rec, { 13, 4, 4, 15 });
    ASSERT_EQ(punch.size(), 1u);
    EXPECT_FLOAT_EQ(punch[0].rect.min.x, x_at(48000));
    // The pointer lies on the second track's clip: the hover box.
    const auto hover = filled(rec, Rgba::white_alpha(6));
    ASSERT_EQ(hover.size(), 1u);
    // The box is the clip's own rectangle, with the 2 px inset of its row: y 114 to 182.
    EXPECT_EQ(hover[0].rect, (Rect{ { x_at(0), k_top + 74.0f }, { x_at(48000), k_top + 142.0f } }));
    PaintRecording none;
    Painter painter(nullptr, nullptr, { { -1e6f, -1e6f }, { 1e6f, 1e6f } }, &none);
    // Area::paint discards the return value, so the painting code is called directly here. The row
    // positions still stand from the paint above.
    const auto hovered = paint_track_area(area.view, painter, *area.document, area.document->project(),
                                          { k_area, k_ruler, 0, Vec2{ 200.0f, k_top + 100.0f } }, v);
    ASSERT_TRUE(hovered.has_value());
    EXPECT_EQ(hovered->clip, 7u);
    EXPECT_EQ(hovered->track, 2u);
    // Switched off, the loop keeps its band off the clip area.
    area.document->history.edit("Off", std::nullopt, [](Project& p) { p.loop_off = true; });
    // loop_range stays set after this edit, so the missing band is due to loop_off alone.
    EXPECT_TRUE(filled(area.paint(), timeline::scaled(v.selection_fill, 0.08f)).empty());
}

// ---- The range and the loop ------------------------------------------------

struct Link : ::testing::Test {
    // A fresh document for each test, with two tracks so that a range can name one or both. No
    // test of this group paints.
    Area area{ project_of({ track_of(1), track_of(2) }) };
    Document& doc() { return *area.document; }
    std::optional<SampleRange> loop() { return doc().project().loop_range; }
    // Stands for one frame. The link compares the range and the loop with what it remembered at
    // the previous call, so what a test does between two steps counts as happening within a single
    // frame.
    void step() { link_range_and_loop(area.view, doc()); }
    // Changes the loop through the history without touching the view, as an edit from elsewhere
    // would. The link notices it at the next step.
    void move_loop(SampleRange to) {
        doc().history.edit("Set loop", std::nullopt, [&](Project& p) { p.loop_range = to; });
    }
};

TEST_F(Link, ARangeMakesTheLoopWithoutAnUndoStepAndClearingItRemovesIt) {
    // Later checks are relative to this count. It rises with changes that leave no undo step too,
    // which makes it the way to see whether the link wrote to the project.
    const std::uint64_t count = doc().history.change_count;
    area.view.range = TimeRange{ { 1 }, 48000, 96000 };
    step();
    EXPECT_EQ(loop(), (SampleRange{ 48000, 96000 }));
    EXPECT_EQ(doc().history.change_count, count + 1);
    EXPECT_TRUE(doc().history.undo_stack.empty());
    // There is nothing to undo, so undo returns empty and the loop stays as the range made it.
    EXPECT_FALSE(doc().history.undo().has_value());
    EXPECT_EQ(loop(), (SampleRange{ 48000, 96000 }));
    step();  // nothing new
    EXPECT_EQ(doc().history.change_count, count + 1);

    area.view.range.reset();
    step();
    EXPECT_FALSE(loop().has_value());
    EXPECT_EQ(doc().history.change_count, count + 2);
    // A further step with both sides empty must bring neither of them back.
    step();
    EXPECT_FALSE(area.view.range.has_value());
    EXPECT_FALSE(loop().has_value());
}

TEST_F(Link, AMovedLoopMovesTheRangeAndSurvivesItsClearing) {
    area.view.range = TimeRange{ { 1, 2 }, 48000, 96000 };
    step();
    // Range and loop now differ, and only the loop has changed since the last step, so it decides:
    // the range takes its times and keeps its tracks.
    move_loop({ 0, 24000 });
    step();
    ASSERT_TRUE(area.view.range.has_value());
    EXPECT_EQ(*area.view.range, (TimeRange{ { 1, 2 }, 0, 24000 }));
    // The range just rewritten must not be mistaken for a new choice of the user at the next step.
    step();
    EXPECT_EQ(loop(), (SampleRange{ 0, 24000 }));

    // Moved and cleared in one frame: the loop was changed elsewhere, so it stays.
    move_loop({ 96000, 192000 });
    area.view.range.reset();
    step();
    EXPECT_EQ(loop(), (SampleRange{ 96000, 192000 }));
    EXPECT_FALSE(area.view.range.has_value());
    // A loop left standing alone does not create a range again, otherwise clearing the range would
    // have no lasting effect.
    step();
    EXPECT_FALSE(area.view.range.has_value());
}

TEST_F(Link, ALoopRemovedElsewhereTakesTheRange) {
    area.view.range = TimeRange{ { 1 }, 0, 48000 };
    step();
    // The range still says 0 to 48000 at this point. If the link looked at the current values
    // alone it would set the loop again. Because the two were linked, the removal wins and the
    // range goes.
    doc().history.edit("Remove loop", std::nullopt, [](Project& p) { p.loop_range.reset(); });
    step();
    EXPECT_FALSE(area.view.range.has_value());
    EXPECT_FALSE(loop().has_value());
}

TEST_F(Link, ARangeAgreeingWithTheLoopLinksWithoutAChange) {
    move_loop({ 0, 48000 });
    const std::uint64_t count = doc().history.change_count;
    // Range and loop already agree, so there is nothing to write and the count stays. The link is
    // recorded all the same, so that later changes to one side can be followed.
    area.view.range = TimeRange{ { 1 }, 0, 48000 };
    step();
    EXPECT_EQ(doc().history.change_count, count);
    EXPECT_TRUE(area.view.loop_link.linked);
}

TEST_F(Link, NothingFollowsWhileAGestureRuns) {
    // While a gesture runs the step leaves the loop alone even though the range is set. The first
    // step after it picks up the final range, so a drag does not write to the project on its way.
    area.view.gesture_active = true;
    area.view.range = TimeRange{ { 1 }, 0, 48000 };
    step();
    EXPECT_FALSE(loop().has_value());
    area.view.gesture_active = false;
    step();
    EXPECT_EQ(loop(), (SampleRange{ 0, 48000 }));
}

TEST(TimelineHistory, ChangesWithoutAStepEndAMergeRun) {
    History h(Project::create("H", 48000));
    h.edit("Name", std::string("typing"), [](Project& p) { p.name = "A"; });
    // The edits around this share a label and a merge key and would otherwise join into one step.
    // The change in between leaves no step of its own but has to end the run.
    h.change_without_step([](Project& p) { p.loop_range = SampleRange{ 0, 10 }; });
    h.edit("Name", std::string("typing"), [](Project& p) { p.name = "AB"; });
    // Two steps: undoing the second keeps the loop set between them.
    ASSERT_EQ(h.undo_stack.size(), 2u);
    // The state restored has to be the one just before the second edit, with the loop already set,
    // and not the one the first edit left behind.
    h.undo();
    EXPECT_EQ(h.project.name, "A");
    EXPECT_EQ(h.project.loop_range, (SampleRange{ 0, 10 }));
}

// ---- Recording ---------------------------------------------------------------

/** The interface's end of a real recorder, as a recording holds it. */
struct LiveRecorder final : RecorderLink {
    // The handle is borrowed: it belongs to the started recorder in the test, which has to outlive
    // the document holding this link.
    explicit LiveRecorder(engine::RecorderHandle* h) : handle(h) {}
    bool released() const override { return handle->sink_released(); }
    // Returns an empty outcome and leaves the handle running, because both passes of the test
    // share one recorder, which is stopped once at the end.
    RecorderOutcome stop() override { return {}; }
    bool try_live_takes(std::vector<engine::LiveTake>& out) const override { return handle->try_live_takes(out); }
    engine::RecorderHandle* handle;
};

TEST(TimelineTrackArea, RecordingBoxGrowsToThePositionWithItsLiveLevel) {
    // Declared first and so destroyed last, which keeps the folder in place until the recorder
    // using it is gone.
    orvella::testing::TempDir dir;
    auto started = engine::Recorder::start({ { "Vox", { 0 }, 1 } }, dir.path(), 48000, std::nullopt);
    ASSERT_TRUE(started.ok());
    // Half a second of silence, then a level of 0.5 for half a second,
    // pushed as the audio thread would from stream frame 48000.
    std::vector<float> samples(48000, 0.0f);
    std::fill(samples.begin() + 24000, samples.end(), 0.5f);
    const float* channels = samples.data();
    // The sink takes an array with one pointer per channel. With a single channel the address of
    // the one pointer serves as that array.
    started->sink->push(&channels, 1, 0, samples.size(), 48000);
    // The peaks appear some time after the push, so they are polled for, up to 2500 × 2 ms = 5 s.
    // 48000 / 256 rounds down to 187, so a last partial block is not waited for. If time runs out,
    // the level checks below fail.
    for (int i = 0; i < 2500; ++i) {
        const auto live = started->handle.live_takes();
        if (!live.empty() && live[0].peaks.size() >= 48000 / 256)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    for (const bool punch : { false, true }) {
        Area area(project_of({ track_of(1), track_of(2) }));
        if (punch)
            area.document->history.edit("Punch", std::nullopt,
                                        [](Project& p) { p.punch_range = SampleRange{ 0, 84000 }; });
        Recording recording;
        // Recording from 48000 with 48000 frames pushed reaches 96000, the playhead given to the
        // paint below.
        recording.start = 48000;
        recording.tracks = { 1 };
        recording.recorder = std::make_unique<LiveRecorder>(&started->handle);
        area.document->recording = std::move(recording);
        const PaintRecording rec = area.paint(96000);
        const auto boxes = filled(rec, { 77, 21, 21, 89 });
        ASSERT_EQ(boxes.size(), 1u) << punch;  // the second track records nothing
        EXPECT_FLOAT_EQ(boxes[0].rect.min.x, x_at(48000));
        // A punch range ending at 84000 stops the box there, although the playhead has moved on to
        // 96000.
        EXPECT_FLOAT_EQ(boxes[0].rect.max.x, x_at(punch ? 84000 : 96000));
        EXPECT_FLOAT_EQ(boxes[0].rect.min.y, k_top + 2.0f);
        EXPECT_EQ(boxes[0].stroke, (editors::Stroke{ 1.0f, Rgba::rgb(220, 60, 60) }));
        EXPECT_FLOAT_EQ(boxes[0].rounding, 3.0f);
        // Level columns stand only where the input was loud (from 72000),
        // all of the same height.
        const auto levels = stroked(rec, Rgba::rgb(240, 110, 110), Shape::Kind::Line);
        ASSERT_FALSE(levels.empty());
        for (const Shape& s : levels) {
            // The loud half starts at 48000 + 24000 = 72000. One column gathers several samples,
            // so the first may begin slightly earlier, hence the 3 px of slack.
            EXPECT_GE(s.points[0].x, x_at(72000) - 3.0f);
            EXPECT_NEAR(s.points[1].y - s.points[0].y, levels[0].points[1].y - levels[0].points[0].y, 1e-3);
        }
        // The box is 72 - 4 = 68 px high and keeps 4 px free for its margin, so a level of 0.5
        // draws columns of 32 px.
        EXPECT_NEAR(levels[0].points[1].y - levels[0].points[0].y, 0.5f * (68.0f - 4.0f), 1e-3);
        // Drops the link to the shared handle before this pass's document goes away, leaving the
        // recorder itself running for the next pass.
        area.document->recording.reset();
    }
    started->sink.reset();
    (void)engine::Recorder::stop(started->handle);
}

// ---- The overview strip --------------------------------------------------------

constexpr Rect k_strip{ { 200.0f, 500.0f }, { 1000.0f, 526.0f } };  // S = 800

TEST(TimelineOverview, GeometryAndPointer) {
    // No document is needed: the geometry functions work on the view's numbers and take the
    // project's end as an argument.
    TimelineView view = TimelineView::create(nullptr);
    view.clip_area_width = 800.0f;
    view.samples_per_pixel = 400.0;
    view.scroll_samples = 0.0;
    // An empty project: the visible span is the whole strip.
    OverviewGeometry g = overview_geometry(view, k_strip, 0);
    EXPECT_FLOAT_EQ(g.x0, k_strip.min.x);
    EXPECT_FLOAT_EQ(g.x1, k_strip.max.x);
    // With an end of 0 the total is what the view shows, 800 px × 400 = 320000 samples, so the
    // frame fills the strip.
    EXPECT_EQ(g.total, 320000.0);

    // Right edge dragged past the left stops at 0.05 samples per pixel.
    overview_press(view, g, g.x1 - 3.0f);
    // overview_drag tells what is held: 0 the left edge, 1 the right edge, 2 the whole frame and
    // 255 nothing. Pressing a few pixels beside an edge still takes hold of that edge.
    EXPECT_EQ(view.overview_drag, 1);
    overview_drag_to(view, g, k_strip.min.x - 50.0f, -850.0f);
    EXPECT_EQ(view.samples_per_pixel, 0.05);
    EXPECT_EQ(view.scroll_samples, 0.0);
    overview_release(view);
    EXPECT_EQ(view.overview_drag, 255);

    // Left edge dragged past the right likewise, the right edge staying.
    view.samples_per_pixel = 100.0;
    view.scroll_samples = 80000.0;  // visible 80000 .. 160000; T = 1.05 × the end
    g = overview_geometry(view, k_strip, 200000);
    EXPECT_EQ(g.total, 210000.0);
    overview_press(view, g, g.x0 + 4.0f);
    EXPECT_EQ(view.overview_drag, 0);
    // An edge goes where the pointer is. The last argument, the distance dragged, is 0 here and
    // the zoom still reaches its limit.
    overview_drag_to(view, g, k_strip.max.x, 0.0f);
    EXPECT_EQ(view.samples_per_pixel, 0.05);
    // The right edge stays at 160000. At 0.05 samples per pixel the 800 px show 40 samples, so the
    // view begins 40 before it.
    EXPECT_DOUBLE_EQ(view.scroll_samples, 160000.0 - 40.0);

    // The frame dragged left stops at scroll 0.
    view.samples_per_pixel = 100.0;
    view.scroll_samples = 8000.0;
    g = overview_geometry(view, k_strip, 200000);
    overview_press(view, g, (g.x0 + g.x1) / 2.0f);
    EXPECT_EQ(view.overview_drag, 2);
    // The frame moves by the distance dragged: -300 px of 800 over 210000 samples is -78750, far
    // more than the 8000 available, so the scroll ends at 0.
    overview_drag_to(view, g, 0.0f, -300.0f);
    EXPECT_EQ(view.scroll_samples, 0.0);

    // A click inside the frame does nothing; outside it centres the view.
    view.scroll_samples = 0.0;
    g = overview_geometry(view, k_strip, 200000);  // T = 210000, frame 200 .. 504.76
    overview_click(view, g, { 300.0f, 510.0f });
    EXPECT_EQ(view.scroll_samples, 0.0);
    overview_click(view, g, { 900.0f, 510.0f });  // t = 700 / 800 × 210000 = 183750
    // The view shows 80000 samples, so centring on 183750 starts it 40000 earlier, at 143750.
    EXPECT_DOUBLE_EQ(view.scroll_samples, 183750.0 - 40000.0);
    overview_click(view, g, { 300.0f, 501.0f });  // above the frame: still outside
    // g still describes the frame at scroll 0, so x 300 is within its width and it is the height
    // that puts the click outside. The scroll was 143750 before, so a 0 here shows that the click
    // acted: 26250 - 40000 is negative and is held at 0.
    EXPECT_EQ(view.scroll_samples, 0.0);  // t = 26250 less half the span

    // A double-click fits: an empty project gives the least zoom.
    overview_double_click(view, 0);
    EXPECT_EQ(view.samples_per_pixel, 0.05);
    EXPECT_EQ(view.scroll_samples, 0.0);
    overview_double_click(view, 800000);
    // Fitting leaves the same 5 % of room after the end as the total does: 840000 samples over 800
    // px, or 1050 per pixel.
    EXPECT_DOUBLE_EQ(view.samples_per_pixel, 800000.0 * 1.05 / 800.0);
}

TEST(TimelineOverview, ColoursFromAMatchingPaletteElseItsOwn) {
    // Without a palette the flag chooses between a dark and a light set of fixed colours.
    EXPECT_EQ(overview_colors(std::nullopt, true),
              (OverviewColors{ { 20, 22, 26, 255 }, { 14, 15, 18, 255 }, { 10, 19, 31, 31 } }));
    EXPECT_EQ(overview_colors(std::nullopt, false),
              (OverviewColors{ { 160, 165, 173, 255 }, { 110, 116, 125, 255 }, { 0, 12, 26, 31 } }));
    editors::Palette p = editors::dark_palette();
    p.accent = { 100, 200, 0, 255 };
    const OverviewColors c = overview_colors(p, true);
    EXPECT_EQ(c.background, p.surface);
    EXPECT_EQ(c.border, p.line);
    // The loop is the accent at 12 %: 100 becomes 12, 200 becomes 24 and the alpha 255 becomes 31.
    EXPECT_EQ(c.loop, (Rgba{ 12, 24, 0, 31 }));
}

TEST(TimelineOverview, PaintsBarsLoopMarkersPlayheadAndFrame) {
    Track a = track_of(1, { audio_clip(1, 0, 100000) });
    Track b = track_of(2, { audio_clip(2, 100000, 1) });
    b.color = { 100, 100, 100 };
    Project p = project_of({ a, b });
    p.loop_range = SampleRange{ 0, 50000 };
    p.markers.push_back({ 1, 150000, "M" });
    TimelineView view = TimelineView::create(nullptr);
    view.clip_area_width = 800.0f;
    view.samples_per_pixel = 100.0;
    // The bars take their rows from the view, so the rows are laid out before the overview is
    // painted.
    lay_out_rows(view, p);
    const OverviewGeometry g = overview_geometry(view, k_strip, p.end());  // T = 105000... visible 80000
    PaintRecording rec;
    Painter painter(nullptr, nullptr, { { -1e6f, -1e6f }, { 1e6f, 1e6f } }, &rec);
    paint_overview(painter, g, view, p, 20000, overview_colors(std::nullopt, true), false);
    // Two rows in 26 px: bars of 6 px (5 drawn), the block centred.
    const auto first = filled(rec, Rgba{ 170, 85, 43, 217 });
    ASSERT_EQ(first.size(), 1u);
    // The strip's middle is y 513. Two rows of 6 px make a block from 507 to 519, so the second
    // row starts exactly at the middle.
    EXPECT_FLOAT_EQ(first[0].rect.min.y, 513.0f - 6.0f);
    EXPECT_FLOAT_EQ(first[0].rect.height(), 5.0f);
    const auto second = filled(rec, Rgba{ 85, 85, 85, 217 });
    ASSERT_EQ(second.size(), 1u);
    EXPECT_FLOAT_EQ(second[0].rect.min.y, 513.0f);
    // One sample of about 105000 would be less than 0.01 px on this strip, so the width is raised
    // to 1 px.
    EXPECT_FLOAT_EQ(second[0].rect.width(), 1.0f);  // a one-sample clip still shows
    const auto loop = filled(rec, Rgba{ 10, 19, 31, 31 });
    ASSERT_EQ(loop.size(), 1u);
    EXPECT_FLOAT_EQ(loop[0].rect.max.x, g.x_of(50000));
    EXPECT_EQ(stroked(rec, Rgba{ 168, 140, 56, 179 }, Shape::Kind::Line).size(), 1u);
    EXPECT_EQ(stroked(rec, Rgba{ 240, 80, 70, 255 }, Shape::Kind::Line).size(), 1u);
    const auto frame = filled(rec, Rgba::white_alpha(16));
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].rect, g.frame());
    EXPECT_EQ(frame[0].stroke, (editors::Stroke{ 1.0f, Rgba::white_alpha(120) }));
}

TEST(TimelineOverview, RowsBeyondTheStripAreNotPaintedAndEveryRowReachingItIs) {
    // A hundred rows of one-pixel bars centred on a 26 px strip: rows 0..99
    // at y = 463 + i, the strip from 500 to 526.
    std::vector<Track> tracks;
    for (std::uint64_t t = 1; t <= 100; ++t)
        tracks.push_back(track_of(t, { audio_clip(t, 0, 100000), audio_clip(1000 + t, 90000, 100000) }));
    Project p = project_of(tracks);
    TimelineView view = TimelineView::create(nullptr);
    view.clip_area_width = 800.0f;
    view.samples_per_pixel = 100.0;
    lay_out_rows(view, p);
    const OverviewGeometry g = overview_geometry(view, k_strip, p.end());
    // The second rectangle narrows the painter's clip to y 505 to 510, so the choice of rows has
    // to follow the clip as well as the strip.
    for (const Rect clip : { Rect{ { -1e6f, -1e6f }, { 1e6f, 1e6f } }, Rect{ { 0.0f, 505.0f }, { 1200.0f, 510.0f } } }) {
        SCOPED_TRACE(clip.min.y);
        PaintRecording rec;
        Painter painter(nullptr, nullptr, clip, &rec);
        paint_overview(painter, g, view, p, 20000, overview_colors(std::nullopt, true), false);
        const Rect shown = clip.intersect(k_strip);
        // The tops are whole numbers, which a float holds exactly, so they can serve as keys and
        // be looked up as 463 + i.
        std::map<float, int> bars; // by top
        for (const Shape& shape : rec)
            if (shape.kind == Shape::Kind::Rect && shape.rect.height() == 1.0f)
                ++bars[shape.rect.min.y];
        for (int i = 0; i < 100; ++i) {
            const float top = 463.0f + static_cast<float>(i);
            // A bar that merely touches an edge does not reach the visible part. With the wide
            // clip the rows at y 500 to 525 do, 26 of them, and with the narrow one those at 505
            // to 509.
            const bool reaches = top < shown.max.y && top + 1.0f > shown.min.y;
            // Rows close to the edge may be painted or not: with the wide clip those at 498, 499,
            // 526 and 527 meet neither condition. This leaves room for rounding in the choice of
            // rows.
            const bool beyond = top + 1.0f < shown.min.y - 1.0f || top > shown.max.y + 1.0f;
            const int painted = bars.count(top) != 0 ? bars[top] : 0;
            if (reaches) {
                EXPECT_EQ(painted, 2) << "row " << i; // both its clips
            }
            if (beyond) {
                EXPECT_EQ(painted, 0) << "row " << i;
            }
        }
    }
}

// ---- Through the canvas ------------------------------------------------------------

// A 1000 × 600 pane: clip area (240, 66) .. (1000, 574), the strip under it.
constexpr Rect k_pane{ { 0, 0 }, { 1000, 600 } };

// The counterpart of Area for the complete timeline: input and frames go through timeline_ui,
// which works out its own layout from the pane.
struct Canvas {
    test::Rig rig;
    std::shared_ptr<Document> document;
    TimelineView view;
    TimelineSettings settings;
    editors::testing::Harness harness{ { 1000, 600 } };

    explicit Canvas(Project project)
        : document(std::make_shared<Document>(
              Document::create(std::move(project), std::nullopt, AppFolders{}, false, rig.env()))),
          view(TimelineView::create(document)) {}
    // The body keeps a pointer to this Canvas, so it must not outlive it. View and settings live
    // here because they have to last from one frame to the next.
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) { timeline_ui(view, ui, k_pane, settings); };
    }
};

TEST(TimelineOverviewCanvas, DraggingTheRightEdgeZoomsAndADoubleClickFits) {
    Canvas c(project_of({ track_of(1, { audio_clip(1, 0, 480000) }) }));
    c.harness.frames_until_idle(c.body());
    // Zoom and scroll are set once the first frames have laid out the pane, and the run after them
    // lets the strip take them up before the drag.
    c.view.samples_per_pixel = 100.0;
    c.view.scroll_samples = 0.0;
    c.harness.frames_until_idle(c.body());
    // T = 504000 over 760 px; the frame's right edge at 240 + 76000 / 504000 × 760.
    const float right = 240.0f + static_cast<float>(76000.0 / 504000.0 * 760.0);
    // y 587 is the middle of the strip, between the clip area's bottom at 574 and the pane's at
    // 600. 76 px are a tenth of the width, or 50400 samples, which moves the right edge from 76000
    // to 126400 and gives about 166.3 samples per pixel.
    c.harness.drag({ right, 587.0f }, { right + 76.0f, 587.0f }, 4);
    c.harness.frames_until_idle(c.body());
    EXPECT_NEAR(c.view.samples_per_pixel, (76000.0 + 76.0 / 760.0 * 504000.0) / 760.0, 0.5);
    EXPECT_EQ(c.view.scroll_samples, 0.0);
    EXPECT_EQ(c.view.overview_drag, 255);
    c.harness.double_click({ 900.0f, 587.0f });
    c.harness.frames_until_idle(c.body());
    EXPECT_DOUBLE_EQ(c.view.samples_per_pixel, 480000.0 * 1.05 / 760.0);
    EXPECT_EQ(c.view.scroll_samples, 0.0);
}

TEST(TimelinePixels, PlayheadColumnOverTheClipArea) {
    editors::testing::PixelRenderer renderer;
    ASSERT_TRUE(renderer.ready()) << renderer.error();
    Canvas c(project_of({ track_of(1, { audio_clip(1, 0, 4800000) }), track_of(2) }));
    // The playhead comes from the engine's transport here. 48000 / 400 = 120 px puts it in column
    // 360.
    c.rig.engine->transport.position = 48000;
    c.harness.frames_until_idle(c.body());
    c.view.samples_per_pixel = 400.0;
    c.view.scroll_samples = 0.0;
    renderer.render(c.harness, c.body());
    const int x = 240 + 48000 / 400;
    for (const int y : { 100, 150, 300, 500 }) {
        int best = 1000;
        // The line may fall between two columns and be smoothed, so the closest of three
        // neighbours counts. A pixel is judged by its worst channel, and 1000 is more than a
        // channel can differ by.
        for (int dx = -1; dx <= 1; ++dx) {
            const Rgba p = renderer.pixel(x + dx, y);
            best = std::min(best, std::max({ std::abs(p.r - 255), std::abs(p.g - 78), std::abs(p.b - 66) }));
        }
        EXPECT_LE(best, 4) << "row " << y;
    }
}


TEST(TimelinePixels, EightTracksShowTheirClipsInTheirColours) {
    editors::testing::PixelRenderer renderer;
    ASSERT_TRUE(renderer.ready()) << renderer.error();
    std::vector<Track> tracks;
    for (std::uint64_t t = 0; t < 8; ++t) {
        // Each clip starts a second later than the one above, which is 48 px at 1000 samples per
        // pixel, and is 480 px long.
        Track track = track_of(1 + t, { audio_clip(100 + t, 48000 * t, 480000) });
        track.color = k_track_palette[t];
        tracks.push_back(track);
    }
    Canvas c(project_of(tracks));
    c.harness.frames_until_idle(c.body());
    c.view.samples_per_pixel = 1000.0;
    c.view.scroll_samples = 0.0;
    // Eight rows of 56 px take 448 px, which fits in the 508 px of the clip area, so the last row
    // can be sampled too.
    c.view.track_height = 56.0f;
    renderer.render(c.harness, c.body());
    const editors::Visuals visuals = c.harness.ui().style().visuals;
    const Rgba well = visuals.text_edit_bg.value_or(visuals.extreme_bg);
    // Each row's clip, low in its body, is nearer its own track's body
    // colour than any other track's.
    for (int t = 0; t < 8; ++t) {
        // 300 px into a clip of 480 and 44 px down a row of 56 is well inside the clip's body,
        // away from its edges.
        const Rgba p = renderer.pixel(240 + 48 * t + 300, 66 + 56 * t + 44);
        int nearest = -1;
        // Larger than the greatest squared distance, 3 × 255 × 255 = 195075, so the first colour
        // compared is taken.
        int best = 1 << 30;
        for (int k = 0; k < 8; ++k) {
            const Color& kc = k_track_palette[static_cast<std::size_t>(k)];
            // The expected body is the track's colour mixed at 30 % into the background. Looking
            // for the nearest of the eight leaves room for small differences in rendering that an
            // exact match would not.
            const Rgba body = timeline::lerp_color(well, Rgba::rgb(kc.r, kc.g, kc.b), 0.3f);
            const int d = (p.r - body.r) * (p.r - body.r) + (p.g - body.g) * (p.g - body.g) +
                          (p.b - body.b) * (p.b - body.b);
            if (d < best) {
                best = d;
                nearest = k;
            }
        }
        // The channels are cast so that a failure prints them as numbers even if they are stored
        // as bytes.
        EXPECT_EQ(nearest, t) << int(p.r) << "," << int(p.g) << "," << int(p.b);
    }
}

} // namespace
} // namespace orvella::ui
