#pragma once
/** The last row of the Express Mix window: the apply button, "Cancel" and,
    to their left, the line that tells how the master is lowered so that the
    prepared mix keeps room or does not clip. The row only raises the
    window's requests; the window carries them out.  [ui] */

#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <optional>
#include <string>

namespace orvella::ui {

struct ExpressMixActions;

/** The orange of the line that tells the mix would clip. */
inline constexpr editors::Rgba k_express_mix_clip_colour{ 232, 140, 50, 255 };

/** The track rows (rows of a requested track, not of a bus) that are
    included and Ready: what an apply would prepare.  [any] */
std::size_t applicable_track_rows(const ExpressMixState& state) noexcept;

/** "Apply" for a window of one row, else "Apply to {count} tracks" with the
    applicable count, translated.  [ui] */
std::string apply_button_label(std::size_t rows, std::size_t applicable);

/** The line about the master and whether it is the clip warning (orange)
    rather than the room note (secondary text). */
struct MasterLine {
    std::string text{};
    bool clips = false;
    friend bool operator==(const MasterLine&, const MasterLine&) = default;
};

/** The line for the state's measured peak: only with a peak known, "Keep
    room" on and a plan applied, and only above −6 dBFS on a master with a
    limiter of its own, else above 0 dBFS; the amount is the master guard's.
    Translated.  [ui] */
std::optional<MasterLine> master_line(const ExpressMixState& state);

/** The row, laid out from the right end of `area` leftward: the apply
    button (filled with the accent while a track is applicable, which a
    click then applies), "Cancel" (which closes) and the master line.  [ui] */
void apply_footer(editors::Ui& ui, editors::Rect area, const ExpressMixState& state, std::size_t applicable,
                  const editors::Palette& palette, ExpressMixActions& actions);

} // namespace orvella::ui
