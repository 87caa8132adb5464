/*
 * Draws the metronome and reference rows one frame at a time and reports clicks through the
 * references it is given, keeping nothing between frames. The sound list, its names and the bar
 * choices feed the caller's drop-down and segmented controls. The two footers put a button at the
 * right end of the row by handing the same label first to the placement and then to the button, so
 * the two must stay the same text.
 */
#include "transport/window_rows.hpp"

#include "dialogs/dialog_controls.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <imgui.h>

#include <string>

namespace orvella::ui {

using editors::tr;

namespace {

// The drop-down shows the sounds in this order, and one missing here could not be chosen.
constexpr std::array<MetronomeSound, 5> k_sounds{ MetronomeSound::Beep, MetronomeSound::Woodblock,
                                                  MetronomeSound::Clave, MetronomeSound::Cowbell,
                                                  MetronomeSound::HiHat };

} // namespace

MetronomeSettings default_metronome(bool enabled) {
    // A throwaway project supplies the values, so the reset follows whatever `Project::create`
    // gives a new project; 48000 is just the rate it is created at.
    MetronomeSettings settings = Project::create({}, 48000).metronome;
    settings.enabled = enabled;
    return settings;
}

void metronome_footer(editors::Ui& ui, bool& close, MetronomeSettings& settings) {
    const std::string_view defaults = tr("Default settings");
    editors::Response reset = dialog_button_fill(ui, defaults, std::nullopt);
    editors::attach_tooltip(reset, tr("Back to the settings of a new project, the click kept on or off"));
    if (reset.clicked)
        settings = default_metronome(settings.enabled);
    const std::string_view label = tr("Close");
    ImGui::SameLine(0.0f, k_dialog_button_gap);
    move_to_footer_right(ui, { label });
    close = dialog_button_fill(ui, label, std::nullopt).clicked;
}

std::string_view metronome_sound_name(MetronomeSound sound) {
    switch (sound) {
    case MetronomeSound::Beep: return tr("Beep");
    case MetronomeSound::Woodblock: return tr("Wood block");
    case MetronomeSound::Clave: return tr("Clave");
    case MetronomeSound::Cowbell: return tr("Cowbell");
    case MetronomeSound::HiHat: return tr("Hi-hat");
    }
    // Reached by a value outside the enumerators, for example one cast from a number, which then
    // reads as a beep.
    return tr("Beep");
}

bool metronome_sound_list(MetronomeSound& sound) {
    bool changed = false;
    for (const MetronomeSound entry : k_sounds) {
        // `Selectable` needs a null-terminated string, which a string_view does not promise, hence
        // the copy.
        const std::string name(metronome_sound_name(entry));
        // `Selectable` also returns true for a click on the current entry; the second test keeps
        // that from being reported as a change.
        if (ImGui::Selectable(name.c_str(), entry == sound) && entry != sound) {
            sound = entry;
            changed = true;
        }
    }
    return changed;
}

std::array<SegmentOption<std::uint32_t>, 4> metronome_bar_options() {
    return { {
        { std::string(tr("Off")), 0 },
        { std::string(tr("1 bar")), 1 },
        { std::string(tr("2 bars")), 2 },
        { std::string(tr("4 bars")), 4 },
    } };
}

bool pre_roll_control(editors::Ui& ui, std::uint32_t& pre_roll,
                      const std::array<SegmentOption<std::uint32_t>, 4>& options) {
    ImGui::PushID("pre-roll");
    const bool changed = segmented_control_array(ui, pre_roll, options);
    ImGui::PopID();
    return changed;
}

void reference_footer(editors::Ui& ui, const std::optional<ReferenceTrack>& reference, bool hearing, bool& choose,
                      std::optional<bool>& listening) {
    const editors::Rgba accent = editors::ui_palette(ui).accent;
    if (!reference) {
        const std::string_view label = tr("Choose a song…");
        move_to_footer_right(ui, { label });
        if (dialog_button_fill(ui, label, accent).clicked)
            choose = true;
        return;
    }
    const std::string_view label = hearing ? tr("Back to the mix") : tr("Hear the reference");
    move_to_footer_right(ui, { label });
    editors::Response button = dialog_button_fill(ui, label, accent);
    editors::attach_tooltip(button, tr("Also with the REF button of the transport bar"));
    if (button.clicked)
        listening = !hearing;
}

} // namespace orvella::ui
