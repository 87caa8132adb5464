#pragma once
/** The rows of the Recording page ("Input monitoring", "Takes") and of the
    General page ("Transport", "Windows", "Updates"): one preference row per
    section, each writing one field of the interface preferences and setting
    the page's changed flag only when the user changes it.  [ui] */

#include "orvella/ui/prefs/preferences.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>

namespace orvella::ui {

/** The latency offset's limits, in samples. */
inline constexpr std::int64_t k_record_offset_limit = 48000;

/** The stored offset of a typed or dragged value: truncated toward zero,
    kept within ±48000, 0 for a value that is not a number.  [any] */
std::int64_t record_offset_of(double value) noexcept;

/** "Armed tracks": the two monitoring radio buttons.  [ui] */
void input_monitoring_section(editors::Ui& ui, UiPrefs& prefs, bool& changed);
/** "Recording latency offset": the number field in samples.  [ui] */
void takes_section(editors::Ui& ui, UiPrefs& prefs, bool& changed);
/** "Play key": what Stop does to the playhead.  [ui] */
void transport_section(editors::Ui& ui, UiPrefs& prefs, bool& changed);
/** "Several screens": the X11 mode's check box.  [ui] */
void windows_section(editors::Ui& ui, UiPrefs& prefs, bool& changed);
/** "New versions": "Check once a day", ticked only when the choice is yes.  [ui] */
void updates_section(editors::Ui& ui, UiPrefs& prefs, bool& changed);

} // namespace orvella::ui
