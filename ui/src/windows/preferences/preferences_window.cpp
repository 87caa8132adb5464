#include "windows/preferences/preferences_window.hpp"

#include "dialogs/dialog_controls.hpp"
#include "keys/shortcut_text.hpp"
#include "windows/preferences/preferences_stand_ins.hpp"

#include <orvella/editors/translation.hpp>
#include <orvella/editors/widgets.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <utility>

namespace orvella::ui {

namespace {

using editors::InputEvent;
using editors::tr;

constexpr std::size_t k_shortcuts_section = 5;

/** The sections' names, in section order. */
constexpr std::array<std::string_view, 6> k_sections{ "General", "Audio", "MIDI", "Plugins", "Appearance",
                                                      "Keyboard shortcuts" };

} // namespace

std::optional<KeyPress> take_capture_press(std::vector<InputEvent>& events) {
    const auto press = std::find_if(events.begin(), events.end(),
                                    [](const InputEvent& e) { return e.kind == InputEvent::Kind::Key && e.pressed; });
    if (press == events.end())
        return std::nullopt;
    const KeyPress taken{ press->key, press->modifiers };
    const auto at = press - events.begin();
    // The text the press typed comes after it; earlier text was typed
    // before the capture's key and stays.
    auto rest = std::remove_if(events.begin() + at + 1, events.end(),
                               [](const InputEvent& e) { return e.kind == InputEvent::Kind::Text; });
    events.erase(rest, events.end());
    events.erase(events.begin() + at);
    return taken;
}

Shortcut captured_shortcut(const KeyPress& press) {
    Shortcut shortcut;
    shortcut.key = std::string(editors::key_name(press.key));
    shortcut.command = press.modifiers.command;
    shortcut.shift = press.modifiers.shift;
    shortcut.alt = press.modifiers.alt;
    return shortcut;
}

std::string reassignment_notice(const Shortcut& shortcut, Action previous, Action action) {
    return editors::fill_placeholders(tr("{shortcut} was used by \"{previous}\"; it now runs \"{action}\"."),
                                      { { "shortcut", shortcut_text(shortcut, false) },
                                        { "previous", std::string(tr(action_label(previous))) },
                                        { "action", std::string(tr(action_label(action))) } });
}

bool finish_capture(PreferencesState& state, Keymap& keymap, const KeyPress& press) {
    const std::optional<Action> action = std::exchange(state.capture, std::nullopt);
    if (!action)
        return false;
    if (press.key == editors::Key::Escape && !press.modifiers.any())
        return false;
    const Shortcut shortcut = captured_shortcut(press);
    if (const std::optional<Action> previous = Keymap::bind(keymap, shortcut, *action))
        state.reassignment_notice = reassignment_notice(shortcut, *previous, *action);
    else
        state.reassignment_notice.reset();
    return true;
}

DialogSpec preferences_dialog_spec() {
    return { .subtitle = std::string(tr("How Orvella looks, sounds and works, for every project")),
             .id = "preferences",
             .title = std::string(tr("Preferences")),
             .width = 1000.0f,
             .modal = false };
}

DialogSpec custom_theme_dialog_spec() {
    return { .subtitle = std::string(tr("Your own colors, kept readable whatever you choose.")),
             .id = "custom-theme",
             .title = std::string(tr("Custom theme")),
             .width = 660.0f,
             .modal = true };
}

// STAND-IN: the section's name, what the frame already keeps for it and the
// stand-in note; the pages with their rows and search replace this body.
void preferences_window(editors::Ui& ui, DialogPart part, PreferencesInputs& inputs) {
    if (part == DialogPart::Footer) {
        move_to_footer_right(ui, { tr("Close") });
        bool close = false;
        dialog_close_button(close, ui);
        inputs.results.close = close;
        return;
    }
    const std::size_t section = std::min(inputs.section, k_sections.size() - 1);
    setup_section_label(ui, k_sections[section]);
    if (section == k_shortcuts_section) {
        if (inputs.state.capture)
            dialog_text(ui, editors::fill_placeholders(tr("Press the new key for \"{action}\", or Escape to cancel."),
                                                       { { "action", std::string(tr(action_label(*inputs.state.capture))) } }));
        if (inputs.state.reassignment_notice)
            dialog_note(ui, *inputs.state.reassignment_notice);
    }
    if (inputs.scan_progress)
        dialog_note(ui, editors::fill_placeholders(tr("Scanning plugins: {percent} %"),
                                                   { { "percent", std::to_string(static_cast<int>(*inputs.scan_progress * 100.0f)) } }));
    stand_in_note(ui);
}

// STAND-IN: the theme's settings are not editable yet; "Apply" takes the
// stored custom theme as it is.
void custom_theme_dialog(editors::Ui& ui, DialogPart part, CustomTheme& theme, CustomThemeResults& results) {
    (void)theme;
    if (part == DialogPart::Footer) {
        const std::string cancel(tr("Cancel"));
        const std::string apply(tr("Apply"));
        move_to_footer_right(ui, { cancel, apply });
        if (dialog_button_fill(ui, cancel, std::nullopt).clicked)
            results.close = true;
        editors::same_line(k_dialog_button_gap);
        if (dialog_button(ui, apply, true).clicked)
            results.applied = results.close = true;
        return;
    }
    stand_in_note(ui);
}

} // namespace orvella::ui
