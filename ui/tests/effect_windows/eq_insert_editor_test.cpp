// The Kesto-EQ's editor over the parameter host of an EQ insert on a track
// of a real document, in the headless harness: a band's drag is one undo
// step that undo reverts, and what the drag wrote changes what the real
// processor renders by the dragged gain; the processor's own meters of pink
// noise draw the output spectrum behind the curve.

#include "support/insert_editor_rig.hpp"

#include "orvella/dsp/built_in_effect.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/theme/palette.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui {
namespace {

struct EqRig : test::InsertEditorRig {
    EqRig()
        : InsertEditorRig("eq", { { "b1_used", 1.0f }, { "b1_type", 0.0f }, { "b1_freq", 1000.0f },
                                  { "b1_gain", 0.0f }, { "b1_q", 1.0f } }) {}
    editors::Rect canvas() {
        run();
        const editors::PaintRecording rec = record();
        for (const editors::Shape& s : rec)
            if (s.kind == editors::Shape::Kind::Rect && s.rounding == 8.0f && s.rect.height() == 340.0f)
                return s.rect;
        ADD_FAILURE() << "no canvas";
        return {};
    }
    std::vector<std::pair<std::string_view, float>> settings() const {
        std::vector<std::pair<std::string_view, float>> out;
        for (const auto& [id, v] : doc->project().insert(track, insert_id)->params)
            out.emplace_back(id, v);
        return out;
    }
};

// The level in dB of a 1 kHz sine rendered through a fresh EQ with
// `settings`, after the filter has settled.
double rendered_db(const std::vector<std::pair<std::string_view, float>>& settings) {
    auto eq = dsp::built_in_effect("eq", settings);
    eq->prepare(48000, 512);
    std::vector<float> left(512), right(512);
    double sum = 0.0;
    std::size_t n = 0;
    for (std::size_t block = 0, t = 0; block < 40; ++block) {
        for (std::size_t i = 0; i < left.size(); ++i, ++t)
            left[i] = right[i] =
                0.25f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(t) / 48000.0));
        eq->process(left, right);
        if (block >= 20)
            for (const float s : left) {
                sum += static_cast<double>(s) * s;
                ++n;
            }
    }
    return 10.0 * std::log10(sum / static_cast<double>(n));
}

TEST(EqInsertEditor, ABandDragIsOneStepAndChangesTheRender) {
    EqRig c;
    const editors::Rect canvas = c.canvas();
    const double before_db = rendered_db(c.settings());
    // 1 kHz on the ±12 dB range: 39 px up is +3 dB.
    const float x = canvas.min.x + canvas.width() * std::log10(1000.0f / 20.0f) / 3.0f;
    const float cy = canvas.center().y;
    const std::size_t steps = c.doc->history.undo_stack.size();
    c.harness.drag({ x, cy }, { x, cy - 39.0f }, 6);
    c.run();
    EXPECT_NEAR(c.param("b1_gain"), 3.0f, 0.01f);
    EXPECT_NEAR(c.param("b1_freq"), 1000.0f, 5.0f);
    ASSERT_EQ(c.doc->history.undo_stack.size(), steps + 1);
    EXPECT_FALSE(c.doc->history.merge_open);

    const double after_db = rendered_db(c.settings());
    EXPECT_NEAR(after_db - before_db, c.param("b1_gain"), 0.2);

    c.doc->history.undo();
    EXPECT_EQ(c.param("b1_gain"), 0.0f);
}

TEST(EqInsertEditor, PinkNoiseThroughTheProcessorDrawsTheOutputSpectrum) {
    EqRig c;
    auto eq = dsp::built_in_effect("eq", c.settings());
    eq->prepare(48000, 1024);
    eq->set_display(true);
    std::vector<float> left(1024), right(1024);
    // Pink noise from white by the usual three-pole filter.
    std::uint32_t seed = 7;
    double b0 = 0, b1 = 0, b2 = 0;
    for (int block = 0; block < 24; ++block) {
        for (std::size_t i = 0; i < left.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double white = static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
            b0 = 0.99765 * b0 + white * 0.0990460;
            b1 = 0.96300 * b1 + white * 0.2965164;
            b2 = 0.57000 * b2 + white * 1.0526913;
            left[i] = right[i] = static_cast<float>(0.1 * (b0 + b1 + b2 + white * 0.1848));
        }
        eq->process(left, right);
    }
    std::vector<float> meters(dsp::find_descriptor("eq")->meters.size());
    eq->read_meters(meters);
    ASSERT_GE(meters.size(), 272u);
    c.meters = meters;
    c.run();
    const editors::Rgba line = editors::scale_opacity(editors::dark_palette().accent, 0.45f);
    const editors::Rect canvas = c.canvas();
    const editors::PaintRecording rec = c.record();
    const auto spectrum = std::find_if(rec.begin(), rec.end(), [&](const editors::Shape& s) {
        return s.kind == editors::Shape::Kind::Path && s.stroke.color == line;
    });
    ASSERT_NE(spectrum, rec.end());
    // Above the canvas's floor over most of the range.
    const auto lifted = std::count_if(spectrum->points.begin(), spectrum->points.end(),
                                      [&](editors::Vec2 p) { return p.y < canvas.max.y - 20.0f; });
    EXPECT_GT(lifted, static_cast<long>(spectrum->points.size() / 2));
}

} // namespace
} // namespace orvella::ui
