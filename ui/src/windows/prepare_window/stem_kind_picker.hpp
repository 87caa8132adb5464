#pragma once
/** What a track or bus of the Express Mix holds, as the user sees and
    changes it: the names of the 24 instrument kinds and of the eight
    families a bus stands for, the list that offers them, and the drop-down
    button of one row that opens it. The picker only chooses; the rows
    propose their steps anew after a choice.

    The names are the one table of instrument kinds of the interface: the
    mixer's Express Mix badge reads them here too.  [ui] */

#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvella::ui {

/** The English name of each instrument kind, by role index. */
inline constexpr std::array<std::string_view, 24> k_stem_kind_names{
    "A male voice",     "A female voice",     "A kick drum",    "A snare drum",
    "A set of toms",    "A hi-hat",           "The overheads",  "A drum kit",
    "A bass",           "An electric guitar", "An acoustic guitar", "A piano or keys",
    "A synth",          "A string section",   "Brass or winds", "Something else",
    "Backing vocals",   "Congas, bongos or djembe", "A cajón", "A shaker or maracas",
    "A tambourine",     "A cowbell or woodblock",   "Claps or snaps", "Whistling",
};

/** The kind each family of a bus stores, in the order the bus list offers
    them: voices, drums, percussion, bass, guitars, keys and synths, strings
    and winds, a mix of everything. */
inline constexpr std::array<std::uint8_t, 8> k_stem_family_kinds{ 16, 7, 17, 8, 9, 11, 13, 15 };

/** The order of the instrument list, family by family. */
inline constexpr std::array<std::uint8_t, 24> k_stem_kind_order{ 0, 1, 16, 23, 2,  3,  4,  5,  6,  7,  17, 18,
                                                                 19, 20, 21, 22, 8, 9, 10, 11, 12, 13, 14, 15 };

/** The translated name of a kind: the family it belongs to for a bus
    ("Drums" for a kick drum), the instrument for a track. A kind outside
    the 24 reads as "something else".  [ui] */
std::string_view stem_kind_name(bool bus, std::uint8_t kind);

/** The open list of the picker: for a bus the eight families, for a track
    the 24 kinds under upper-cased family headings in `heading` colour; the
    entry of `kind` is selected. A click on another kind, or on any while
    the kind was not found, sets `kind`, makes `found_by` Chosen and gives
    true.  [ui] */
bool stem_kind_list(editors::Ui& ui, bool bus, std::uint8_t& kind, FoundBy& found_by, editors::Rgba heading);

/** The drop-down button of one row, `width` wide, its id made from `word`
    and `index`: the kind's name, or an invitation in amber with a tooltip
    while the kind was not found; its list at most 640 high. True in the
    frame a choice changed the proposal's kind or settled it.  [ui] */
bool stem_kind_picker(editors::Ui& ui, std::string_view word, std::size_t index, TrackProposal& proposal, bool bus,
                      float width);

} // namespace orvella::ui
