#pragma once
/** Naming the variations of a drum pattern: the name menu, where a name is
    picked from five ready ones, typed, or taken away, and the undoable edit
    that stores it in the clip's `variation_names`. The menu only reports
    the choice; whoever draws it (the chain row's bar menu, the sequencer
    header) hands it to `name_variation` after drawing. The text being
    typed lives in the sequencer's `typed_names` until a name is chosen.

    Interface thread.  [ui] */

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace orvella {
struct History;
}

namespace orvella::editors {
class Ui;
}

namespace orvella::ui::drums {

/** A choice made in the name menu: a name, or none to show the letter
    again. */
struct VariationNameChoice {
    std::optional<std::string> name{};

    friend bool operator==(const VariationNameChoice&, const VariationNameChoice&) = default;
};

/** Gives variation `value` of clip `clip_id` the name (made unique among
    the clip's other names) or takes its name away, as one undo step "Name
    the variation"; nothing is recorded when that changes nothing or the
    clip is gone. The text typed for `value` goes in every case.  [ui] */
void name_variation(History& history, std::map<std::uint8_t, std::string>& typed_names, std::uint64_t clip_id,
                    std::uint8_t value, std::optional<std::string> name);

/** One drawing of the name menu of variation `value`, inside an open
    menu: the ready names, the field on `typed_names`' entry for `value`
    (made from its name or letter when missing) and, for a named variation,
    "Back to its letter". Every choice closes the menu chain; the choice of
    this drawing, or none.  [ui] */
std::optional<VariationNameChoice> variation_name_menu(editors::Ui& ui,
                                                       const std::map<std::uint8_t, std::string>& names,
                                                       std::uint8_t value,
                                                       std::map<std::uint8_t, std::string>& typed_names);

} // namespace orvella::ui::drums
