#pragma once
// The effect browser's side of the Mixer and Track strip panes, run once per
// frame for each of them (also while the pane is hidden): the preset steps
// controllers queued, the send settings and routing-error dialogs, the
// picker window while a target is set, and a pick carried out on the frame
// after it was made.  [ui]

#include "orvella/core/project.hpp"
#include "orvella/plugins/plugin_scanner.hpp"
#include "orvella/ui/browser/effect_picker.hpp"
#include "orvella/ui/effect_windows/effect_window_host.hpp"
#include "orvella/ui/mixer/pane_state.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace orvella::ui {

class Document;

/** What the panel reads besides its pane: the saved chains, the presets
    the queued steps go through, the picker's files, and the plug-in scan
    running now (null: none). */
struct EffectPanelPlaces {
    std::optional<std::filesystem::path> chains{};
    EffectHostPlaces presets{};
    PickerPlaces picker{};
    plugins::ScanProgress* scan = nullptr;

    /** The process's folders and favourites.  [ui] */
    static EffectPanelPlaces of_process(plugins::ScanProgress* scan = nullptr);
};

/** The name of the picker's target under its title: the track's or clip's
    name ("?" when gone) or "Master", with " · Monitoring" for the
    monitoring part; translated.  [ui] */
std::string picker_subtitle(const Project& project, PickerTarget target);

/** Takes the document's whole queue of preset steps and applies each to
    its insert (branches searched), dropping those whose insert is gone.  [ui] */
void carry_out_preset_steps(Document& document, const EffectHostPlaces& places);

/** One frame of the pane's effect browser side in `ui`'s window.  [ui] */
void effect_browser(PaneState& view, editors::Ui& ui, const EffectPanelPlaces& places = EffectPanelPlaces::of_process());

} // namespace orvella::ui
