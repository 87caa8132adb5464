#pragma once
/** The trigger's sound chooser: a grid of cards for the drum shown, its
    built-in sets, the user's own sounds of that drum, the file the slot
    holds when it is none of them, and a card to add a sound. A click
    chooses a card's sound as one undo step and plays it; a click on the
    chosen card only plays it. Own sounds are matched to the slot by file
    name alone, so a copy in the project's "Models" folder still shows its
    own sound chosen. Nothing is kept between frames.  [ui] */

#include "state/trigger_sounds.hpp"

#include "effect_windows/trigger/trigger_editor_state.hpp"

#include "orvella/core/file_path.hpp"
#include "orvella/editors/theme/rgba.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvella::ui {
class InsertParamHost;
}

namespace orvella::ui::trigger {

inline constexpr float k_sound_card_height = 78.0f;
inline constexpr float k_sound_card_gap = 8.0f;

/** One card of the grid. `index`: the set of a built-in card, the place in
    the whole own sound list of an own card. */
struct SoundCard {
    enum class Kind { Builtin, Own, ProjectFile, Add };
    Kind kind = Kind::Builtin;
    std::size_t index = 0;
    friend bool operator==(const SoundCard&, const SoundCard&) = default;
};

/** Where a built-in set's recordings come from and their licence,
    translated (the authors' names and the licences stay as they are); empty
    past the drum's sets.  [any] */
std::string_view trigger_sound_credits(std::size_t kind, std::size_t index);

/** The cards of drum `kind` in order: its built-in sets, the own sounds of
    that drum in list order, the slot's file unless an own sound of the
    drum has its file name, and the add card.  [any] */
std::vector<SoundCard> sound_cards(std::size_t kind, std::span<const OwnSound> own,
                                   const std::optional<FilePath>& slot);

/** Columns of a grid of `cards` (at most 8) and their whole-pixel width
    in `width`, 8 apart.  [any] */
std::size_t sound_grid_columns(std::size_t cards) noexcept;
float sound_card_width(float width, std::size_t columns) noexcept;

/** The whole grid at the layout cursor for drum `kind` of `host`'s insert,
    rows 8 apart: chooses and plays sounds, sets `new_own_sound` from the
    add card, and leaves in `removal` the own sound index whose "Take off
    the list" was chosen.  [ui] */
void trigger_sound_grid(editors::Ui& ui, InsertParamHost& host, std::size_t kind, std::span<const OwnSound> own,
                        editors::Rgba accent, std::optional<NewOwnSound>& new_own_sound,
                        std::optional<std::size_t>& removal);

} // namespace orvella::ui::trigger
