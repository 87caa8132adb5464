#pragma once
/** The drum machine editor's first tab, named after the selected pad: its
    heading and model, a large overview of its sound, its sample file with
    loading and removing, the "Sound" card (level, pan, tune), then the
    envelope, pitch, filter and sends cards. Every knob is bound by the
    pad's parameter ids through the insert's access; the tab keeps nothing
    and follows the selected pad every frame.

    Interface thread.  [ui] */

#include "orvella/editors/controls/param_sections.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace orvella::editors {
class Ui;
}

namespace orvella::ui {
class FileDialogs;
class InsertParamHost;
}

namespace orvella::ui::drums {

/** The four cards below the header for the voice `id`: envelope, pitch,
    filter and sends.  [ui] */
std::vector<editors::ParamSection> pad_sound_cards(std::string_view id);

/** One frame of the tab for `selected_pad` (above 15 shows 15). Without
    `dialogs` the sample row offers no "Load…".  [ui] */
void pad_sound_tab(editors::Ui& ui, InsertParamHost& host, std::span<const float> meters, std::uint64_t selected_pad,
                   FileDialogs* dialogs);

} // namespace orvella::ui::drums
