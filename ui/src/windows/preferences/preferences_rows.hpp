#pragma once
/** The row and the separator every section of the preferences window is
    made of, the section card around them, and the Interface section of the
    Appearance page (language, interface scale and the layout switches).

    Rows write the live interface preferences and set the page's changed
    flag; nothing here applies a preference. The interface scale alone
    waits: its slider edits a pending value kept in the toolkit's memory
    until "Apply".  [ui] */

#include "dialogs/column_edge.hpp"
#include "orvella/ui/prefs/preferences.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <orvella/editors/text/interface_language.hpp>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <optional>
#include <string_view>

namespace orvella::ui {

/** The label column's width; longer labels wrap inside it. */
inline constexpr float k_preference_label_width = 220.0f;

/** deepest + (first surface − deepest) × 0.35 on a dark palette, × 0.6 on a
    light one.  [any] */
editors::Rgba separator_colour(const editors::Palette& palette) noexcept;

/** The line between two rows: 4 points of space, a 1-point line across the
    available width through a 1-point strip, 4 points of space.  [ui] */
void section_separator(editors::Ui& ui);

/** One row: the label strong over the optional help text (small, in
    `help_colour`) in a 220-point column, 12 points, then the control column
    that `content` draws, items 6 apart.  [ui] */
void preference_row(editors::Ui& ui, std::string_view label, std::optional<std::string_view> help,
                    editors::Rgba help_colour, const std::function<void(editors::Ui&)>& content);

/** A section: its title (10.5-point strong, secondary text), then a card
    holding what `content` draws across the full width, items 6 apart, then
    12 points of space. No title for an empty one.  [ui] */
void preferences_section(editors::Ui& ui, std::string_view title, const std::function<void(editors::Ui&)>& content);

/** The pending interface scale and the stored scale it was started from. */
struct PendingScale {
    float value = 1.0f;
    float from = 1.0f;
    friend bool operator==(const PendingScale&, const PendingScale&) = default;
};

/** The value the slider shows: the kept one while it was started from the
    stored scale as it is, else the stored scale.  [any] */
float shown_scale(std::optional<PendingScale> kept, float stored) noexcept;

/** Whether "Apply" is enabled and "Cancel" shown: more than 0.001 apart.  [any] */
bool scale_is_pending(float pending, float stored) noexcept;

/** The toolkit memory key of the pending scale.  [any] */
unsigned pending_scale_key();

/** The language list's entries in order: "Automatic" translated, then
    "English" and "Français" as written.  [any] */
std::array<std::pair<editors::InterfaceLanguage, std::string>, 3> language_choices();

/** Stores `chosen` unless it is the current language; whether it did.  [any] */
bool choose_language(UiPrefs& prefs, editors::InterfaceLanguage chosen) noexcept;

/** The Interface section's rows: "Language", "Interface scale", "Master",
    "Mixer", "Timeline", "Transport", separated.  [ui] */
void interface_section(editors::Ui& ui, UiPrefs& prefs, bool& changed);

} // namespace orvella::ui
