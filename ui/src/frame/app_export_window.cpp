// The export window's frame inside the App: the window switch, the message
// of the last export operation and the export settings of the preferences.
#include "orvella/ui/frame/app.hpp"

#include "windows/export_window/export_window.hpp"

namespace orvella::ui {

void App::export_window_step(editors::Ui& ui) {
    if (!document_)
        return;
    ExportWindowOwner owner{ windows_.export_open, windows_.export_message, prefs_.export_settings, file_dialogs_.get(),
                             [this] { save_layout(write_layout_json(layout_)); } };
    export_window_frame(ui, *document_, owner);
}

} // namespace orvella::ui
