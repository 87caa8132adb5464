#include "effect_windows/rig/rig_picker.hpp"

namespace orvella::ui {

// The amp cards and the library pane come with the picker window; the
// dialog's frame already opens, closes and loads a choice around this.
void rig_picker_window(editors::Ui& ui, RigPickerCall& call, PickerPart part) {
    (void)ui;
    (void)call;
    (void)part;
}

} // namespace orvella::ui
