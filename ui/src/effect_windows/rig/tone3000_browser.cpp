#include "effect_windows/rig/tone3000_browser.hpp"

#include "effect_windows/rig/rig_editor.hpp"

#include "dialogs/dialog_controls.hpp"
#include "effect_editors/rig/tone3000/online_sign_in.hpp"

#include "orvella/ui/effect_editors/rig/capture_library.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

namespace orvella::ui {

void online_status_strip(editors::Ui& ui, RigEditorState& state) {
    const editors::Palette palette = editors::ui_palette(ui);
    const editors::FontId font = ui.style().font(editors::TextStyle::Body);
    if (state.job && state.job->cell) {
        const OnlineJobState now = read_job_state(*state.job->cell);
        std::string text;
        if (std::holds_alternative<JobWaiting>(now))
            text = std::string(editors::tr("TONE3000: finish in your browser…"));
        else if (const auto* working = std::get_if<JobWorking>(&now))
            text = working->text;
        dialog_spinner(ui, palette.text_weak);
        editors::label(ui, text, font, palette.text);
    }
    if (state.error_line)
        editors::label(ui, *state.error_line, font, editors::Rgba::rgb(232, 72, 72));
    if (state.status_line)
        editors::label(ui, *state.status_line, font, palette.accent);
}

void start_sign_in(RigEditorState& state) {
    const std::optional<std::filesystem::path> library = capture_library_folder();
    if (!library)
        return;
    state.error_line.reset();
    auto cell = begin_sign_in(*library);
    if (!cell) {
        state.error_line = cell.error().message;
        return;
    }
    OnlineJob job;
    job.target = JobTarget::Auto;
    job.cell = std::move(*cell);
    state.job = std::move(job);
}

// The window's tabs and tone lists come with the online service's client;
// the dialog's frame already opens and closes around this.
void tone3000_browser(editors::Ui& ui, BrowserView& view, BrowserPart part) {
    if (part == BrowserPart::Body && view.state != nullptr)
        online_status_strip(ui, *view.state);
}

} // namespace orvella::ui
