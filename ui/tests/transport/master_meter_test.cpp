// The master meter at the transport row's end, on a document with a real
// engine whose master cells the test raises as the audio thread would.

#include "transport/master_meter.hpp"

#include "orvella/ui/document/document.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors_testing/english_after.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/engine/engine.hpp>
#include <orvella/engine/engine_processor.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace orvella::ui {
namespace {

using editors::Rgba;
using editors::Shape;
using editors::testing::Harness;

constexpr Rgba k_red = Rgba::rgb(232, 72, 72);
constexpr Rgba k_amber = Rgba::rgb(240, 170, 60);
constexpr Rgba k_green = Rgba::rgb(80, 200, 120);

TEST(MasterMeterRules, TheLevelLawSquaresTheShareOfTheRange) {
    const std::pair<float, float> cases[] = {
        { -60.0f, 0.0f }, { -100.0f, 0.0f }, { -48.0f, 0.04f }, { -18.0f, 0.49f },
        { -6.0f, 0.81f }, { -3.0f, 0.9025f }, { 0.0f, 1.0f },   { 4.0f, 1.0f },
    };
    for (const auto& [db, fraction] : cases)
        EXPECT_NEAR(meter_fraction(db), fraction, 1e-5f) << db;
}

TEST(MasterMeterRules, TheGradientIsClippedAtTheLevelWithTheBlendOfItsPlace) {
    EXPECT_EQ(meter_gradient_colour(-60.0f), Rgba::rgb(40, 150, 90));
    EXPECT_EQ(meter_gradient_colour(-18.0f), Rgba::rgb(80, 200, 120));
    EXPECT_EQ(meter_gradient_colour(0.0f), Rgba::rgb(240, 80, 70));

    // -6 dB lies between the -9 and -3 dB stops (0.7225 and 0.9025 of the
    // width): the mesh ends there, in the colour blended by that place.
    const editors::Mesh mesh = meter_gradient_mesh(0.0f, 100.0f, 0.0f, 7.0f, 81.0f);
    ASSERT_EQ(mesh.vertices.size(), 8u); // edges at 0, -18, -9 dB and the level
    EXPECT_EQ(mesh.indices.size(), 18u);
    EXPECT_FLOAT_EQ(mesh.vertices[2].pos.x, 49.0f);
    EXPECT_FLOAT_EQ(mesh.vertices[4].pos.x, 72.25f);
    EXPECT_FLOAT_EQ(mesh.vertices.back().pos.x, 81.0f);
    const float t = (0.81f - 0.7225f) / (0.9025f - 0.7225f);
    EXPECT_EQ(mesh.vertices.back().color, editors::mix(Rgba::rgb(200, 210, 80), Rgba::rgb(240, 170, 60), t));

    EXPECT_TRUE(meter_gradient_mesh(0.0f, 100.0f, 0.0f, 7.0f, 0.0f).vertices.empty());
    EXPECT_EQ(meter_gradient_mesh(0.0f, 100.0f, 0.0f, 7.0f, 250.0f).vertices.back().pos.x, 100.0f);
}

TEST(MasterMeterRules, LoadColoursLoudnessTextAndTheHeldPeak) {
    const std::pair<float, Rgba> loads[] = {
        { 0.0f, k_green }, { 0.70f, k_green }, { 0.71f, k_amber }, { 0.9f, k_amber }, { 0.91f, k_red }, { 1.3f, k_red },
    };
    for (const auto& [load, colour] : loads)
        EXPECT_EQ(load_colour(load), colour) << load;

    EXPECT_EQ(loudness_text(-14.24), "-14.2");
    EXPECT_EQ(loudness_text(-8.5), "-8.5");
    EXPECT_EQ(loudness_text(-70.0), "--");
    EXPECT_EQ(loudness_text(-75.0), "--");
    EXPECT_EQ(loudness_text(-HUGE_VAL), "--");
    EXPECT_EQ(loudness_text(std::nullopt), "--");

    EXPECT_EQ(hold_load_peak(std::nullopt, 0.3f, 10.0).peak, 0.3f);
    const HeldPeak held{ 0.8f, 10.0 };
    EXPECT_EQ(hold_load_peak(held, 0.5f, 11.9).peak, 0.8f);
    EXPECT_EQ(hold_load_peak(held, 0.8f, 11.0).time, 11.0); // as high: taken anew
    EXPECT_EQ(hold_load_peak(held, 0.5f, 12.1).peak, 0.5f); // older than 2 s
}

// The level well alone sits at the left of the harness's window.
constexpr float k_x0 = 20.0f;
constexpr float k_x1 = 264.0f - 92.0f;

struct MeterFixture {
    Harness h{ { 420, 60 } };
    Document document = Document::untitled(AppFolders{});
    std::unique_ptr<engine::EngineProcessor> processor{};
    engine::Engine* engine = nullptr;
    bool request = false;

    MeterFixture() {
        // The engine makes its master cells with its first processor.
        processor = document.build_processor(48000, 128);
        document.poll();
        engine = document.engine->handle();
    }
    void peak(float db) {
        const float linear = std::pow(10.0f, db / 20.0f);
        engine->master.cells.levels[0]->store(linear);
        engine->master.cells.levels[2]->store(linear);
    }
    /** Lets `seconds` pass for the meter before the next frame. */
    void elapse(double seconds) {
        document.meter_updated_at -= std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds));
    }
    editors::PaintRecording draw(const std::optional<StreamLoad>& stream = std::nullopt) {
        return h.record([&](editors::Ui& ui) { master_meter(ui, 1.0f, document, stream, request); });
    }
};

std::vector<const Shape*> of_kind(const editors::PaintRecording& shapes, Shape::Kind kind) {
    std::vector<const Shape*> found;
    for (const Shape& shape : shapes)
        if (shape.kind == kind)
            found.push_back(&shape);
    return found;
}

using editors::testing::text_shape;

/** The clip light: the 8 × 13 rectangle right of the bars. */
const Shape* clip_light(const editors::PaintRecording& shapes) {
    for (const Shape& shape : shapes)
        if (shape.kind == Shape::Kind::Rect && std::abs(shape.rect.width() - 8.0f) < 0.01f &&
            std::abs(shape.rect.height() - 13.0f) < 0.01f)
            return &shape;
    return nullptr;
}

TEST(MasterMeter, APeakJumpsTheBarsThenTheyFallAndTheHoldStays) {
    MeterFixture f;
    f.draw();
    f.peak(-6.0f);
    f.elapse(0.01);
    auto shapes = f.draw();
    auto bars = of_kind(shapes, Shape::Kind::Mesh);
    ASSERT_EQ(bars.size(), 2u);
    for (const Shape* bar : bars)
        EXPECT_NEAR(bar->mesh.vertices.back().pos.x, k_x0 + 0.81f * (k_x1 - k_x0), 0.05f);
    auto holds = of_kind(shapes, Shape::Kind::Line);
    ASSERT_EQ(holds.size(), 2u);
    EXPECT_NEAR(holds[0]->points[0].x, k_x0 + 0.81f * (k_x1 - k_x0), 0.05f);
    EXPECT_FLOAT_EQ(holds[0]->stroke.width, 1.5f);

    // A second later the bars have fallen 24 dB; the hold is still at -6.
    f.elapse(1.0);
    shapes = f.draw();
    bars = of_kind(shapes, Shape::Kind::Mesh);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_NEAR(bars[0]->mesh.vertices.back().pos.x, k_x0 + meter_fraction(-30.0f) * (k_x1 - k_x0), 0.3f);
    holds = of_kind(shapes, Shape::Kind::Line);
    ASSERT_EQ(holds.size(), 2u);
    EXPECT_NEAR(holds[0]->points[0].x, k_x0 + 0.81f * (k_x1 - k_x0), 0.05f);

    // 2.25 s after the peak the bars are empty; the hold went past 1.5 s
    // and took the level, the floor: no line.
    f.elapse(1.25);
    shapes = f.draw();
    EXPECT_TRUE(of_kind(shapes, Shape::Kind::Mesh).empty());
    EXPECT_TRUE(of_kind(shapes, Shape::Kind::Line).empty());
    EXPECT_FLOAT_EQ(f.document.master_meter.level_db[0], -60.0f);
}

TEST(MasterMeter, TheClipLightLatchesAboveMinusFiveHundredthsUntilClicked) {
    MeterFixture f;
    f.peak(-0.05f);
    f.elapse(0.01);
    auto shapes = f.draw();
    ASSERT_NE(clip_light(shapes), nullptr);
    EXPECT_EQ(clip_light(shapes)->fill, Rgba::black_alpha(90));

    f.peak(-0.04f);
    f.elapse(0.01);
    shapes = f.draw();
    EXPECT_EQ(clip_light(shapes)->fill, k_red);
    f.elapse(0.01);
    EXPECT_EQ(clip_light(f.draw())->fill, k_red);

    f.h.click({ 100.0f, 20.0f });
    f.h.frames_until_idle([&](editors::Ui& ui) { master_meter(ui, 1.0f, f.document, std::nullopt, f.request); });
    EXPECT_FALSE(f.document.master_meter.clip);
    EXPECT_EQ(clip_light(f.draw())->fill, Rgba::black_alpha(90));
    EXPECT_FALSE(f.request);
}

TEST(MasterMeter, ShortTermLoudnessReadsRedAboveMinusNine) {
    MeterFixture f;
    auto shown = [&](double lufs) {
        // Thirty blocks of the mean square that reads `lufs`.
        f.engine->loudness.history.assign(30, std::pow(10.0, (lufs + 0.691) / 10.0));
        return f.draw();
    };
    auto shapes = shown(-8.5);
    ASSERT_NE(text_shape(shapes, "-8.5"), nullptr);
    EXPECT_EQ(text_shape(shapes, "-8.5")->fill, k_red);
    shapes = shown(-9.0);
    ASSERT_NE(text_shape(shapes, "-9.0"), nullptr);
    EXPECT_NE(text_shape(shapes, "-9.0")->fill, k_red); // the text colour
    EXPECT_NE(text_shape(shown(-75.0), "--"), nullptr);
    f.engine->loudness.history.clear();
    EXPECT_NE(text_shape(f.draw(), "--"), nullptr);
}

TEST(MasterMeter, TheChannelLettersReadInTheInterfaceLanguage) {
    editors::testing::EnglishAfter restore;
    struct Case {
        editors::InterfaceLanguage language;
        const char* left;
        const char* right;
        const char* caption;
    };
    const Case cases[] = {
        { editors::InterfaceLanguage::English, "L", "R", "LUFS short-term" },
        { editors::InterfaceLanguage::French, "G", "D", "LUFS court terme" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        editors::set_language(c.language);
        MeterFixture f;
        const auto shapes = f.draw();
        const Shape* left = text_shape(shapes, c.left);
        const Shape* right = text_shape(shapes, c.right);
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
        EXPECT_LT(left->rect.center().y, right->rect.center().y) << "the left channel's bar is the upper one";
        EXPECT_NE(text_shape(shapes, c.caption), nullptr);
    }
}

TEST(MasterMeter, TheLoadWellShowsOnlyWithAStreamAndAsksForTheAudioSettings) {
    MeterFixture f;
    EXPECT_EQ(text_shape(f.draw(), "DSP"), nullptr);
    EXPECT_FLOAT_EQ(master_meter_width(1.0f, false), 4.0f + 264.0f);
    EXPECT_FLOAT_EQ(master_meter_width(1.4f, true), 5.59375f + 264.0f * 1.4f + 5.59375f + 118.0f * 1.4f);

    const StreamLoad heavy{ 0, 1.3f, 1.3f };
    auto shapes = f.draw(heavy);
    ASSERT_NE(text_shape(shapes, "DSP"), nullptr);
    ASSERT_NE(text_shape(shapes, "130 %"), nullptr);
    // Red, lightened only as far as its glyphs at 13 px need to read on the well.
    const Rgba load = text_shape(shapes, "130 %")->fill;
    EXPECT_GT(load.r, 2 * load.g);
    EXPECT_GE(load.g, k_red.g);
    const Rgba well = editors::dark_palette().well;
    EXPECT_GE(editors::contrast_ratio(editors::mix(well, load, editors::glyph_coverage(13.0f)), well),
              editors::k_text_contrast);
    EXPECT_NE(text_shape(shapes, "No dropout"), nullptr);
    // The load well comes first, 118 wide: its bar runs from 10 to 108 and
    // the fill covers all of it.
    const auto fill = std::find_if(shapes.begin(), shapes.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.fill == k_red && std::abs(s.rect.height() - 5.0f) < 0.01f;
    });
    ASSERT_NE(fill, shapes.end());
    EXPECT_FLOAT_EQ(fill->rect.min.x, 10.0f);
    EXPECT_FLOAT_EQ(fill->rect.max.x, 108.0f);

    // The holes of what played, not the stream's own total; one in the
    // singular.
    shapes = f.draw(StreamLoad{ 9, 0.71f, 0.2f, 3 });
    EXPECT_EQ(text_shape(shapes, "71 %")->fill, k_amber);
    EXPECT_NE(text_shape(shapes, "3 dropouts"), nullptr);
    EXPECT_NE(text_shape(f.draw(StreamLoad{ 9, 0.71f, 0.2f, 1 }), "1 dropout"), nullptr);
    // The held peak stays at 1.3 while lower peaks come within 2 s.
    const auto lines = of_kind(shapes, Shape::Kind::Line);
    ASSERT_FALSE(lines.empty());
    EXPECT_FLOAT_EQ(lines.front()->points[0].x, 108.0f);

    EXPECT_FALSE(f.request);
    f.h.click({ 60.0f, 20.0f });
    f.h.frames_until_idle([&](editors::Ui& ui) { master_meter(ui, 1.0f, f.document, heavy, f.request); });
    EXPECT_TRUE(f.request);
}

} // namespace
} // namespace orvella::ui
