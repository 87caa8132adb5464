#pragma once
/** The lower part of the Express Mix window, where the proposal is heard
    while it is set up: the band with the loudness of the chosen tracks over
    the whole song (markers, playhead, loop, time; a click plays from there,
    a drag loops a passage), and the left part of the footer with "Listen",
    the Before / After switch and the gain that keeps the shown row as loud
    as it was. What is heard is the project itself on the ordinary
    transport; the band only sets `after` and `preview_dirty`, the loop and
    the playhead.  [ui] */

#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {

class Document;
struct ExpressMixActions;

/** The band's height over the footer. */
inline constexpr float k_preview_band_height = 52.0f;

/** The overview's `columns` values from 0 to 1 over a song of `length`
    project samples at `rate` (0 counts as 1): the level histories of the
    included, Ready track rows summed as power, one value per 0.2 s, on a
    40 dB scale below the loudest point; columns past the histories are 0.  [any] */
std::vector<float> loudness_overview(const ExpressMixState& state, std::uint64_t length, std::uint32_t rate,
                                     std::size_t columns);

/** The gain text of the row the Tracks tab shows ("+1.5 dB"), when that
    row is included and Ready; none otherwise.  [any] */
std::optional<std::string> shown_row_gain(const ExpressMixState& state);

/** What the band needs of the frame besides the state. */
struct PreviewBandInputs {
    Document* document = nullptr;
    bool playing = false;
    /** The transport position in project samples. */
    std::uint64_t playhead = 0;
};

/** The band in `band` and the footer's left part in `footer` (the footer's
    panel is the caller's); sets `play_pause` of the actions, applies at
    most one seek or loop gesture.  [ui] */
void preview_band(editors::Ui& ui, editors::Rect band, editors::Rect footer, ExpressMixState& state,
                  const editors::Palette& palette, const PreviewBandInputs& in, ExpressMixActions& actions);

} // namespace orvella::ui
