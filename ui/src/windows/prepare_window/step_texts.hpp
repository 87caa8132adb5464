#pragma once
/** The two texts of one proposed step as the lists show it: a line with
    what it does and its numbers, and a detail line with how or why; and
    the one way Express Mix writes a frequency (650 Hz, 2 kHz, 2.5 kHz),
    which the treatment picture's grid shares.  [ui] */

#include "orvella/dsp/mix_move.hpp"

#include <string>

namespace orvella::ui {

struct StepTexts {
    std::string line{};
    std::string detail{};
    friend bool operator==(const StepTexts&, const StepTexts&) = default;
};

/** The texts of a step, already dosed, translated with their numbers
    filled in after translation.  [ui] */
StepTexts step_texts(const dsp::MixMove& step);

/** A frequency as the texts write it: whole hertz below 1000 ("999 Hz"),
    else kilohertz, whole within 0.05 of a whole number ("1 kHz"), else
    with one decimal ("12.5 kHz"); `grid` drops " Hz" and writes "k" for
    " kHz" ("50", "1k"). The unit words are not translated.  [any] */
std::string frequency_text(float hz, bool grid = false);

} // namespace orvella::ui
