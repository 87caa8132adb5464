// The three pictures for assistants, checked pixel by pixel where their
// layout says something lands: scales, cells, marks, legends, labels and
// the time axis they share. Labels are compared with the same texts drawn
// on their own at the expected places, so the checks follow the face.
#include "orvella/ui/plots/plots.hpp"

#include "orvella/editors/window/window_icon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace orvella::ui {
namespace {

using Rgb = std::array<int, 3>;
// The channels of 0x141920, which is also the lowest colour of the spectrogram's scale. A cell at
// or under -72 dB therefore looks the same as unpainted canvas.
constexpr Rgb k_bg{ 20, 25, 32 };

Rgb rgb(const PlotCanvas& canvas, int x, int y) {
    const auto p = canvas.pixel(x, y);
    return { p[0], p[1], p[2] };
}

// The top channel is shifted but not masked, so the value must be 0xRRGGBB with nothing above it:
// 0xDEECFF gives 222, 236, 255.
Rgb rgb(std::uint32_t colour) {
    return { static_cast<int>(colour >> 16), static_cast<int>((colour >> 8) & 0xff),
             static_cast<int>(colour & 0xff) };
}

// One text with the arguments draw_text takes. Labels left of the plot use anchor 1 at x 68; time
// labels use 0.5 with x on their tick.
struct Label {
    std::string text;
    float x, y, size, anchor;
};

/** The first pixel of the box (x0..x1, y0..y1, inclusive) where the two
    canvases differ, or none. */
std::optional<std::pair<int, int>> first_difference(const PlotCanvas& a, const PlotCanvas& b, int x0, int y0, int x1,
                                                    int y1) {
    // Rows are the outer loop, so the result is the leftmost differing pixel of the topmost
    // differing row, as x then y.
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (rgb(a, x, y) != rgb(b, x, y))
                return std::make_pair(x, y);
    return std::nullopt;
}

/** A fresh canvas with only these labels, in the colour of plain text. */
PlotCanvas labels_alone(const std::vector<Label>& labels) {
    // A new canvas already has the pictures' background, so a box that holds nothing but labels
    // can be compared with the drawn picture pixel by pixel.
    PlotCanvas canvas;
    for (const auto& l : labels)
        canvas.draw_text(plot::other_text, l.text, l.x, l.y, l.size, l.anchor);
    return canvas;
}

// ASSERT_TRUE returns from this helper only: a failed decode skips the pixel checks below while
// the calling test goes on.
void expect_decodes_to_picture(const std::vector<std::uint8_t>& png) {
    const auto decoded = editors::decode_png(png);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->width, 1200);
    EXPECT_EQ(decoded->height, 640);
    for (const auto& [x, y] : { std::pair{ 0, 0 }, std::pair{ 1199, 639 }, std::pair{ 1199, 0 }, std::pair{ 0, 639 } }) {
        // Four bytes per pixel, row after row: the corner (1199, 639) starts at (639 * 1200 +
        // 1199) * 4 = 3071996.
        const std::uint8_t* p = decoded->pixels.data() + (static_cast<std::size_t>(y) * 1200 + x) * 4;
        EXPECT_EQ((Rgb{ p[0], p[1], p[2] }), k_bg) << x << ", " << y;
        EXPECT_EQ(p[3], 255);
    }
}

TEST(SpectrogramPicture, ColourScaleFollowsItsStops) {
    struct Case {
        float t;
        std::uint32_t colour;
    };
    // Values outside 0 to 1 take the end colours; between stops each channel is blended and
    // rounded. 0.5 is 0.6 of the way from 0.35 to 0.6, so red goes from 27 towards 47 and gives 39
    // (0x27), and green from 58 towards 109 gives 88.6, hence 89 (0x59).
    const Case cases[] = {
        { -1.0f, 0x141920 },  { 0.0f, 0x141920 }, { 0.35f, 0x1B3A63 }, { 0.5f, 0x275993 },
        { 0.6f, 0x2F6DB3 },   { 0.82f, 0x6FA8EE }, { 0.91f, 0xA7CAF7 }, { 1.0f, 0xDEECFF },
        { 2.0f, 0xDEECFF },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(spectrogram_colour(c.t), c.colour);
    }
}

TEST(SpectrogramPicture, CellsTakeTheColourOfTheirLevel) {
    // Row 0 is the lowest band: at the bottom of the plot.
    SpectrogramGrid grid{ { -72.0f, 0.0f, -80.0f, -36.0f }, 2, 2, 30.0f, 16000.0f };
    PlotCanvas canvas;
    // Levels are stored row after row, so the second value is the lowest band's right column. Two
    // columns over 1092 pixels meet at x 624 and two rows over 484 pixels meet at y 330, which
    // puts the first four samples well inside their cells.
    draw_spectrogram(canvas, "Lead", grid, "0.0 s to 4.0 s", 0.0, 4.0);
    EXPECT_EQ(rgb(canvas, 300, 450), k_bg);                 // -72 dB
    EXPECT_EQ(rgb(canvas, 900, 450), (Rgb{ 222, 236, 255 })); // 0 dB
    EXPECT_EQ(rgb(canvas, 300, 200), k_bg);                 // under -72 dB
    // (-36 + 72) / 72 = 0.5 on the colour scale, the blended 0x275993 of the test above.
    EXPECT_EQ(rgb(canvas, 900, 200), (Rgb{ 39, 89, 147 }));  // -36 dB
    // Cells are widened by 0.6 pixel so neighbours leave no seam: the lower
    // row reaches the plot's bottom edge, the right column its right edge.
    EXPECT_EQ(rgb(canvas, 900, 572), (Rgb{ 222, 236, 255 }));
    // The right column ends at 1170.6, so pixel 1170 is painted and 1171 is not. Cells are not
    // widened to the left: 77 stays background.
    EXPECT_EQ(rgb(canvas, 1170, 450), (Rgb{ 222, 236, 255 }));
    EXPECT_EQ(rgb(canvas, 1171, 450), k_bg);
    EXPECT_EQ(rgb(canvas, 77, 450), k_bg);
    expect_decodes_to_picture(plot_spectrogram("Lead", grid, "0.0 s to 4.0 s", 0.0, 4.0));
}

TEST(SpectrogramPicture, AnEmptyGridDrawsTheFrameOnly) {
    // One count is zero while the other keeps a normal size, so a grid with no cells has to be
    // recognised from either of them.
    for (const auto& [columns, rows] : { std::pair<std::size_t, std::size_t>{ 0, 160 }, { 360, 0 } }) {
        SCOPED_TRACE(testing::Message() << columns << " x " << rows);
        SpectrogramGrid grid{ {}, columns, rows, 30.0f, 16000.0f };
        PlotCanvas canvas;
        draw_spectrogram(canvas, "Lead", grid, "0.0 s to 4.0 s", 0.0, 4.0);
        // ASSERT stops at the first wrong pixel; with EXPECT a filled plot could report over ten
        // thousand failures.
        for (int y = 89; y < 572; y += 7)
            for (int x = 79; x < 1170; x += 7)
                ASSERT_EQ(rgb(canvas, x, y), k_bg) << x << ", " << y;
        // Colour bar: its first and last steps, two pixels each.
        EXPECT_EQ(rgb(canvas, 931, 60), k_bg);
        EXPECT_EQ(rgb(canvas, 1169, 60), (Rgb{ 222, 236, 255 }));
        // Rows 53 and 66 lie just outside the bar. They are sampled at its right end, where the
        // colour stands out from the background.
        EXPECT_EQ(rgb(canvas, 1169, 53), k_bg);
        EXPECT_EQ(rgb(canvas, 1169, 65), (Rgb{ 222, 236, 255 }));
        EXPECT_EQ(rgb(canvas, 1169, 66), k_bg);
        // The frequency ticks are there.
        EXPECT_EQ(rgb(canvas, 74, 302), rgb(plot::ticks)); // 1k at y 301.7
    }
}

TEST(SpectrogramPicture, FrequencyLabelsCoverTheGridsRangeOnly) {
    // The grid has no cells: the labels depend on its 30 Hz to 16 kHz range alone.
    SpectrogramGrid grid{ {}, 0, 0, 30.0f, 16000.0f };
    PlotCanvas canvas;
    draw_spectrogram(canvas, "Lead", grid, "", 0.0, 4.0);
    std::vector<Label> expected;
    std::vector<int> tick_rows;
    const std::pair<float, const char*> labels[] = { { 50.0f, "50" },    { 100.0f, "100" }, { 200.0f, "200" },
                                                     { 500.0f, "500" },  { 1000.0f, "1k" }, { 2000.0f, "2k" },
                                                     { 5000.0f, "5k" }, { 10000.0f, "10k" } };
    for (const auto& [hz, text] : labels) {
        // The axis is logarithmic over 484 pixels from the bottom edge at 572. 100 Hz is 1.737 of
        // the 9.059 octaves up, 92.8 pixels, so its tick is at y 479.2 and its text is drawn 5
        // lower.
        const auto y = static_cast<float>(572.0 - 484.0 * std::log2(hz / 30.0) / std::log2(16000.0 / 30.0));
        expected.push_back({ text, 68.0f, y + 5.0f, 14.0f, 1.0f });
        tick_rows.push_back(static_cast<int>(std::lround(y)));
    }
    const PlotCanvas reference = labels_alone(expected);
    // The box stops at x 70, before the tick marks that start by 72, so it holds label text only.
    EXPECT_EQ(first_difference(canvas, reference, 0, 84, 70, 575), std::nullopt);
    for (const int row : tick_rows) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rgb(canvas, 72, row), rgb(plot::ticks));
        EXPECT_EQ(rgb(canvas, 77, row), rgb(plot::ticks));
        EXPECT_EQ(rgb(canvas, 78, row), k_bg);
    }
    // 20 Hz and 20 kHz would sit below and above the plot: nothing there.
    EXPECT_EQ(rgb(canvas, 74, 603), k_bg);
    EXPECT_EQ(rgb(canvas, 74, 55), k_bg);
}

// Sets the level and the curve and leaves the rest of the report at its defaults. The curve is
// taken by value and moved in, so callers can pass a braced list of frequency and level pairs.
dsp::AudioReport curve_report(float rms_dbfs, std::vector<std::pair<float, float>> curve) {
    dsp::AudioReport report;
    report.rms_dbfs = rms_dbfs;
    report.spectrum_curve = std::move(curve);
    return report;
}

TEST(SpectrumPicture, ScaleStartsAtTheSixDecibelStepAboveTheLoudestPoint) {
    // Highest level -7.5 dB: top -6, bottom -66. The curve holds the levels
    // themselves; the RMS does not move it.
    const std::vector<SpectrumEntry> entries{ { "Mix",
                                                curve_report(-10.0f, { { 1000.0f, -7.5f },
                                                                       { 2000.0f, -7.5f },
                                                                       { 5000.0f, -60.0f },
                                                                       { 10000.0f, -60.0f },
                                                                       { 12000.0f, std::nanf("") } }) } };
    PlotCanvas canvas;
    // The top is -7.5 rounded up to a multiple of 6, and 484 pixels for 60 dB make 8.07 per dB:
    // 1.5 dB under the top is 12.1 pixels below y 88. The NaN point must not count as a level, or
    // these positions would move.
    draw_spectrum(canvas, entries, "0.0 s to 1.0 s");
    // Column 750 falls between 1 and 2 kHz and column 1000 between 5 and 10 kHz, where the curve
    // is flat, so a row can be checked without allowing for a slope.
    const Rgb blue{ 57, 135, 229 };
    // -7.5 dB is at y 100.1 (the line's rows 99 to 101), -60 dB at y 523.6.
    EXPECT_EQ(rgb(canvas, 750, 100), blue);
    EXPECT_EQ(rgb(canvas, 750, 98), k_bg);
    EXPECT_EQ(rgb(canvas, 750, 102), k_bg);
    EXPECT_EQ(rgb(canvas, 1000, 523), blue);
    EXPECT_EQ(rgb(canvas, 1000, 521), k_bg);
    // The grid labels read relative to the top, whatever the levels.
    std::vector<Label> expected;
    // Six labels 12 dB apart are 484 / 5 = 96.8 pixels apart, from -60 at the bottom edge to 0 at
    // the top.
    for (int k = 0; k <= 5; ++k)
        expected.push_back({ std::to_string(-60 + 12 * k), 68.0f, static_cast<float>(572.0 - 96.8 * k) + 5.0f, 14.0f,
                             1.0f });
    EXPECT_EQ(first_difference(canvas, labels_alone(expected), 0, 84, 70, 580), std::nullopt);
    // These are the label heights rounded to rows, such as 281.6 to 282. Column 100 is far left of
    // the curve's first point at 1 kHz, so only a grid line can colour it.
    for (const int row : { 88, 185, 282, 378, 475, 572 })
        EXPECT_NE(rgb(canvas, 100, row), k_bg) << row;
    EXPECT_EQ(rgb(canvas, 100, 476), k_bg);
    expect_decodes_to_picture(plot_spectrum(entries, "0.0 s to 1.0 s"));
}

TEST(SpectrumPicture, BandMarksSitAtTheLowerEdges) {
    PlotCanvas canvas;
    draw_spectrum(canvas, {}, "");
    // The columns follow 78 + 364 * log10(f / 20), with 364 pixels to a decade: 250 Hz gives 477.3
    // and 2 kHz gives 806. The marks are drawn even though there are no entries.
    for (const int x : { 78, 252, 477, 587, 806, 916, 980 }) {
        SCOPED_TRACE(x);
        EXPECT_EQ(rgb(canvas, x, 88), rgb(plot::ticks));
        EXPECT_EQ(rgb(canvas, x, 113), rgb(plot::ticks));
        // Below and beside a mark only its own colour is ruled out; another colour may be there.
        EXPECT_NE(rgb(canvas, x, 114), rgb(plot::ticks));
        EXPECT_NE(rgb(canvas, x + 1, 100), rgb(plot::ticks));
    }
    // Frequency grid lines run the plot's height: 1 kHz, 10 kHz.
    EXPECT_EQ(rgb(canvas, 696, 300), rgb(plot::grid));
    EXPECT_EQ(rgb(canvas, 1060, 300), rgb(plot::grid));
    EXPECT_EQ(rgb(canvas, 697, 300), k_bg);
}

TEST(SpectrumPicture, LegendReadsLeftToRightAndEndsAtTheRightEdge) {
    const auto report = curve_report(-20.0f, { { 100.0f, 0.0f }, { 200.0f, -3.0f } });
    const std::vector<SpectrumEntry> three{ { "Kick", report }, { "Bass guitar", report }, { "Vox", report } };
    PlotCanvas canvas;
    draw_spectrum(canvas, three, "0.0 s to 1.0 s");
    float x = 1170.0f;
    // The walk goes from the last entry back to the first, because the legend's fixed point is its
    // right edge. Testing before the decrement lets the unsigned index reach 0 without wrapping.
    for (std::size_t i = 3; i-- > 0;) {
        SCOPED_TRACE(three[i].name);
        x -= canvas.text_width(three[i].name, 15.0f);
        // x is now the left edge of the name. Its square starts 18 pixels before that and is 11
        // wide, and the previous name ends another 18 pixels further left, hence the 36 below.
        const int square = static_cast<int>(std::lround(x - 18.0f));
        EXPECT_EQ(rgb(canvas, square, 56), rgb(plot::series[i]));
        EXPECT_EQ(rgb(canvas, square + 10, 66), rgb(plot::series[i]));
        EXPECT_EQ(rgb(canvas, square + 11, 61), k_bg);
        EXPECT_EQ(rgb(canvas, square, 67), k_bg);
        x -= 36.0f;
    }
    // The last name's ink stops just short of 1170.
    int last = -1;
    // Columns are the outer loop, so last ends as the rightmost inked column. It stays -1 when
    // nothing is drawn, which fails the check that follows.
    for (int px = 1100; px < 1200; ++px)
        for (int y = 50; y <= 70; ++y)
            if (rgb(canvas, px, y) != k_bg)
                last = px;
    EXPECT_GE(last, 1167);
    EXPECT_LE(last, 1169);

    // One entry: no legend at all.
    const std::vector<SpectrumEntry> one{ { "Vox", report } };
    PlotCanvas single;
    draw_spectrum(single, one, "0.0 s to 1.0 s");
    for (int px = 600; px < 1200; ++px)
        for (int y = 50; y <= 70; ++y)
            ASSERT_EQ(rgb(single, px, y), k_bg) << px << ", " << y;
}

TEST(WaveformPicture, ColumnsReachingFullScaleAreOrange) {
    // One end of a column reaching 0.999 in size is enough, and the limit itself counts: 0.999 and
    // -0.999 turn orange, -0.998 does not. Three columns of 364 pixels put the samples at 260, 620
    // and 990 near their middles.
    const std::vector<std::pair<float, float>> columns{ { -0.2f, 0.999f }, { -0.998f, 0.5f }, { -0.999f, 0.1f } };
    PlotCanvas canvas;
    draw_waveform_loudness(canvas, "Bass", columns, {}, false, "", 0.0, 3.0);
    const Rgb orange{ 217, 89, 38 };
    const Rgb blue{ 57, 135, 229 };
    EXPECT_EQ(rgb(canvas, 260, 120), orange);
    EXPECT_EQ(rgb(canvas, 620, 300), blue);
    EXPECT_EQ(rgb(canvas, 990, 300), orange);
    // Column tops and bottoms follow the amplitude: 0.5 is at y 150.
    EXPECT_EQ(rgb(canvas, 620, 149), k_bg);
    EXPECT_EQ(rgb(canvas, 620, 150), blue);
}

TEST(WaveformPicture, LoudnessScaleAndCurve) {
    struct Case {
        const char* what;
        std::vector<float> loudness;
        bool master;
        int bottom; ///< LUFS at the panel's foot
        bool curve;
    };
    // Readings of -70 and below count as silence and draw no curve. The scale spans 30 LUFS from
    // the given foot, so a silent master shows -36 to -6, which keeps its line at -14 in view.
    const Case cases[] = {
        { "a silent track", { -70.0f, -80.0f, -120.0f }, false, -84, false },
        { "a silent master", { -70.0f, -80.0f, -120.0f }, true, -36, false },
        { "a loud track", { -80.0f, -20.0f, -20.0f, -80.0f }, false, -42, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlotCanvas canvas;
        draw_waveform_loudness(canvas, "Bass", {}, c.loudness, c.master, "", 0.0, 3.0);
        std::vector<Label> expected{ { "LUFS", 68.0f, 364.2f, 13.0f, 1.0f } };
        for (int k = 0; k <= 5; ++k)
            expected.push_back({ std::to_string(c.bottom + 6 * k), 68.0f,
                                 static_cast<float>(572.0 - 199.8 * k / 5.0) + 5.0f, 13.0f, 1.0f });
        EXPECT_EQ(first_difference(canvas, labels_alone(expected), 0, 345, 70, 582), std::nullopt);

        bool green = false;
        // The whole inside of the panel is searched, so a curve at any height is found, or its
        // absence proved.
        for (int y = 373; y < 572; ++y)
            for (int x = 79; x < 1170; ++x)
                green = green || rgb(canvas, x, y) == rgb(plot::series[2]);
        EXPECT_EQ(green, c.curve);
        // The streaming line at -14 LUFS, for the master only.
        const int streaming = static_cast<int>(std::lround(572.0 - 199.8 * (-14.0 - c.bottom) / 30.0));
        EXPECT_EQ(rgb(canvas, 600, streaming) == rgb(plot::other_text), c.master) << streaming;
    }
    // The curve's points sit in the middle of their share of the width.
    PlotCanvas canvas;
    // Four points share 1092 pixels, 273 each, so the two at -20 sit at x 487.5 and 760.5. The
    // level stretch lies between them; 480 and 768 are just outside it.
    draw_waveform_loudness(canvas, "Bass", {}, std::vector<float>{ -80.0f, -20.0f, -20.0f, -80.0f }, false, "", 0.0,
                           3.0);
    EXPECT_EQ(rgb(canvas, 600, 425), rgb(plot::series[2]));
    EXPECT_EQ(rgb(canvas, 480, 425), k_bg);
    EXPECT_EQ(rgb(canvas, 768, 425), k_bg);
}

TEST(TimeAxis, TicksAndLabelsFollowTheDuration) {
    struct Case {
        double start, duration;
        std::vector<std::pair<double, std::string>> ticks;
    };
    // Ticks fall on multiples of the step, not at offsets from the start: 62.5 s begins with 65.
    // From a minute on labels read minutes:seconds, with no hours. A zero duration keeps a tick
    // only if the start is itself a multiple.
    const Case cases[] = {
        { 0.0, 30.0, { { 0, "0s" }, { 5, "5s" }, { 10, "10s" }, { 15, "15s" }, { 20, "20s" }, { 25, "25s" }, { 30, "30s" } } },
        { 0.0, 600.0, { { 0, "0s" }, { 60, "1:00" }, { 120, "2:00" }, { 180, "3:00" }, { 240, "4:00" }, { 300, "5:00" },
                        { 360, "6:00" }, { 420, "7:00" }, { 480, "8:00" }, { 540, "9:00" }, { 600, "10:00" } } },
        { 62.5, 30.0, { { 65, "1:05" }, { 70, "1:10" }, { 75, "1:15" }, { 80, "1:20" }, { 85, "1:25" }, { 90, "1:30" } } },
        { 0.0, 0.0, { { 0, "0s" } } },
        { 5.5, 0.0, {} },
        { 0.0, 3600.0, { { 0, "0s" },       { 300, "5:00" },   { 600, "10:00" },  { 900, "15:00" },  { 1200, "20:00" },
                         { 1500, "25:00" }, { 1800, "30:00" }, { 2100, "35:00" }, { 2400, "40:00" }, { 2700, "45:00" },
                         { 3000, "50:00" }, { 3300, "55:00" }, { 3600, "60:00" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.duration);
        PlotCanvas canvas;
        plot_time_axis(canvas, c.start, c.duration);
        PlotCanvas reference;
        for (const auto& [t, text] : c.ticks) {
            // The divisor has a floor, so a zero duration does not divide by zero. For 65 s in the
            // window from 62.5 s lasting 30 s, x is 78 + 1092 * 2.5 / 30 = 169.
            const auto x = static_cast<float>(78.0 + 1092.0 * (t - c.start) / std::max(c.duration, 1e-9));
            reference.draw_text(plot::other_text, text, x, 594.0f, 14.0f, 0.5f);
            reference.fill_rect(plot::ticks, x, 572.0f, 1.0f, 6.0f);
        }
        // The whole canvas is compared, so an extra tick or label anywhere fails as well as a
        // missing one.
        EXPECT_EQ(first_difference(canvas, reference, 0, 0, 1199, 639), std::nullopt);
    }
}

} // namespace
} // namespace orvella::ui
