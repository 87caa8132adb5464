#pragma once
// The tuner editor: a needle over the cents or a strobe that stands still
// in tune, the detected note under it, and the View, Tuning and Output
// cards. The reading is split out for its tests.
//
// Threads: [ui], inside a frame (`tuner_reading`: [any]).

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <span>
#include <string>

namespace orvella::editors {

/** What the tuner makes of one frame's meter values. */
struct TunerReading {
    bool pitched = false;    // clarity above 0.5, frequency and reference positive
    float frequency = 0.0f;  // Hz
    std::int32_t note = 0;   // MIDI note number (69 is A4)
    float cents = 0.0f;      // -50..+50 from `note`; 0 unless pitched
    std::string name;        // empty unless pitched
    Rgba colour;             // green within 3 cents, amber within 15, else red
};

/** The reading of the meter values (frequency, clarity) against the
    reference pitch of A4.  [any] */
TunerReading tuner_reading(std::span<const float> meters, float reference);

/** The row of the "View", "Tuning" and "Output" cards. */
void tuner_cards(Ui& ui, ParamAccess& params);

/** The editor of "tuner". */
void tuner_editor(Ui& ui, ParamAccess& params, std::span<const float> meters);

} // namespace orvella::editors
