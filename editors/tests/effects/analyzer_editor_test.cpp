// The analyzer editor against the registry's descriptor and the logging
// fake, reached through the dispatcher: the tilted display values, the
// grids, the bars, the held peaks, the readout, the spectrogram's colours,
// ring and texture, the delayed frame, and the two switches' clicks (the
// analyzer's Peak hold and the tuner's Mute while tuning).
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/analysis/analyzer_editor.hpp"
#include "effects/analysis/spectrogram.hpp"
#include "effects/kit/section_kit.hpp"
#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

using testing::Harness;
using testing::ProcessorFake;
using testing::RecordingUploader;
using testing::registry_access;
using testing::text_shape;
using testing::themed_harness;

// Expected colours come from this palette and are compared exactly, so the harness has to draw in
// the same theme or the searches by colour find nothing.
const Palette& pal = dark_palette();
// The stroke of the held peak line, with the opacity already multiplied into the channels: amber
// 232, 200, 64 at 0.8 gives 186, 160, 51 and an alpha of 204.
constexpr Rgba peak_amber{186, 160, 51, 204};

// Centre of band `b` when 20 Hz to 20 kHz is cut into 128 steps of equal ratio. The added half
// moves from the band's lower edge to its middle, so band 0 gives about 20.5 Hz and band 127 about
// 19.5 kHz.
float band_hz(std::size_t b) { return 20.0f * std::pow(1000.0f, (static_cast<float>(b) + 0.5f) / 128.0f); }

// Looks for the smallest ratio to `hz`, not the smallest difference, as the bands are even on a
// log scale; `hz` must be above zero. A tie keeps the lower band. 1000 Hz gives band 72, whose
// centre is about 1000.6 Hz.
std::size_t band_near(float hz) {
    std::size_t best = 0;
    for (std::size_t b = 1; b < 128; ++b) {
        if (std::abs(std::log(band_hz(b) / hz)) < std::abs(std::log(band_hz(best) / hz))) {
            best = b;
        }
    }
    return best;
}

// One editor and what it needs over several frames. Members are destroyed from the last to the
// first, so the state goes while the harness it was drawn in still exists. Another id opens that
// processor's editor instead.
struct Analyzer {
    explicit Analyzer(std::string_view id = "analyzer") : params(registry_access(id)) {}
    Harness h = themed_harness(true, {900, 560});
    // Held by pointer so that a test can end the state early with reset() and watch its texture
    // being released.
    std::unique_ptr<EditorState> state = std::make_unique<EditorState>();
    ProcessorFake params;
    std::vector<float> meters;

    // Draws a real frame, not a snapshot: it also updates the held peaks and adds a row to the
    // spectrogram ring, so the number of calls matters to a test.
    PaintRecording record() {
        return h.record([&](Ui& ui) { effect_editor(ui, params, meters, *state); });
    }
    // Clicks and pointer moves are queued on the harness and act in the frames drawn after them,
    // so a test calls this before it looks at their effect.
    int run() {
        return h.frames_until_idle([&](Ui& ui) { effect_editor(ui, params, meters, *state); });
    }
};

// The display's rectangle R, found by its well.
std::optional<Rect> display_of(const PaintRecording& rec) {
    for (const Shape& s : rec) {
        // Kind, rounding and fill together single out the well; the first match wins.
        if (s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.fill == graph_well(pal)) {
            return s.rect;
        }
    }
    return std::nullopt;
}

// The margins repeat the editor's own layout and must change with it: 36 on the left leaves room
// for the level labels, 20 below for the frequency labels. A display from 0, 0 to 500, 300 has its
// plot from 36, 8 to 492, 280.
Rect plot_of(Rect r) { return {{r.min.x + 36.0f, r.min.y + 8.0f}, {r.max.x - 8.0f, r.max.y - 20.0f}}; }

// The pointers lead into `rec`, so they hold only as long as that recording is neither destroyed
// nor assigned anew.
std::vector<const Shape*> paths_in(const PaintRecording& rec, Rgba colour) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Path && s.stroke.color == colour) {
            out.push_back(&s);
        }
    }
    return out;
}

TEST(AnalyzerValues, TiltPivotsAtOneKilohertzAndTheRangeSetsTheFloor) {
    const std::vector<float> flat(128, -30.0f);
    // Neighbouring band centres lie about 0.078 octaves apart, so the nearest one can miss the
    // wanted frequency by 0.039 octaves. At 3 dB per octave that is 0.12 dB, which the tolerance
    // of 0.15 covers.
    const auto tilted = analyzer_display_values(flat, 3.0f);
    // Three octaves each side of 1 kHz, at 3 dB per octave.
    EXPECT_NEAR(tilted[band_near(8000.0f)] + 30.0f, 9.0f, 0.15f);
    EXPECT_NEAR(tilted[band_near(125.0f)] + 30.0f, -9.0f, 0.15f);
    EXPECT_NEAR(tilted[band_near(1000.0f)] + 30.0f, 0.0f, 0.1f);
    // Missing bands read -120 dB before the tilt.
    const auto missing = analyzer_display_values(std::vector<float>(64, -30.0f), 0.0f);
    // A slope of 0 leaves the levels as they are, so the edge shows exactly: index 63 is the last
    // band supplied, 64 the first one filled in.
    EXPECT_EQ(missing[63], -30.0f);
    EXPECT_EQ(missing[64], -120.0f);
    EXPECT_EQ(missing[127], -120.0f);

    // Fractions go to the nearest choice, so 0.4 counts as 0 and 1.6 as 2. Values that round to no
    // choice, here -0.7 and 3.0, get the middle floor of -90 dB.
    const std::pair<float, float> floors[] = {{0.0f, -60.0f}, {0.4f, -60.0f}, {1.0f, -90.0f}, {1.6f, -120.0f},
                                              {2.0f, -120.0f}, {-0.7f, -90.0f}, {3.0f, -90.0f}};
    for (const auto& [range, floor] : floors) {
        EXPECT_EQ(analyzer_floor(range), floor) << range;
    }
}

TEST(AnalyzerDisplay, TheLevelGridFollowsTheRange) {
    struct Case {
        float range;
        std::vector<std::string> labels;
    };
    // Seven labels per range make the step a sixth of the floor: 10, 15 and 20 dB.
    const Case cases[] = {
        {0.0f, {"-60", "-50", "-40", "-30", "-20", "-10", "0"}},
        {1.0f, {"-90", "-75", "-60", "-45", "-30", "-15", "0"}},
        {2.0f, {"-120", "-100", "-80", "-60", "-40", "-20", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        Analyzer a;
        a.params.values["range"] = c.range;
        const PaintRecording rec = a.record();
        const auto r = display_of(rec);
        ASSERT_TRUE(r);
        const Rect p = plot_of(*r);
        // Label k stands k sixths of the plot's height above the bottom edge. With the -90 floor,
        // k = 2 is "-60" and lies a third of the way up. The text is aligned to the right, ending
        // 4 units before the plot.
        for (std::size_t k = 0; k < c.labels.size(); ++k) {
            const Shape* label = text_shape(rec, c.labels[k]);
            ASSERT_NE(label, nullptr) << c.labels[k];
            // The floor at the bottom, 0 dB at the top, evenly between.
            const float y = p.max.y - p.height() * static_cast<float>(k) / 6.0f;
            EXPECT_NEAR(label->rect.center().y, y, 1.0f) << c.labels[k];
            EXPECT_NEAR(label->rect.max.x, p.min.x - 4.0f, 0.5f);
        }
        EXPECT_EQ(text_shape(rec, c.range == 0.0f ? "-70" : "-135"), nullptr);
    }
}

TEST(AnalyzerDisplay, WithoutMeterValuesEveryBarSitsOnTheBottomEdge) {
    for (const float range : {0.0f, 1.0f}) {
        SCOPED_TRACE(range);
        Analyzer a;
        a.params.values["range"] = range;
        a.params.values["view"] = 1.0f;
        const PaintRecording rec = a.record();
        const Rect p = plot_of(*display_of(rec));
        // Bars are told from the other rectangles by this fill alone, the accent at 0.8 opacity.
        const Rgba bar = scale_opacity(pal.accent, 0.8f);
        int bars = 0;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Rect && s.fill == bar) {
                ++bars;
                // Bands without a value count as -120 dB, below both floors tried here. Their bars
                // are held at the bottom edge with no height, but they are still drawn.
                EXPECT_FLOAT_EQ(s.rect.min.y, p.max.y);
            }
        }
        // Without the count, a frame that drew no bars would pass the loop above unnoticed.
        EXPECT_EQ(bars, 128);
    }
}

TEST(AnalyzerDisplay, BarsAndTheCurveStandAtTheirBands) {
    Analyzer a;
    // -45 dB is halfway between 0 and the -90 dB floor of range 1, so bars and curve must stand at
    // half the plot's height. That holds only while no tilt is in effect.
    a.meters.assign(128, -45.0f);
    a.params.values["range"] = 1.0f;
    a.params.values["view"] = 1.0f;
    PaintRecording rec = a.record();
    const Rect p = plot_of(*display_of(rec));
    // Half a band's share of the width. A bar fills its share less 0.5 on either side, which
    // leaves a gap of 1 between neighbours and insets the outer bars by 0.5 from the plot's edges.
    const float half = p.width() / 256.0f;
    std::vector<Rect> bars;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect && s.fill == scale_opacity(pal.accent, 0.8f)) {
            bars.push_back(s.rect);
        }
    }
    ASSERT_EQ(bars.size(), 128u);
    EXPECT_NEAR(bars[0].min.x, p.min.x + 0.5f, 1e-3f);
    EXPECT_NEAR(bars[127].max.x, p.max.x - 0.5f, 1e-3f);
    EXPECT_NEAR(bars[64].center().x, p.min.x + p.width() * 64.5f / 128.0f, 1e-3f);
    EXPECT_NEAR(bars[64].width(), 2.0f * half - 1.0f, 1e-3f);
    EXPECT_NEAR(bars[64].min.y, p.min.y + p.height() / 2.0f, 1e-3f);

    a.params.values["view"] = 0.0f;
    rec = a.record();
    std::vector<const Shape*> line;
    for (const Shape* s : paths_in(rec, pal.accent)) {
        // The point count, one per band, separates the curve from other paths stroked in the
        // accent.
        if (s->points.size() == 128u) {
            line.push_back(s);
        }
    }
    ASSERT_EQ(line.size(), 1u);
    EXPECT_NEAR(line[0]->points[0].y, p.min.y + p.height() / 2.0f, 1e-3f);
    EXPECT_EQ(line[0]->stroke.width, 1.5f);
    // Looser than an exact count, so the editor's fixed rectangles may change, yet far below the
    // 128 that bars would add.
    EXPECT_TRUE(testing::shapes_of_kind(rec, Shape::Kind::Rect).size() < 10u) << "no bars in the curve view";
}

TEST(AnalyzerPeakHold, HeldPeaksSeedFollowAndClearOnAClick) {
    Analyzer a;
    a.params.values["hold"] = 0.0f;
    a.meters.assign(128, -20.0f);
    PaintRecording rec = a.record();
    EXPECT_TRUE(paths_in(rec, peak_amber).empty()) << "no peak line while hold is off";

    // Turned on, the hold starts from the current values and keeps them.
    a.params.values["hold"] = 1.0f;
    // The levels fall in the very frame that turns the hold on. Peaks of -20 can therefore only
    // stem from the frame before, drawn with the hold off.
    a.meters.assign(128, -50.0f);
    a.record();
    EXPECT_EQ(a.state->analyzer_view.held_peaks, std::vector<float>(128, -20.0f)) << "seeded the frame before";
    // Three cases in one frame: band 5 rises above its peak and lifts it, band 6 has no usable
    // level, and the others stay at -50, below their peaks.
    a.meters[5] = -10.0f;
    a.meters[6] = NAN;
    rec = a.record();
    const auto& peaks = a.state->analyzer_view.held_peaks;
    EXPECT_EQ(peaks[5], -10.0f);
    EXPECT_EQ(peaks[6], -20.0f) << "a band that is not a number keeps its peak";
    EXPECT_EQ(peaks[7], -20.0f);
    const auto line = paths_in(rec, peak_amber);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0]->points.size(), 128u);
    EXPECT_EQ(line[0]->stroke.width, 1.0f);

    // A click on the display drops the peaks to the values of its frame.
    const Rect p = plot_of(*display_of(rec));
    // Sets bands 5 and 6 back to -50 as well, so that after the click a single value is right for
    // the whole list.
    a.meters.assign(128, -50.0f);
    a.h.click(p.center());
    a.run();
    EXPECT_EQ(a.state->analyzer_view.held_peaks, std::vector<float>(128, -50.0f));
    EXPECT_TRUE(a.params.changes().empty()) << "clearing the hold writes no parameter";
}

TEST(AnalyzerReadout, NamesTheFrequencyNoteAndLevelUnderThePointer) {
    Analyzer a;
    a.meters.assign(128, -40.0f);
    a.meters[0] = -33.3f;
    a.meters[127] = -23.44f;
    const Rect p = plot_of(*display_of(a.record()));
    struct Case {
        float x;
        std::string text;
        bool right_of_pointer;
    };
    // A position x of the width reads 20 Hz times 1000 to the power of x: a third across is 200
    // Hz. With A4 at 440 Hz that is note number 55.35, rounded to 55, which is G3. The level
    // belongs to the band under the pointer, so the ends show bands 0 and 127.
    const Case cases[] = {
        {p.max.x - 0.01f, "20.00 kHz  D#10  -23.4 dB", false},
        {p.min.x, "20 Hz  D#0  -33.3 dB", true},
        {p.min.x + p.width() / 3.0f, "200 Hz  G3  -40.0 dB", true},
        {p.min.x + p.width() * 2.0f / 3.0f, "2.00 kHz  B6  -40.0 dB", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        a.h.move_to({c.x, p.center().y});
        a.run();
        const PaintRecording rec = a.record();
        const Shape* text = text_shape(rec, c.text);
        ASSERT_NE(text, nullptr);
        EXPECT_NEAR(text->rect.min.y, p.min.y + 4.0f, 0.5f);
        // The text keeps 8 units from the pointer and changes sides towards the right edge, where
        // it would otherwise run out of the plot.
        if (c.right_of_pointer) {
            EXPECT_NEAR(text->rect.min.x, c.x + 8.0f, 0.5f);
        } else {
            EXPECT_NEAR(text->rect.max.x, c.x - 8.0f, 0.5f);
        }
    }
    // Ten units below the plot is still inside the display, whose bottom margin is 20, so being
    // over the display is not enough for a readout.
    a.h.move_to({p.center().x, p.max.y + 10.0f});
    a.run();
    for (const Shape& s : a.record()) {
        // The readout separates its parts with two spaces, which serves here to recognise it
        // whatever its numbers are.
        EXPECT_FALSE(s.kind == Shape::Kind::Text && s.text.find("  ") != std::string::npos) << "below the plot";
    }
}

TEST(Spectrogram, ColoursRunFromTheWellThroughTheAccentAndAmberToWhite) {
    // One step per channel is allowed for rounding when two colours are blended.
    const auto near = [](Rgba a, Rgba b) {
        return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1 &&
               std::abs(a.a - b.a) <= 1;
    };
    // The colour depends on how far the level has come from the floor to 0 dB: well at 0, accent
    // at 0.5, amber at 0.8, white at 1. With a floor of -90, -18 dB has come 72 of 90, which is
    // 0.8; with -60, the accent moves to -30 dB.
    EXPECT_TRUE(near(spectrogram_colour(-90.0f, -90.0f, pal), pal.well));
    EXPECT_TRUE(near(spectrogram_colour(-120.0f, -90.0f, pal), pal.well)) << "below the floor";
    EXPECT_TRUE(near(spectrogram_colour(-45.0f, -90.0f, pal), pal.accent));
    EXPECT_TRUE(near(spectrogram_colour(-18.0f, -90.0f, pal), signal_amber));
    EXPECT_TRUE(near(spectrogram_colour(0.0f, -90.0f, pal), white));
    EXPECT_TRUE(near(spectrogram_colour(6.0f, -90.0f, pal), white)) << "above 0 dB";
    EXPECT_TRUE(near(spectrogram_colour(NAN, -90.0f, pal), pal.well));
    EXPECT_TRUE(near(spectrogram_colour(-30.0f, -60.0f, pal), pal.accent));

    // Newest row at the top; rows past the history keep the well.
    SpectrogramRows rows(2);
    // The history runs from oldest to newest, so the white of row 1 has to land at y 0 and the
    // well of row 0 at y 1.
    rows[0].fill(-90.0f);
    rows[1].fill(0.0f);
    std::vector<std::uint8_t> image;
    spectrogram_image(rows, -90.0f, pal, image);
    ASSERT_EQ(image.size(), 128u * 300u * 4u);
    const auto at = [&](int x, int y) {
        // Four bytes per pixel, row after row: x 5, y 1 starts at byte (128 + 5) * 4 = 532.
        const std::size_t i = (static_cast<std::size_t>(y) * 128 + static_cast<std::size_t>(x)) * 4;
        return Rgba{image[i], image[i + 1], image[i + 2], image[i + 3]};
    };
    EXPECT_EQ(at(5, 0), white);
    EXPECT_EQ(at(5, 1), pal.well);
    EXPECT_EQ(at(127, 299), pal.well);
}

// The picture kept between frames only scrolls; it must always be the one
// built whole from the ring, also as the ring fills, past full, after
// frames in other views and when the floor or the theme changes.
TEST(Spectrogram, TheScrolledPictureIsTheOneBuiltWhole) {
    SpectrogramRows rows;
    // Counts rows ever pushed and is not capped at 300. Once the ring is full its size stands
    // still, and this total alone tells how far the picture has to scroll.
    std::uint64_t pushed = 0;
    SpectrogramImage image;
    const auto push = [&](int count) {
        for (int i = 0; i < count; ++i) {
            std::array<float, 128> row{};
            for (std::size_t b = 0; b < row.size(); ++b) {
                // Levels from -90 to 0 that differ between neighbouring rows and bands, so a shift
                // by one shows. With `pushed` 1 and b 2 it is 7 + 26 = 33, hence -57 dB.
                row[b] = -90.0f + static_cast<float>((pushed * 7 + b * 13) % 91);
            }
            if (rows.size() >= 300) {
                rows.pop_front();
            }
            rows.push_back(row);
            ++pushed;
        }
    };
    struct Step {
        int pushes;
        float floor;
        bool dark;
    };
    // The total runs 1, 2, 7, 297, 298, 302, so the ring overflows in the sixth step. 299 new rows
    // then leave a single old one and 300 leave none. The last steps change floor or theme, one of
    // them with no new row, where scrolling alone would keep old colours.
    const Step steps[] = {{1, -90, true},  {1, -90, true},  {5, -90, true},  {290, -90, true}, {1, -90, true},
                          {4, -90, true},  {299, -90, true}, {300, -90, true}, {1, -60, true},  {1, -60, false},
                          {0, -60, false}, {2, -120, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::PrintToString(pushed));
        push(step.pushes);
        const Palette& palette = step.dark ? dark_palette() : light_palette();
        update_spectrogram_image(image, rows, pushed, step.floor, palette);
        std::vector<std::uint8_t> whole;
        spectrogram_image(rows, step.floor, palette, whole);
        EXPECT_TRUE(image.rgba == whole);
    }
}

TEST(Spectrogram, TheRingKeepsThreeHundredRowsAndTheTextureIsMadeOnceThenReplaced) {
    Analyzer a;
    RecordingUploader uploader;
    a.h.ui().set_texture_uploader(&uploader);
    a.meters.assign(128, -45.0f);
    // The ring grows in every view.
    for (int i = 0; i < 305; ++i) {
        // Band 0 marks each row with its frame number. Of the frames 0 to 304 the last 300 remain,
        // so the oldest row reads -5 and the newest -304.
        a.meters[0] = static_cast<float>(-i);
        a.record();
    }
    EXPECT_EQ(a.state->spectrogram_rows.size(), 300u);
    EXPECT_EQ(a.state->spectrogram_rows.back()[0], -304.0f);
    EXPECT_EQ(a.state->spectrogram_rows.front()[0], -5.0f);
    EXPECT_TRUE(uploader.calls.empty()) << "no texture outside the spectrogram view";

    a.params.values["view"] = 2.0f;
    PaintRecording rec;
    for (int i = 0; i < 3; ++i) {
        rec = a.record();
    }
    EXPECT_EQ(a.state->spectrogram_rows.size(), 300u);
    // One call per frame in this view: the first creates the texture, the next two refill it under
    // the same id and size.
    ASSERT_EQ(uploader.calls.size(), 3u);
    using Kind = RecordingUploader::Call::Kind;
    EXPECT_EQ(uploader.calls[0].kind, Kind::upload);
    EXPECT_EQ(uploader.calls[0].name, "spectrogram");
    EXPECT_TRUE(uploader.calls[0].options.linear);
    for (const auto& call : uploader.calls) {
        EXPECT_EQ(call.name, "spectrogram");
        EXPECT_EQ(call.id, uploader.calls[0].id);
        EXPECT_EQ(call.width, 128);
        EXPECT_EQ(call.height, 300);
    }
    EXPECT_EQ(uploader.calls[1].kind, Kind::replace);
    EXPECT_EQ(uploader.calls[2].kind, Kind::replace);
    // The image over the plot area; neither level grid nor peak line.
    const Rect p = plot_of(*display_of(rec));
    const auto meshes = testing::shapes_of_kind(rec, Shape::Kind::Mesh);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->mesh.texture, uploader.calls[0].id);
    // Vertices 0 and 2 are opposite corners, so these two checks pin the whole picture to the
    // plot.
    EXPECT_EQ(meshes[0]->mesh.vertices[0].pos, p.min);
    EXPECT_EQ(meshes[0]->mesh.vertices[2].pos, p.max);
    EXPECT_EQ(text_shape(rec, "-45"), nullptr);
    EXPECT_NE(text_shape(rec, "1k"), nullptr) << "the frequency labels stay";
    EXPECT_TRUE(paths_in(rec, peak_amber).empty());

    // Going, the state takes its texture along.
    a.state.reset();
    ASSERT_EQ(uploader.calls.size(), 4u);
    EXPECT_EQ(uploader.calls[3].kind, Kind::release);
    EXPECT_TRUE(uploader.live.empty());
}

TEST(Spectrogram, AnotherUploaderGetsATextureOfItsOwn) {
    Analyzer a;
    a.params.values["view"] = 2.0f;
    // On the heap so that it can be destroyed before the editor state that still remembers a
    // texture made by it.
    auto first = std::make_unique<RecordingUploader>();
    a.h.ui().set_texture_uploader(first.get());
    a.record();
    // The window closed, its renderer with it; the state outlives both.
    first.reset();
    RecordingUploader second;
    a.h.ui().set_texture_uploader(&second);
    a.record();
    a.record();
    ASSERT_EQ(second.calls.size(), 2u);
    // The id from the first uploader means nothing to the second, so its first call must create a
    // texture; the frame after that can replace it.
    EXPECT_EQ(second.calls[0].kind, RecordingUploader::Call::Kind::upload);
    EXPECT_EQ(second.calls[1].kind, RecordingUploader::Call::Kind::replace);
    a.state.reset();
    EXPECT_TRUE(second.live.empty());
}

TEST(AnalyzerDisplay, AFrameAsksForTheNextAfterThirtyThreeMilliseconds) {
    for (const float view : {0.0f, 1.0f, 2.0f}) {
        Analyzer a;
        a.params.values["view"] = view;
        a.record();
        // No repaint at once, but one due after 33 ms: the editor keeps moving at about 30 frames
        // a second instead of drawing without pause.
        EXPECT_FALSE(a.h.ui().repaint_wanted()) << view;
        EXPECT_EQ(a.h.ui().repaint_due(), std::chrono::milliseconds(33)) << view;
    }
}

TEST(AnalysisSwitches, AClickWritesOneOrZeroAsAFinishedStep) {
    struct Case {
        const char* processor;
        const char* param;
    };
    for (const Case c : {Case{"analyzer", "hold"}, Case{"tuner", "mute"}}) {
        SCOPED_TRACE(c.param);
        Analyzer a(c.processor);
        // The second frame, when the tuner's cards have shared out their row.
        a.record();
        // Drops the first frame's calls, so the rectangle found below comes from the settled
        // layout.
        a.params.calls.clear();
        a.record();
        std::optional<Rect> box;
        // The fake logs the widget call in frames without a change too, along with the widget's
        // rectangle. That gives a place to click without knowing the layout.
        for (const auto& call : a.params.calls) {
            if (call.op == "edit_widget" && call.param == c.param) {
                box = call.response.rect;
            }
        }
        ASSERT_TRUE(box);
        EXPECT_TRUE(a.params.changes().empty()) << "no write without a click";
        const float before = a.params.values[c.param];
        // From 0.5 up counts as on. Two clicks go to the other state and back, so both directions
        // are tested whatever the default is.
        for (const float expected : {before >= 0.5f ? 0.0f : 1.0f, before >= 0.5f ? 1.0f : 0.0f}) {
            a.params.calls.clear();
            a.h.click(box->center());
            a.run();
            const auto changes = a.params.changes();
            // Exactly two entries: the write, then the call that closes it as a step of its own.
            ASSERT_EQ(changes.size(), 2u);
            EXPECT_EQ(changes[0].op, "edit_widget");
            EXPECT_EQ(changes[0].param, c.param);
            EXPECT_EQ(changes[0].value, expected);
            EXPECT_EQ(changes[1].op, "edit_done");
        }
    }
}

} // namespace
} // namespace orvella::editors
