#include "effect_windows/rig/tone3000_browser.hpp"

namespace orvella::ui {

// The window's tabs and tone lists come with the online service's client;
// the dialog's frame already opens and closes around this.
void tone3000_browser(editors::Ui& ui, BrowserView& view, BrowserPart part) {
    (void)ui;
    (void)view;
    (void)part;
}

} // namespace orvella::ui
