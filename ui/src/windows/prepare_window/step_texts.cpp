/*
 * Turns one proposed mixing step into the two strings a list shows for it, and writes frequencies
 * in one common form. A visitor picks the branch for the step's type; a branch with numbers has
 * its English template translated first and puts the rounded numbers into the named placeholders
 * afterwards, so the names in braces and in the pairs must match. Nothing is kept here between
 * calls.
 */
#include "windows/prepare_window/step_texts.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <fmt/format.h>

#include <cmath>
#include <string_view>
#include <type_traits>
#include <variant>

namespace orvella::ui {

using editors::fill_placeholders;
using editors::tr;

namespace {

/** Rounded first, so that a value that shows as zero shows no minus sign. */
float shown(float value, float step) {
    // Snaps to the nearest multiple of step: 2.46 at step 0.1 is 24.6 steps, rounds to 25 and
    // gives 2.5.
    const float r = std::round(value / step) * step;
    return r == 0.0f ? 0.0f : r;
}

// Halves are settled before fmt sees them and go away from zero: 2.5 reads 3, where the format
// alone would round to the even 2.
std::string whole(float v) { return fmt::format("{:.0f}", shown(v, 1.0f)); }
std::string one_decimal(float v) { return editors::decimal_text(shown(v, 0.1f), 1); }
std::string signed_whole(float v) { return fmt::format("{:+.0f}", shown(v, 1.0f)); }
std::string signed_one_decimal(float v) { return editors::decimal_text(shown(v, 0.1f), 1, true); }

// Gives the English word, which the caller still has to translate. Any band but the three listed
// counts as High.
std::string_view band_name(dsp::StripBand band) {
    switch (band) {
    case dsp::StripBand::low:
        return "Low";
    case dsp::StripBand::low_mid:
        return "Low mid";
    case dsp::StripBand::high_mid:
        return "High mid";
    default:
        return "High";
    }
}

// The lookup must get the fixed template with its braces; filled first, the text would differ with
// each number.
std::string filled(std::string_view english, const std::vector<editors::Placeholder>& pairs) {
    return fill_placeholders(tr(english), pairs);
}

} // namespace

std::string frequency_text(float hz, bool grid) {
    if (hz < 1000.0f)
        return whole(hz) + (grid ? "" : " Hz");
    const float k = hz / 1000.0f;
    // 2040 Hz is 2.04 here, 0.04 from a whole number, so it reads 2 kHz; 2500 Hz is 0.5 away and
    // keeps its decimal.
    const std::string number = std::abs(k - std::round(k)) <= 0.05f ? whole(k) : one_decimal(k);
    return number + (grid ? "k" : " kHz");
}

StepTexts step_texts(const dsp::MixMove& step) {
    // The type tests run at compile time, so each kind of step compiles its own branch alone. The
    // last else takes every kind not named before it and reads silent_fraction, so a new kind
    // without that member fails to compile here.
    return std::visit(
        [](const auto& m) -> StepTexts {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, dsp::FiltersMove>) {
                // Stays empty when both filters are off; the detail below is written all the same.
                std::string line;
                if (m.hp_on && m.lp_on)
                    line = filled("High pass {low}, low pass {high}",
                                  { { "low", frequency_text(m.hp_hz) }, { "high", frequency_text(m.lp_hz) } });
                else if (m.hp_on)
                    line = filled("High pass {low}", { { "low", frequency_text(m.hp_hz) } });
                else if (m.lp_on)
                    line = filled("Low pass {high}", { { "high", frequency_text(m.lp_hz) } });
                // Any slope but zero gives the steeper text. The slope goes in untranslated, since
                // filled translates the template and not the values.
                return { line, filled("Nothing useful beyond, {slope}",
                                      { { "slope", m.slope != 0 ? "24 dB/oct" : "12 dB/oct" } }) };
            } else if constexpr (std::is_same_v<T, dsp::ResonanceMove>) {
                return { filled("Resonance at {freq}: {gain} dB",
                                { { "freq", frequency_text(m.freq_hz) }, { "gain", one_decimal(m.gain_db) } }),
                         std::string(tr(m.dynamic ? "Kesto-EQ, dynamic: only while it stands out"
                                                  : "Kesto-EQ, fixed: it is always there")) };
            } else if constexpr (std::is_same_v<T, dsp::PlosivesMove>) {
                return { filled("Plosives: {gain} dB under {freq}",
                                { { "gain", one_decimal(m.gain_db) }, { "freq", frequency_text(m.freq_hz) } }),
                         std::string(tr("Kesto-EQ, dynamic: only on the bursts of P and B")) };
            } else if constexpr (std::is_same_v<T, dsp::DeEsserMove>) {
                // The minus sign belongs to the template, so the range is a positive amount: 6
                // reads "up to -6 dB".
                return { filled("De-esser from {freq}: up to -{range} dB",
                                { { "freq", frequency_text(m.freq_hz) }, { "range", whole(m.range_db) } }),
                         std::string(tr(m.voice ? "Kesto-DeEss, on the S and T sounds heard"
                                                : "Kesto-DeEss: to try on harsh cymbals")) };
            } else if constexpr (std::is_same_v<T, dsp::GateMove>) {
                return { filled("Gate at {threshold} dB", { { "threshold", whole(m.threshold_db) } }),
                         std::string(tr("Bleed between the hits")) };
            } else if constexpr (std::is_same_v<T, dsp::EqBandMove>) {
                // The label, band and shape words are translated on their own before they go into
                // the translated templates.
                return { filled("{purpose}: {gain} dB at {freq}", { { "purpose", std::string(tr(m.label)) },
                                                                    { "gain", signed_one_decimal(m.gain_db) },
                                                                    { "freq", frequency_text(m.freq_hz) } }),
                         filled("Channel strip EQ, {band}, {shape}",
                                { { "band", std::string(tr(band_name(m.band))) },
                                  { "shape", std::string(tr(m.bell ? "bell" : "shelf")) } }) };
            } else if constexpr (std::is_same_v<T, dsp::CompressorMove>) {
                return { filled("Compressor {ratio}:1, about -{reduction} dB",
                                { { "ratio", one_decimal(m.ratio) }, { "reduction", one_decimal(m.reduction_db) } }),
                         filled("Threshold {threshold} dB, attack {attack} ms, release {release} ms",
                                { { "threshold", whole(m.threshold_db) },
                                  { "attack", whole(m.attack_ms) },
                                  { "release", whole(m.release_ms) } }) };
            } else if constexpr (std::is_same_v<T, dsp::TransientsMove>) {
                // A sustain of exactly 0 takes the second detail text.
                return { filled("Transients: attack {attack} %, sustain {sustain} %",
                                { { "attack", signed_whole(m.attack_pct) }, { "sustain", signed_whole(m.sustain_pct) } }),
                         std::string(tr(m.sustain_pct < 0.0f ? "Kesto-Transient: more punch, a shorter ring"
                                                             : "Kesto-Transient: more punch on soft hits")) };
            } else if constexpr (std::is_same_v<T, dsp::RidingMove>) {
                return { std::string(tr("Level riding, within 6 dB")),
                         std::string(tr("Written as automation of the strip's output, editable")) };
            } else {
                // The fraction is taken as 0 to 1: 0.42 reads 42 %.
                return { std::string(tr("Strip silence (Edit menu)")),
                         filled("{percent} % of silence: does better than a gate",
                                { { "percent", whole(m.silent_fraction * 100.0f) } }) };
            }
        },
        step.kind);
}

} // namespace orvella::ui
