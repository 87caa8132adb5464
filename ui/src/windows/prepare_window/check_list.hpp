#pragma once
/** The first page's compact list of the tracks: per track its include
    switch, name, the instrument its proposal is built for with a note on
    how it was found, and mute and solo. Correcting an instrument here
    proposes the track's steps anew at once. The buses the Express Mix
    proposes are not listed.  [ui] */

#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvella {
struct History;
}

namespace orvella::ui {

inline constexpr float k_check_row_height = 38.0f;

/** The list at the layout cursor, full width; true when a row's switch or
    instrument changed this frame.  [ui] */
bool check_list(editors::Ui& ui, std::vector<ExpressMixRow>& rows, const editors::Palette& palette, History& history,
                ExpressMixMode mode, const ExpressMixSettings& settings);

/** The instrument cell of a ready row at the layout cursor: the picker
    240 wide, then the note; a pick proposes the steps anew in `mode` and
    sets `changed`.  [ui] */
void check_instrument(editors::Ui& ui, std::size_t index, TrackProposal& proposal, const BusContents* bus,
                      ExpressMixMode mode, const ExpressMixSettings& settings,
                      const std::vector<std::string>& kept_modules, bool& changed);

/** How the instrument was found, in words, and the colour to say it in. */
struct FoundByNote {
    std::string_view text{};
    editors::Rgba colour{};
};

/** The note for `found_by`, translated; `bus` tells a row that stands for a
    bus.  [ui] */
FoundByNote found_by_note(FoundBy found_by, bool bus, const editors::Palette& palette);

} // namespace orvella::ui
