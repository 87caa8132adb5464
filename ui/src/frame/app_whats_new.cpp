// The App's What's new window and its opening after an update.
#include "orvella/ui/frame/app.hpp"

#include "windows/whats_new/whats_new_window.hpp"

#include <orvella/editors/text/translation.hpp>

namespace orvella::ui {

void App::whats_new_window(editors::Ui& ui) {
    const auto sections = whats_new_select(whats_new_text(editors::french_active()), windows_.whats_new_range);
    bool close = false;
    const bool closed = show_dialog(ui, whats_new_spec(), [&](editors::Ui& body, DialogPart part) {
        whats_new_body(body, part, sections, close);
    });
    if (closed || close)
        windows_.whats_new_open = false;
}

void App::open_whats_new_after_update() {
    if (whats_new_checked_)
        return;
    whats_new_checked_ = true;
    const std::optional<std::string> seen = prefs_.seen_version;
    if (seen == k_program_version)
        return;
    // On a fresh installation the setup assistant has the first frame; the
    // version is stored as seen all the same, so its notes never show later.
    if (whats_new_may_show() &&
        !whats_new_since(whats_new_text(editors::french_active()), seen ? std::optional<std::string_view>(*seen)
                                                                        : std::nullopt)
             .empty()) {
        windows_.whats_new_open = true;
        windows_.whats_new_range = seen ? WhatsNewRange{ WhatsNewRange::Kind::Since, *seen }
                                        : WhatsNewRange{ WhatsNewRange::Kind::CurrentOnly, {} };
    }
    prefs_.seen_version = std::string(k_program_version);
    save_layout(prefs_.layout);
}

} // namespace orvella::ui
