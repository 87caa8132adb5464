/*
 * Lists the MIDI input ports as check boxes and edits the preferences' list of disabled ports in
 * place. The port names persist in the caller's `cache` between frames, so the system is asked
 * again only after the cache was emptied. Saving is left to the caller, who learns of an edit from
 * the returned flags.
 */
#include "windows/preferences/midi_inputs.hpp"

#include "dialogs/dialog_controls.hpp"
#include "orvella/ui/windows/preferences/audio_page.hpp"
#include "windows/preferences/preferences_rows.hpp"
#include "windows/preferences/page_layout.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <algorithm>

namespace orvella::ui {

namespace {

using editors::tr;

using preferences_layout::space;

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

bool set_midi_input_enabled(UiPrefs& prefs, const std::string& port, bool enabled) {
    std::vector<std::string>& off = prefs.midi_disabled;
    if (!enabled) {
        // Keeps a name from being added twice; a repeated switch-off reports no change.
        if (listed(off, port))
            return false;
        off.push_back(port);
        return true;
    }
    // `remove` moves the kept names forward and returns their new end. The comparison must come
    // before `erase`, which invalidates that iterator and the old end.
    const auto kept = std::remove(off.begin(), off.end(), port);
    const bool removed = kept != off.end();
    off.erase(kept, off.end());
    return removed;
}

MidiInputsChange midi_inputs_list(editors::Ui& ui, UiPrefs& prefs, std::optional<std::vector<std::string>>& cache,
                                  const std::vector<std::string>* connected, const midi::MidiSystem& system) {
    if (!cache)
        cache = midi::midi_input_ports(system);
    // A copy, so the loop does not depend on the cache staying filled.
    const std::vector<std::string> ports = *cache;
    MidiInputsChange change;
    ImGui::PushID("midi-inputs");
    preferences_section(ui, "Inputs", [&](editors::Ui& u) {
        const editors::Palette palette = editors::ui_palette(u);
        if (ports.empty())
            editors::label(u, tr("No MIDI input found."), u.style().font(editors::TextStyle::Body), palette.text_weak);
        for (std::size_t i = 0; i < ports.size(); ++i) {
            const std::string& port = ports[i];
            if (i > 0)
                section_separator(u);
            bool on = !listed(prefs.midi_disabled, port);
            ImGui::PushID(static_cast<int>(i));
            // The name as the system gives it, never read as a format.
            if (editors::check_box((port + "##port").c_str(), &on))
                change.changed = set_midi_input_enabled(prefs, port, on) || change.changed;
            ImGui::PopID();
            // Uses `on` after the click, so a port switched off in this frame loses its mark at
            // once. A null `connected` means no port is marked.
            if (on && connected != nullptr && !listed(*connected, port)) {
                editors::same_line(8.0f);
                editors::label(u, tr("unavailable"), u.style().font(editors::TextStyle::Body), k_status_amber);
            }
        }
        space(8.0f);
        if (dialog_button_fill(u, tr("Refresh"), std::nullopt).clicked)
            change.refresh = true;
    });
    ImGui::PopID();
    // Emptied only after the card is drawn; the next call fills it again.
    if (change.refresh)
        cache.reset();
    return change;
}

} // namespace orvella::ui
