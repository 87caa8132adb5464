/*
 * Shows how far a played note is from its nearest pitch, as a needle or a moving strobe, above
 * three cards of settings. `tuner_reading` turns the raw meters into one `TunerReading` per frame,
 * and the drawing functions work from that alone. The strobe also needs a phase that survives
 * between frames, which is kept in the UI's memory. A reading without a clear pitch shows a prompt
 * in place of the note.
 */
#include "effects/analysis/tuner_editor.hpp"

#include "effects/kit/section_cards.hpp"
#include "effects/kit/section_kit.hpp"
#include "text/note_names.hpp"

#include <orvella/editors/controls/choices.hpp>
#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

constexpr float display_height = 200.0f;
constexpr float display_min_width = 360.0f;
constexpr float card_min_height = 90.0f;
constexpr float strobe_rate = 0.08f;  // phase per cent and second
constexpr float longest_step = 0.1f;  // s: a stalled frame must not make the strobe jump
constexpr FontId note_font{semibold_family, 40.0f};
constexpr FontId idle_font{semibold_family, 18.0f};
constexpr FontId readout_font{monospace_family, 12.0f};
constexpr Anchor right_bottom{Align::Max, Align::Max};

// Sharp and flat count alike, and the limits belong to the worse colour: 2.9 cents is green, 3 is
// amber and 15 is red.
Rgba tuning_colour(float cents) noexcept {
    const float off = std::abs(cents);
    if (off < 3.0f) {
        return signal_green;
    }
    return off < 15.0f ? signal_amber : signal_red;
}

std::string readout(const TunerReading& r) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f Hz  %+.0f cents", static_cast<double>(r.frequency),
                  static_cast<double>(r.cents));
    return shown_decimals(text);
}

// `hw` is the distance from the centre to 50 cents, and the ticks stand 10 cents apart. With `hw`
// at 150, a note 25 cents sharp puts the needle 75 to the right.
void needle(Painter& p, const TunerReading& r, float cx, float base, float hw, Rgba tick) {
    for (int k = -5; k <= 5; ++k) {
        const float x = cx + hw * static_cast<float>(k) / 5.0f;
        const bool long_tick = k == -5 || k == 0 || k == 5;
        p.line_segment({x, base - (long_tick ? 26.0f : 14.0f)}, {x, base}, {k == 0 ? 2.0f : 1.0f, tick});
    }
    if (r.pitched) {
        const float x = cx + hw * std::clamp(r.cents, -50.0f, 50.0f) / 50.0f;
        p.line_segment({x, base - 34.0f}, {x, base + 4.0f}, {3.0f, r.colour});
    }
}

// The phase is kept per access, so two tuner windows run apart.
float advanced_phase(Ui& ui, const ParamAccess& params, float cents) {
    const ImGuiID key = access_widget_id(ui, "strobe", params);
    const float* stored = ui.find_memory<float>(key);
    const float dt = std::min(ui.input().dt, longest_step);
    // At 10 cents sharp the phase gains 0.8 a second, and a flat note runs it backwards. The
    // capped time step limits one frame at 50 cents to a change of 0.4.
    float p = (stored != nullptr ? *stored : 0.0f) + cents * dt * strobe_rate;
    p = std::fmod(p, 1.0f);
    // `fmod` keeps the sign of its input, so -0.2 becomes 0.8 here and the phase stays within one
    // turn.
    if (p < 0.0f) {
        p += 1.0f;
    }
    // Each phase is built on the stored one, so a NaN let through once would stay for good.
    if (!std::isfinite(p)) {
        p = 0.0f;
    }
    ui.store_memory(key, p);
    return p;
}

void strobe(Painter& p, const TunerReading& r, float phase, float cx, float base, float hw, Rgba shade,
            Rgba idle) {
    const Rect band{{cx - hw, base - 42.0f}, {cx + hw, base + 42.0f}};
    p.rect_filled(band, 6.0f, shade);
    const Rgba bar = r.pitched ? r.colour : scale_opacity(idle, 0.4f);
    const float row_height = band.height() / 3.0f;
    constexpr float periods[3] = {28.0f, 28.0f / 1.41421356f, 14.0f};
    // Whole numbers, so that when the phase wraps from 1 to 0 each row ends on a full period and
    // moves on without a jump. A speed of 1.5 would jump by half a period.
    constexpr float speeds[3] = {1.0f, 2.0f, 4.0f};
    for (int k = 0; k < 3; ++k) {
        const float length = periods[k];
        const float v = phase * speeds[k];
        const float offset = (v - std::floor(v)) * length;
        const float top = band.min.y + row_height * static_cast<float>(k);
        // Starts up to one period left of the band, so a bar that is only partly in view is drawn
        // too. With a length of 28 and an offset of 21, the first bar runs from -7 to 7 and is cut
        // to 0 to 7.
        for (float x = band.min.x - length + offset; x < band.max.x; x += length) {
            const float left = std::max(x, band.min.x);
            const float right = std::min(x + length / 2.0f, band.max.x);
            // Skips a first bar that lies wholly left of the band, whose cut edges would be
            // reversed or equal.
            if (right > left) {
                p.rect_filled({{left, top + 3.0f}, {right, top + row_height - 3.0f}}, 2.0f, bar);
            }
        }
    }
}

void tuner_display(Ui& ui, ParamAccess& params, std::span<const float> meters) {
    const Palette pal = ui_palette(ui);
    const TunerReading r = tuner_reading(meters, params.get("reference"));
    const float width = std::max(ui.available_width(), display_min_width);
    const Rect rect = ui.allocate({width, display_height}, Sense::Hover).rect;
    Painter p = ui.painter().with_clip_rect(rect);
    p.rect_filled(rect, 8.0f, graph_well(pal));
    const float cx = rect.center().x;
    const float base = rect.min.y + 74.0f;
    // Leaves 8 % of the width free on each side of the scale.
    const float hw = 0.42f * rect.width();
    // Only the strobe moves the phase, so it resumes where it stopped.
    if (params.get("view") < 0.5f) {
        needle(p, r, cx, base, hw, pal.text_weak);
    } else {
        strobe(p, r, advanced_phase(ui, params, r.cents), cx, base, hw, pal.surface, pal.text_weak);
    }
    if (r.pitched) {
        p.text({cx, rect.max.y - 40.0f}, center_center, r.name, note_font, r.colour);
        p.text({rect.max.x - 10.0f, rect.max.y - 8.0f}, right_bottom, readout(r), readout_font, pal.text_weak);
    } else {
        p.text({cx, rect.max.y - 40.0f}, center_center, tr("Play a note"), idle_font, pal.text_weak);
    }
    // Asks for the next frame at once, with no delay, so the needle and strobe follow the meters
    // smoothly.
    ui.request_repaint();
}

void tuner_view_buttons(Ui& ui, ParamAccess& params) {
    static const std::vector<std::string> tooltips{
        "A needle over the cents", "Bands that run while out of tune and stand still in tune"};
    choice_buttons(ui, params, "view", tooltips);
}

} // namespace

TunerReading tuner_reading(std::span<const float> meters, float reference) {
    TunerReading r;
    r.frequency = meters.empty() ? 0.0f : meters[0];
    // Meters that are too short count as no clarity, which ends in an unpitched reading.
    const float clarity = meters.size() < 2 ? 0.0f : meters[1];
    r.colour = signal_green;
    // The comparisons are negated so that a NaN fails them too; `clarity <= 0.5f` would let one
    // pass. Infinity passes them, hence the separate tests. Past this point the logarithm gets a
    // positive, finite ratio.
    if (!(clarity > 0.5f) || !(r.frequency > 0.0f) || !(reference > 0.0f) || !std::isfinite(r.frequency) ||
        !std::isfinite(reference)) {
        return r;
    }
    // The position in semitones, with the reference as note 69. At a reference of 440, 446 Hz
    // gives about 69.23: note 69 at about +23 cents, shown in red.
    const double position = 12.0 * std::log2(static_cast<double>(r.frequency) / reference) + 69.0;
    // Limited before the cast, because a double outside the integer's range has no defined result.
    const double note = std::clamp(std::round(position), static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                   static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    r.pitched = true;
    r.note = static_cast<std::int32_t>(note);
    // Rounding already keeps the distance within half a semitone; the clamp matters when `note`
    // was cut to the integer range above.
    r.cents = static_cast<float>(std::clamp((position - note) * 100.0, -50.0, 50.0));
    r.name = midi_note_name(r.note);
    r.colour = tuning_colour(r.cents);
    return r;
}

void tuner_cards(Ui& ui, ParamAccess& params) {
    CardLayout row(ui, access_widget_id(ui, "tuner-cards", params), CardFlow::row, 8.0f);
    section_card(row, "View", card_min_height, [&](const CardBody& card) {
        card_body_title(ui, card);
        tuner_view_buttons(ui, params);
    });
    section_card(row, "Tuning", card_min_height, [&](const CardBody& card) {
        card_body_title(ui, card);
        param_knob(ui, params, "reference", tr("Reference A4"), 40.0f, card.accent);
    });
    section_card(row, "Output", card_min_height, [&](const CardBody& card) {
        card_body_title(ui, card);
        stored_switch(ui, params, "mute", "Mute while tuning", "");
    });
}

void tuner_editor(Ui& ui, ParamAccess& params, std::span<const float> meters) {
    // Drawn before the cards, so a change made on a card reaches the display in the next frame at
    // the earliest.
    tuner_display(ui, params, meters);
    add_space(8.0f);
    tuner_cards(ui, params);
}

} // namespace orvella::editors
