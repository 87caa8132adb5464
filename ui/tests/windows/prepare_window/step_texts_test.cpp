// The two texts of each kind of proposed step and the one way Express Mix
// writes a frequency, in English and through a French catalogue that puts
// the numbers elsewhere.

#include "windows/prepare_window/step_texts.hpp"

#include <orvella/editors/text/translation.hpp>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using namespace orvella::dsp;

// Slope 0 reads as 12 dB/oct in the texts below and slope 1 as 24 dB/oct. Both frequencies are set
// even for a filter that is off, so a case can show that the unused one stays out of the line.
MixMove filters(bool hp, float hp_hz, bool lp, float lp_hz, std::uint8_t slope = 0) {
    return MixMove{ FiltersMove{ .slope = slope, .hp_on = hp, .hp_hz = hp_hz, .lp_on = lp, .lp_hz = lp_hz } };
}

// The threshold stays at -20 dB because neither text of a resonance mentions it: the dynamic flag,
// the frequency and the gain alone change the words.
MixMove resonance(bool dynamic, float hz, float gain) {
    ResonanceMove m;
    m.dynamic = dynamic;
    m.threshold_db = -20.0f;
    m.freq_hz = hz;
    m.gain_db = gain;
    return MixMove{ m };
}

// The index is cast without a range check, so a case can pass a number past the last named band,
// and 7 must still read as "High". The label opens the line, while the band's name and its shape
// go into the detail.
MixMove band(std::uint64_t index, float gain, bool bell) {
    return MixMove{ EqBandMove{ .bell = bell, .freq_hz = 3000.0f, .gain_db = gain, .q = 1.0f,
                                .band = static_cast<StripBand>(index), .label = "Presence" } };
}

TEST(ExpressMixStepTexts, EachKindInWords) {
    PlosivesMove plosives;
    plosives.dynamic = true;
    plosives.freq_hz = 120.0f;
    plosives.gain_db = -6.0f;
    struct Case {
        const char* what;
        MixMove step;
        const char* line;
        const char* detail;
    };
    // Several values show the rounding: a gate at -42.4 dB reads -42, a compressor threshold of
    // -22.6 reads -23 and a reduction of 4.24 reads -4.2. De-esser ranges and compressor
    // reductions are held as positive numbers and written with a minus sign, and a sustain of 0
    // still gets its plus. With both filters off the line is empty, but the detail is written all
    // the same, slope included.
    const Case cases[] = {
        { "both filters", filters(true, 80, true, 16000), "High pass 80 Hz, low pass 16 kHz",
          "Nothing useful beyond, 12 dB/oct" },
        { "a low pass alone", filters(false, 20, true, 12500, 1), "Low pass 12.5 kHz", "Nothing useful beyond, 24 dB/oct" },
        { "a high pass alone", filters(true, 999, false, 0), "High pass 999 Hz", "Nothing useful beyond, 12 dB/oct" },
        { "neither filter", filters(false, 80, false, 16000, 1), "", "Nothing useful beyond, 24 dB/oct" },
        { "a fixed resonance", resonance(false, 2500, -4.5f), "Resonance at 2.5 kHz: -4.5 dB",
          "Kesto-EQ, fixed: it is always there" },
        { "a dynamic resonance", resonance(true, 1000, -3.0f), "Resonance at 1 kHz: -3.0 dB",
          "Kesto-EQ, dynamic: only while it stands out" },
        { "plosives", MixMove{ plosives }, "Plosives: -6.0 dB under 120 Hz",
          "Kesto-EQ, dynamic: only on the bursts of P and B" },
        { "a de-esser for a voice", MixMove{ DeEsserMove{ .voice = true, .freq_hz = 6500, .threshold_db = -20, .range_db = 6 } },
          "De-esser from 6.5 kHz: up to -6 dB", "Kesto-DeEss, on the S and T sounds heard" },
        { "a de-esser for cymbals", MixMove{ DeEsserMove{ .voice = false, .freq_hz = 8000, .threshold_db = -20, .range_db = 4.4f } },
          "De-esser from 8 kHz: up to -4 dB", "Kesto-DeEss: to try on harsh cymbals" },
        { "a gate", MixMove{ GateMove{ .threshold_db = -42.4f, .range_db = -20, .release_ms = 80 } }, "Gate at -42 dB",
          "Bleed between the hits" },
        { "a strip EQ band past the high one", band(7, 2.5f, false), "Presence: +2.5 dB at 3 kHz",
          "Channel strip EQ, High, shelf" },
        { "a low mid bell", band(1, -1.5f, true), "Presence: -1.5 dB at 3 kHz", "Channel strip EQ, Low mid, bell" },
        { "a compressor",
          MixMove{ CompressorMove{ .ratio = 3.0f, .attack_ms = 12.4f, .release_ms = 120, .threshold_db = -22.6f,
                                   .reduction_db = 4.24f } },
          "Compressor 3.0:1, about -4.2 dB", "Threshold -23 dB, attack 12 ms, release 120 ms" },
        { "transients that shorten", MixMove{ TransientsMove{ .attack_pct = 20, .sustain_pct = -15 } },
          "Transients: attack +20 %, sustain -15 %", "Kesto-Transient: more punch, a shorter ring" },
        { "transients on soft hits", MixMove{ TransientsMove{ .attack_pct = 10, .sustain_pct = 0 } },
          "Transients: attack +10 %, sustain +0 %", "Kesto-Transient: more punch on soft hits" },
        { "riding", MixMove{ RidingMove{} }, "Level riding, within 6 dB",
          "Written as automation of the strip's output, editable" },
        { "strip silence", MixMove{ StripSilenceMove{ .silent_fraction = 0.42f } }, "Strip silence (Edit menu)",
          "42 % of silence: does better than a gate" },
    };
    for (const Case& c : cases) {
        // The cases share one expectation, so the trace is what tells which of them failed.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(step_texts(c.step), (StepTexts{ c.line, c.detail }));
    }
}

// The unit changes at exactly 1000 Hz, and 999 still reads in hertz. Above that, one decimal is
// kept and a zero decimal is dropped: 1040 is 1.04 and gives "1 kHz", while 1060 is 1.06 and gives
// "1.1 kHz".
TEST(ExpressMixStepTexts, FrequenciesForTextsAndTheGrid) {
    const std::tuple<float, const char*, const char*> cases[] = {
        { 50, "50 Hz", "50" },         { 999, "999 Hz", "999" },     { 1000, "1 kHz", "1k" },
        { 1040, "1 kHz", "1k" },       { 1060, "1.1 kHz", "1.1k" },  { 2500, "2.5 kHz", "2.5k" },
        { 12500, "12.5 kHz", "12.5k" }, { 16000, "16 kHz", "16k" },  { 10000, "10 kHz", "10k" },
    };
    for (const auto& [hz, text, grid] : cases) {
        EXPECT_EQ(frequency_text(hz), text) << hz;
        // The second argument asks for the grid's short form, with no unit and the "k" set against
        // the number.
        EXPECT_EQ(frequency_text(hz, true), grid) << hz;
    }
}

TEST(ExpressMixStepTexts, AFrenchCatalogueMovesTheNumbers) {
    // An assertion, because without the catalogue the expectations below would compare English
    // texts with French ones.
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    PlosivesMove plosives;
    plosives.dynamic = true;
    plosives.freq_hz = 120.0f;
    plosives.gain_db = -6.0f;
    const StepTexts texts = step_texts(MixMove{ plosives });
    const StepTexts filters_texts = step_texts(filters(true, 80, false, 0, 1));
    const StepTexts band_texts = step_texts(band(0, 1.0f, false));
    // The language is a setting that outlasts this test, so English returns before anything is
    // checked. The three texts were made while French was in force and must keep their French
    // words after the switch.
    editors::set_language(editors::InterfaceLanguage::English);
    EXPECT_EQ(texts.line, "Plosives sous 120 Hz : -6,0 dB") << "the frequency before the gain, with a decimal comma";
    EXPECT_EQ(filters_texts.detail, "Rien d'utile au-delà, 24 dB/oct") << "the slope is not translated";
    EXPECT_EQ(band_texts.detail, "EQ de la tranche, Grave, en plateau");
}

} // namespace
} // namespace orvella::ui
