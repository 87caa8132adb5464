#pragma once
// A track's audio input: its label (In 1, In 3-4) and the input menu that
// strips and track headers open over the device's input channels.  [ui]

#include "orvella/ui/document/document.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace orvella::ui {

/** One choice of the input menu: the first device channel (from 0) and
    whether the track takes it and the next one. */
struct InputChoice {
    std::uint16_t first = 0;
    bool stereo = false;
    friend bool operator==(const InputChoice&, const InputChoice&) = default;
};

/** "In 3" for mono input 2, "In 3-4" for the pair starting there: 1-based.  [any] */
std::string input_label(std::uint16_t input, bool stereo);

/** The input menu's rows for a device of `device_inputs` channels (taken as
    1 when 0): every mono channel, then the pairs starting on even channels
    that fit; the track's `current` input last when the device lacks it.  [any] */
std::vector<InputChoice> track_input_choices(std::uint32_t device_inputs, InputChoice current);

/** The rows of the track's input menu over the document's device inputs;
    a new choice is the undo step "Track input". Leaves the menu open;
    whether a row was chosen.  [ui] */
bool track_input_menu(editors::Ui& ui, Document& document, std::uint64_t track);

} // namespace orvella::ui
