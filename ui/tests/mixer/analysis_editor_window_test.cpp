// The analyzer's and the tuner's editor windows, opened by the effect
// editing area of a real project beside a real main window on a private X
// server, a track playing a generated sine through the dummy back-end: a
// click on the insert's row opens its editor. The analyzer's curve peaks
// on screen at the 1 kHz grid line of a 1 kHz sine, and its spectrogram
// shows that column brighter than its neighbours; the tuner hearing 110 Hz
// reads "A2".

#include "mixer/strip_helpers.hpp"

#include "support/document_fixture.hpp"
#include "support/insert_rows_window.hpp"
#include "support/painted_text.hpp"
#include "support/test_window.hpp"

#include "orvella/media/wav_writer.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>

namespace orvella::ui {
namespace {

using editors::Vec2;

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint64_t k_insert = 50;
constexpr std::uint64_t k_length = 8 * k_rate;

std::filesystem::path write_sine(const std::filesystem::path& file, double hz) {
    std::vector<float> samples(k_length);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.3f * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / k_rate));
    EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create({ samples, samples }, k_rate)));
    return file;
}

// A track playing a sine of `Hz` into one insert of `Effect`.
template <int Hz>
Project sine_project(const char* effect, std::uint64_t& track, const std::filesystem::path& dir) {
    Project p = Project::create("Sine", k_rate);
    track = p.add_track("Tone");
    test::add_stereo_clip(p, track, write_sine(dir / "sine.wav", Hz), k_length);
    test::add_track_insert(p, Insert{ .id = k_insert, .effect = effect, .params = {} });
    p.loop_range = SampleRange{ 0, k_length };
    return p;
}

struct AnalyzerPlaying : test::InsertRowsClipWindow {
    AnalyzerPlaying()
        : InsertRowsClipWindow([](std::uint64_t& t, const std::filesystem::path& d) {
              return sine_project<1000>("analyzer", t, d);
          }, "Tone", true) {}
};

struct TunerPlaying : test::InsertRowsClipWindow {
    TunerPlaying()
        : InsertRowsClipWindow([](std::uint64_t& t, const std::filesystem::path& d) {
              return sine_project<110>("tuner", t, d);
          }, "Tone", true) {}
};

int brightness(std::array<std::uint8_t, 4> p) { return p[0] + p[1] + p[2]; }

// The display's well: its plot area, the display inset as the editor insets it.
std::optional<editors::Rect> plot_area(const editors::PaintRecording& rec) {
    const editors::Rgba well = editors::dark_palette().well;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Rect && s.rounding == 8.0f && s.fill == well && s.rect.width() >= 420.0f)
            return editors::Rect{ { s.rect.min.x + 36.0f, s.rect.min.y + 8.0f }, { s.rect.max.x - 8.0f, s.rect.max.y - 20.0f } };
    return std::nullopt;
}

bool open_editor(test::InsertRowsClipWindow& m, const char* row_text) {
    m.play();
    if (!m.stream)
        return false;
    m.frames_until(k_insert, [] { return false; }, 3);
    const std::optional<Vec2> row = m.frames.row(row_text);
    EXPECT_TRUE(row) << "the row in the strip's inserts";
    if (!row)
        return false;
    m.watch.click_main(*row);
    return m.frames_until(k_insert, [&] { return m.window_ui(k_insert) != nullptr && plot_area(m.watch.shown); }, 600);
}

TEST(AnalyzerEditorWindow, ASineOfOneKilohertzPeaksAtItsGridLineInTheCurveAndTheSpectrogram) {
    AnalyzerPlaying m;
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    ASSERT_TRUE(open_editor(m, "Kesto-Scope")) << "the analyzer in a window of its own";
    // Time for the bands to rise to the tone.
    m.frames_until(k_insert, [] { return false; }, 60);
    const std::optional<editors::Rect> plot = plot_area(m.watch.shown);
    ASSERT_TRUE(plot);
    const editors::Shape* khz = test::painted_text(m.watch.shown, "1k");
    ASSERT_NE(khz, nullptr) << "the 1 kHz label";
    const float line_x = khz->rect.center().x;
    const editors::Shape* spectrogram = test::painted_text(m.watch.shown, "Spectrogram");
    ASSERT_NE(spectrogram, nullptr) << "the view buttons";
    const Vec2 spectrogram_button = spectrogram->rect.center();

    // On screen, the curve's highest pixel stands in the column of the line.
    const editors::RgbaPicture* pic = m.watch.screenshot(k_insert);
    ASSERT_NE(pic, nullptr) << "the window sent no picture";
    // The curve's line (under the held peaks' amber line, on the same
    // points while the tone holds) is far brighter than the grey grid and
    // the faint fill under it.
    const auto top_of_column = [&](float x) {
        for (float y = plot->min.y; y < plot->max.y; y += 1.0f)
            if (brightness(test::picture_pixel(*pic, { x, y })) > 340)
                return y;
        return plot->max.y;
    };
    float peak_x = plot->min.x;
    float peak_y = plot->max.y;
    for (float x = plot->min.x + 1.0f; x < plot->max.x - 1.0f; x += 1.0f) {
        const float y = top_of_column(x);
        if (y < peak_y) {
            peak_y = y;
            peak_x = x;
        }
    }
    EXPECT_LT(peak_y, plot->center().y) << "a peak well above the floor";
    // Within a band's width of the line.
    EXPECT_NEAR(peak_x, line_x, plot->width() / 128.0f + 1.0f) << "the peak at the 1 kHz line";

    // Switched to the spectrogram, the newest rows are brightest at 1 kHz.
    test::click_in(*m.window_ui(k_insert), spectrogram_button,
                   [&](int count) { m.frames_until(k_insert, [] { return false; }, count); });
    m.frames_until(k_insert, [] { return false; }, 30);
    pic = m.watch.screenshot(k_insert);
    ASSERT_NE(pic, nullptr);
    const float y = plot->min.y + 4.0f;
    const int at_line = brightness(test::picture_pixel(*pic, { line_x, y }));
    const float band = plot->width() / 128.0f;
    for (const float d : { -6.0f * band, 6.0f * band }) {
        EXPECT_GT(at_line, brightness(test::picture_pixel(*pic, { line_x + d, y })) + 30)
            << "the 1 kHz column brighter than the one at " << d << " px";
    }
    EXPECT_EQ(m.stream->status().alloc_violations.load(), 0u);
}

TEST(TunerEditorWindow, AToneOfOneHundredTenHertzReadsA2) {
    TunerPlaying m;
    if (!m.server.running())
        GTEST_SKIP() << "no private X server: " << m.server.error();
    ASSERT_NE(m.session, nullptr);
    m.play();
    ASSERT_TRUE(m.stream);
    m.frames_until(k_insert, [] { return false; }, 3);
    const std::optional<Vec2> row = m.frames.row("Kesto-Tuner");
    ASSERT_TRUE(row) << "the tuner row in the strip's inserts";
    m.watch.click_main(*row);
    EXPECT_TRUE(m.frames_until(k_insert, [&] {
        return m.window_ui(k_insert) != nullptr && test::painted_text(m.watch.shown, "A2") != nullptr;
    }, 600)) << "the tuner's window names the note";
    EXPECT_EQ(m.stream->status().alloc_violations.load(), 0u);
}

} // namespace
} // namespace orvella::ui
