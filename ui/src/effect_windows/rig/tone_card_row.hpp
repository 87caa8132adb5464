#pragma once
/** The cards of the tone list: one row of them, each with the tone's
    picture (or a painted figure of its gear tab until it arrives), its
    title, its chips and its creator; a click picks the tone.  [ui] */

#include "orvella/ui/tone3000/online_answers.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace orvella::ui {

/** A card's height. */
inline constexpr float k_tone_card_height = 236.0f;

/** "↓ 999", "↓ 1.5k", "↓ 2.5M".  [any] */
std::string download_count_text(std::uint64_t count);

/** The chip texts in order (gear, count, license in capitals), the empty
    ones left out.  [ui] */
std::vector<std::string> tone_chip_texts(const RemoteTone& tone);

/** One row of cards of `card_width`, 10 points apart, at the layout
    cursor; a click on one copies its tone into `picked`.  [ui] */
void tone_card_row(editors::Ui& ui, std::span<const RemoteTone* const> tones, float card_width, std::uint8_t gear,
                   std::optional<RemoteTone>& picked);

} // namespace orvella::ui
