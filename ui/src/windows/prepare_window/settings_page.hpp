#pragma once
/** The settings that apply to every track at once: the Mix page (style
    cards with the intensity slider, the row of dose cells, "Keep room on
    the master") and the one-track band (style chips, intensity and dose
    columns). Both edit the window's settings in place and say what changed
    in the frame.  [ui] */

#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"
#include "windows/prepare_window/dose_knob.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** What the settings did in one frame: `changed` when the clean-up or
    bring-out dose, the intensity or the style moved (the proposals are
    rebuilt), `settled` when a change of any control came to rest (the
    preview is rebuilt at once). */
struct SettingsFlags {
    bool changed = false;
    bool settled = false;
};

/** Which of the six doses: clean up, bring out, balance, space, ambience,
    width. */
enum class Dose : std::uint8_t { Clean, Bring, Balance, Space, Ambience, Width };

/** The dose's definition over `settings`, with the page's key or the
    band's ("band-clean").  [ui] */
DoseDefinition dose_definition(Dose dose, ExpressMixSettings& settings, const editors::Palette& palette, bool band);

/** The doses the page shows in `mode`, in page order.  [any] */
std::vector<Dose> page_doses(ExpressMixMode mode);

/** The translated description of the ambience word of `value`.  [ui] */
std::string ambience_description(float value);

/** The five cards, each (W − 32) / 5 wide: the index of one chosen this
    frame that was not the selected one.  [ui] */
std::optional<std::uint8_t> style_cards(editors::Ui& ui, const editors::Palette& palette, std::uint8_t style,
                                        float card_width);

/** The band's five chips; a choice sets the style and its space preset,
    its ambience preset only with the Ambience knob shown.  [ui] */
SettingsFlags style_chips(editors::Ui& ui, const editors::Palette& palette, ExpressMixSettings& settings,
                          bool ambience_shown);

/** A title at 15 with its subtitle 10 to its right.  [ui] */
void section_header(editors::Ui& ui, const editors::Palette& palette, std::string_view title,
                    std::string_view subtitle);

/** The Mix page at the layout cursor; ends with the proposals refreshed
    and the live refresh told.  [ui] */
SettingsFlags settings_page(editors::Ui& ui, const editors::Palette& palette, ExpressMixState& state,
                            ExpressMixMode mode);

/** The one-track band at the layout cursor; the caller refreshes.  [ui] */
SettingsFlags settings_band(editors::Ui& ui, const editors::Palette& palette, ExpressMixState& state,
                            ExpressMixMode mode);

/** Whether the band shows the Ambience knob: only while the project had no
    Express Mix space bus when the window opened.  [any] */
bool band_shows_ambience(const ExpressMixState& state) noexcept;

/** The knobs of the band in `mode`.  [any] */
int band_knob_count(const ExpressMixState& state, ExpressMixMode mode) noexcept;

} // namespace orvella::ui
