/*
 * Holds the EQ's geometry and band bookkeeping, without painting anything. EqAxes maps frequency
 * and level to canvas pixels and back, and the handle positions are built on it. The parameter
 * list is read into a flat vector, from which the used bands are picked; their order is then
 * shared by the handles. Adding and removing bands writes through ParamAccess and adjusts the
 * editor state to match.
 */
#include <orvella/editors/effects/eq/eq_model.hpp>

#include <orvella/editors/text/translation.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace orvella::editors {
namespace {

std::uint8_t channel(double v) noexcept {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L));
}

// Takes the hue in turns from 0 to 1. The remainder by 6 folds a hue of exactly 1 back onto sector
// 0.
Rgba from_hsv(double h, double s, double v) noexcept {
    const double sector = h * 6.0;
    const int i = static_cast<int>(std::floor(sector)) % 6;
    const double f = sector - std::floor(sector);
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    switch (i) {
    case 0: return Rgba::rgb(channel(v), channel(t), channel(p));
    case 1: return Rgba::rgb(channel(q), channel(v), channel(p));
    case 2: return Rgba::rgb(channel(p), channel(v), channel(t));
    case 3: return Rgba::rgb(channel(p), channel(q), channel(v));
    case 4: return Rgba::rgb(channel(t), channel(p), channel(v));
    default: return Rgba::rgb(channel(v), channel(p), channel(q));
    }
}

constexpr float edge_room = 14.0f;  // beyond the range, above and below
constexpr float handle_inset = 9.0f;

} // namespace

Rgba eq_band_colour(std::size_t band) noexcept {
    // Steps of 0.618 turns put neighbouring bands far apart on the colour wheel, and only the
    // fraction counts. Band 0 has hue 0.58, which gives rgb(109, 178, 242); band 1 reaches 1.198
    // and wraps to 0.198.
    const double turns = 0.58 + 0.618034 * static_cast<double>(band);
    return from_hsv(turns - std::floor(turns), 0.55, 0.95);
}

EqDisplayRange eq_display_range(std::size_t db_range) noexcept {
    switch (db_range) {
    case 0: return {3.0f, 1.0f};
    case 1: return {6.0f, 2.0f};
    case 2: return {12.0f, 3.0f};
    default: return {30.0f, 6.0f};
    }
}

float EqAxes::x_of(float freq_hz) const noexcept {
    // Three decades span the width: 20 Hz is the left edge, 200 Hz one third across, 20 kHz the
    // right edge. Nothing is clamped, so frequencies outside that land outside the rect; `freq_hz`
    // must be above 0.
    return rect.min.x + rect.width() * std::log10(freq_hz / 20.0f) / 3.0f;
}

float EqAxes::freq_at(float x) const noexcept {
    const float w = rect.width();
    // Unlike x_of, this clamps: a pointer dragged past an edge stays at 20 Hz or 20 kHz, and an
    // area without width gives 20 Hz.
    const float t = w > 0.0f ? std::clamp((x - rect.min.x) / w, 0.0f, 1.0f) : 0.0f;
    return 20.0f * std::pow(1000.0f, t);
}

// Pixels from the 0 dB line to the end of the display range. At a height of 340 that is 170 - 14 =
// 156, so with ±12 dB shown, 3 dB is 39 px.
float EqAxes::scale() const noexcept { return rect.height() / 2.0f - edge_room; }

float EqAxes::y_of(float db) const noexcept { return rect.center().y - db / range_db * scale(); }

float EqAxes::db_at(float y) const noexcept {
    const float s = scale();
    // The limit is ±30 dB whatever range is shown, so the edge room is usable: with ±12 dB over
    // 156 px, the top edge 170 px above centre reads about 13.1 dB.
    return s > 0.0f ? std::clamp(range_db * (rect.center().y - y) / s, -30.0f, 30.0f) : 0.0f;
}

std::vector<float> eq_param_values(const ParamAccess& params) {
    const auto& list = params.info().params;
    std::vector<float> values;
    values.reserve(list.size());
    for (const dsp::ParamSpec& p : list) {
        // Values stand in the order of the info's parameter list, which is how the dsp functions
        // receive them.
        values.push_back(params.get(p.id));
    }
    return values;
}

EqUsedBands eq_used_bands(std::span<const float> values) {
    EqUsedBands used;
    for (std::size_t i = 0; i < dsp::k_eq_bands; ++i) {
        if (auto band = dsp::eq_band(values, i)) {
            // Keeps the band's own index beside it, since unused bands leave gaps: with bands 0
            // and 3 in use, position 1 holds index 3. Indices ascend.
            used.emplace_back(i, *band);
        }
    }
    return used;
}

void fix_eq_selection(EqEditorState& state, const EqUsedBands& used) noexcept {
    const bool in_use = std::any_of(used.begin(), used.end(), [&](const auto& b) { return b.first == state.selected; });
    if (!in_use) {
        state.selected = used.empty() ? 0 : used.front().first;
    }
}

std::vector<Vec2> eq_handle_positions(const EqAxes& axes, const EqUsedBands& used, std::span<const float> values,
                                      double rate_hz) {
    std::vector<Vec2> out;
    out.reserve(used.size());
    for (const auto& [index, band] : used) {
        float level = band.gain_db;
        switch (band.kind) {
        case dsp::EqBandKind::low_cut:
        case dsp::EqBandKind::high_cut:
        case dsp::EqBandKind::notch:
        case dsp::EqBandKind::band_pass: {
            // These kinds have no gain to place the handle by, so it sits on the band's own static
            // curve, at its frequency and with a dynamic gain of 0.
            const dsp::EqBandResponse r = dsp::eq_band_response(values, index, 0.0f, band.freq_hz, rate_hz);
            level = r.present ? static_cast<float>(r.db) : 0.0f;
            break;
        }
        default: break;
        }
        const float y = axes.y_of(std::clamp(level, -axes.range_db, axes.range_db));
        const float top = axes.rect.min.y + handle_inset;
        // std::clamp needs its lower bound not above its upper one, which a very low rect would
        // break without this max.
        const float bottom = std::max(top, axes.rect.max.y - handle_inset);
        out.push_back({axes.x_of(band.freq_hz), std::clamp(y, top, bottom)});
    }
    return out;
}

void add_eq_band(ParamAccess& params, EqEditorState& state, float freq_hz, float gain_db) {
    for (std::size_t i = 0; i < dsp::k_eq_bands; ++i) {
        // Read afresh for each band: the list is the access's, this frame's
        // writes included.
        if (dsp::eq_band(eq_param_values(params), i)) {
            continue;
        }
        // The frequency picks the type: 20 Hz gives a low cut (3), 18 kHz a high cut (4), and 30
        // Hz to 16 kHz inclusive a bell (0). Cuts ignore `gain_db` and start at 0 dB.
        const bool low_cut = freq_hz < 30.0f;
        const bool high_cut = freq_hz > 16000.0f;
        const bool cut = low_cut || high_cut;
        const float type = low_cut ? 3.0f : high_cut ? 4.0f : 0.0f;
        const auto id = [&](std::string_view field) { return dsp::eq_band_param_id(i, field); };
        // remove_eq_band clears only "used", so a freed band still carries its old settings; the
        // fields listed here are overwritten in the same call that switches it on.
        params.set_many(tr("Add EQ band"), {{id("used"), 1.0f},
                                            {id("bypass"), 0.0f},
                                            {id("type"), type},
                                            {id("freq"), freq_hz},
                                            {id("gain"), cut ? 0.0f : gain_db},
                                            {id("q"), cut ? 0.707f : 1.0f},
                                            {id("slope"), 1.0f},
                                            {id("dyn"), 0.0f}});
        state.selected = i;
        return;
    }
    params.notify(std::string(tr("The EQ has 16 bands at most")));
}

void remove_eq_band(ParamAccess& params, EqEditorState& state, std::size_t band) {
    // A solo left on a removed band would point at nothing in use, so both the editor's state and
    // the live value are cleared first. The selection is left to fix_eq_selection on the next
    // frame.
    if (state.solo == band) {
        state.solo.reset();
        params.set_live("solo", std::nullopt);
    }
    params.set_many(tr("Remove EQ band"), {{dsp::eq_band_param_id(band, "used"), 0.0f}});
}

} // namespace orvella::editors
