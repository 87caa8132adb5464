/*
 * Draws the preferences dialog, a navigation column beside a scrolling page with a footer below,
 * and the separate custom theme dialog. Pages edit the preferences in place and only raise flags
 * in a report, which the caller reads to act on them. Those flags are never lowered here, so the
 * caller has to start from a cleared report. A second path rebinds keys: a press is first taken
 * out of the frame's input events, then turned into a shortcut and bound to the action whose
 * capture is in progress.
 */
#include "windows/preferences/preferences_window.hpp"

#include "dialogs/dialog_controls.hpp"
#include "keys/shortcut_text.hpp"
#include "orvella/ui/menus/menu_bar.hpp"
#include "orvella/ui/windows/preferences/audio_page.hpp"
#include "windows/preferences/midi_inputs.hpp"
#include "windows/preferences/preferences_navigation.hpp"
#include "windows/preferences/plugins_page.hpp"
#include "windows/preferences/preferences_rows.hpp"
#include "windows/preferences/recording_general_rows.hpp"
#include "windows/preferences/shortcuts_page.hpp"
#include "windows/preferences/theme_chooser.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <array>
#include <utility>

namespace orvella::ui {

namespace {

using editors::InputEvent;
using editors::tr;

constexpr float k_column_margin = 8.0f;
constexpr editors::FontId k_page_title_font{ editors::semibold_family, 20.0f };
constexpr editors::FontId k_footer_font{ editors::proportional_family, 11.5f };
constexpr editors::FontId k_note_font{ editors::proportional_family, 10.5f };

// Lies four tenths of the way from the line colour to the surface, or the reverse, as `mix` weighs
// them; the frame of the navigation column uses it.
editors::Rgba column_border(const editors::Palette& p) noexcept { return editors::mix(p.line, p.surface, 0.4f); }

} // namespace

// Takes the first key press and leaves later ones in the list. For the events text "a", K down,
// text "k", K up, it returns K and leaves text "a" and K up. Without a press the list is
// untouched.
std::optional<KeyPress> take_capture_press(std::vector<InputEvent>& events) {
    const auto press = std::find_if(events.begin(), events.end(),
                                    [](const InputEvent& e) { return e.kind == InputEvent::Kind::Key && e.pressed; });
    if (press == events.end())
        return std::nullopt;
    // Copied out before the erasures below, which destroy the event.
    const KeyPress taken{ press->key, press->modifiers };
    const auto at = press - events.begin();
    // The text the press typed comes after it; earlier text was typed
    // before the capture's key and stays.
    auto rest = std::remove_if(events.begin() + at + 1, events.end(),
                               [](const InputEvent& e) { return e.kind == InputEvent::Kind::Text; });
    events.erase(rest, events.end());
    // The press goes last: erasing it first would shift the following events by one, while the
    // text after it can be removed without moving it.
    events.erase(events.begin() + at);
    return taken;
}

// The key is stored by name, as an owned string, so the shortcut does not depend on the press
// afterwards.
Shortcut captured_shortcut(const KeyPress& press) {
    Shortcut shortcut;
    shortcut.key = std::string(editors::key_name(press.key));
    shortcut.command = press.modifiers.command;
    shortcut.shift = press.modifiers.shift;
    shortcut.alt = press.modifiers.alt;
    return shortcut;
}

std::string reassignment_notice(const Shortcut& shortcut, Action previous, Action action) {
    // Named placeholders let a translation put the shortcut and the two actions in another order.
    // The action labels are translated before they are filled in.
    return editors::fill_placeholders(tr("{shortcut} was used by \"{previous}\"; it now runs \"{action}\"."),
                                      { { "shortcut", shortcut_text(shortcut, false) },
                                        { "previous", std::string(tr(action_label(previous))) },
                                        { "action", std::string(tr(action_label(action))) } });
}

// Returns true only when a binding was made, so the caller can tell a changed keymap from a
// cancelled or absent capture.
bool finish_capture(PreferencesWindowState& state, Keymap& keymap, const KeyPress& press) {
    // Clearing the capture first ends it on every path below, including the cancelled one.
    const std::optional<Action> action = std::exchange(state.capturing, std::nullopt);
    if (!action)
        return false;
    // Escape alone cancels and leaves the keymap and the last status message as they are. With a
    // modifier, such as Shift+Escape, it is bound like another key.
    if (press.key == editors::Key::Escape && !press.modifiers.any())
        return false;
    const Shortcut shortcut = captured_shortcut(press);
    // `bind` yields the action that held the shortcut before, if there was one. Otherwise the
    // message is cleared, so that a notice from an earlier capture does not linger.
    if (const std::optional<Action> previous = Keymap::bind(keymap, shortcut, *action))
        state.status_message = reassignment_notice(shortcut, *previous, *action);
    else
        state.status_message.reset();
    return true;
}

// The id is a fixed word while the title is translated, so changing the language does not change
// the id. The dialog is not modal, unlike the custom theme one.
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

// The two escaped bytes are a middle dot in UTF-8. Only the sentence after it is translated.
std::string preferences_footer_text() {
    return "Orvella " + std::string(k_program_version) + "  \xC2\xB7  " +
           std::string(tr("Changes apply at once and are kept."));
}

// Expects text that is already translated; it is wrapped and drawn as given.
void note_label(editors::Ui& ui, std::string_view text) {
    dialog_wrapped_text(ui, text, k_note_font, editors::ui_palette(ui).text_weak);
}

void preferences_window(editors::Ui& ui, PreferencesInputs& in) {
    UiPrefs& prefs = in.prefs;
    PreferencesReport& report = in.report;
    // One flag for all sections of the page; it reaches the report once, after the switch.
    bool changed = false;
    switch (in.state.page) {
    case PreferencesPage::Appearance:
        preferences_section(ui, "Theme", [&](editors::Ui& u) {
            theme_section(u, prefs, in.state.custom_theme_open, changed);
        });
        preferences_section(ui, "Interface", [&](editors::Ui& u) { interface_section(u, prefs, changed); });
        break;
    case PreferencesPage::General:
        preferences_section(ui, "Transport", [&](editors::Ui& u) { transport_section(u, prefs, changed); });
        // The section exists only under Wayland; the updates section below is likewise left out
        // when the program runs sandboxed.
        if (in.environment.wayland)
            preferences_section(ui, "Windows", [&](editors::Ui& u) { windows_section(u, prefs, changed); });
        if (!in.environment.sandboxed)
            preferences_section(ui, "Updates", [&](editors::Ui& u) { updates_section(u, prefs, changed); });
        break;
    case PreferencesPage::Audio:
        // Without an audio host the page shows no card at all, because the panel needs a host to
        // refer to.
        if (in.audio_host == nullptr)
            break;
        preferences_section(ui, "", [&](editors::Ui& u) {
            // Only the vertical spacing becomes 6 points; the horizontal one is read back from the
            // style. The pop must follow the panel directly, or the spacing would leak into later
            // items.
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { ImGui::GetStyle().ItemSpacing.x, 6.0f });
            const AudioChange change = system_check_panel(u, in.state.audio_panel, *in.audio_host);
            ImGui::PopStyleVar();
            // The empty alternative means nothing happened in this frame. Skipping it keeps a
            // change already in the report from being overwritten.
            if (!std::holds_alternative<std::monostate>(change))
                report.audio_change = change;
        });
        break;
    case PreferencesPage::Recording:
        preferences_section(ui, "Input monitoring",
                            [&](editors::Ui& u) { input_monitoring_section(u, prefs, changed); });
        preferences_section(ui, "Takes", [&](editors::Ui& u) { takes_section(u, prefs, changed); });
        break;
    case PreferencesPage::Midi: {
        // Static because the list function receives a pointer; it stands for "no port connected"
        // when the caller supplies no list.
        static const std::vector<std::string> none_connected;
        // A system handed in by the caller takes precedence; ALSA is the fallback.
        const midi::MidiSystem system = in.midi_system ? *in.midi_system : midi::alsa_midi_system();
        const MidiInputsChange midi =
            midi_inputs_list(ui, prefs, in.state.midi_port_cache,
                             in.connected_midi_ports ? in.connected_midi_ports : &none_connected, system);
        changed = changed || midi.changed;
        // A refresh reports the inputs as changed without marking the settings as changed, since
        // no preference was edited.
        report.midi_inputs_changed = report.midi_inputs_changed || midi.changed || midi.refresh;
        note_label(ui, tr("Notes from every enabled input play the armed instrument tracks. Right-click a fader, "
                          "knob or plugin parameter and choose MIDI learn to map a controller."));
        break;
    }
    case PreferencesPage::KeyboardShortcuts:
        shortcuts_page(ui, in.state, prefs.keymap, in.shortcut_symbols, changed);
        break;
    case PreferencesPage::Plugins:
    {
        // Gathers what the three plugin sections have in common. The scan section gets the report
        // but neither the preferences nor the flag, so it cannot mark the settings as changed.
        const PluginsPageInputs plugins{ in.plugins_enabled, in.plugin_database, in.scan_progress, in.file_dialogs };
        preferences_section(ui, "Third-party plugins",
                            [&](editors::Ui& u) { third_party_plugins_section(u, prefs, plugins, changed); });
        preferences_section(ui, "Scan", [&](editors::Ui& u) { plugin_scan_section(u, plugins, report); });
        preferences_section(ui, "Folders",
                            [&](editors::Ui& u) { plugin_folders_section(u, prefs, plugins, changed, report); });
        break;
    }
    }
    // Combined with "or", so a change reported before this call survives a frame in which nothing
    // was edited.
    report.settings_changed = report.settings_changed || changed;
}

// Both columns are placed by absolute positions measured from `origin`, and the space they take is
// declared once at the end. Navigation runs before the page, so a page picked there is already the
// one drawn in the same frame.
void preferences_body(editors::Ui& ui, PreferencesInputs& in) {
    const editors::Palette palette = editors::ui_palette(ui);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    // A window too low for the whole row shortens it, so that the footer
    // and its Done stay on the screen; both columns scroll what they lose.
    const float body_height = dialog_content_height(k_preferences_body_height, ImGui::GetIO().DisplaySize.y);
    // The frame adds a margin above and below, so 16 points are held back: with a body 400 points
    // high the navigation gets at most 384.
    const float navigation_height = std::min(k_navigation_height, body_height - 2 * k_column_margin);

    // The navigation column, in its frame.
    const editors::Rect column{ { origin.x, origin.y },
                                { origin.x + k_navigation_width + 2 * k_column_margin,
                                  origin.y + navigation_height + 2 * k_column_margin } };
    // Painted before the entries so that they lie on top. The radius is the theme's plus 2, capped
    // at 10: a corner radius of 6 gives 8, one of 12 gives 10.
    ui.painter().rect(column, std::min(static_cast<float>(palette.corner_radius) + 2.0f, 10.0f),
                      navigation_column_fill(palette), { 1.0f, column_border(palette) });
    ImGui::SetCursorScreenPos({ origin.x + k_column_margin, origin.y + k_column_margin });
    // A scrolling child is used only when the column was shortened; otherwise a plain group is
    // enough. The child has no background, so the frame painted above stays visible. Its height is
    // kept at 1 or more because the toolkit reads zero or a negative size as "fill the remaining
    // space".
    if (navigation_height < k_navigation_height) {
        ImGui::BeginChild("##preferences-navigation", { k_navigation_width, std::max(navigation_height, 1.0f) }, false,
                          ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
        preferences_navigation(ui, in.state, in.environment);
        ImGui::EndChild();
    } else {
        ImGui::BeginGroup();
        preferences_navigation(ui, in.state, in.environment);
        ImGui::EndGroup();
    }

    // The page column over the rest of the width.
    const float left = column.max.x + 24.0f;
    // What remains after the navigation width, its two 8-point margins and the 24-point gap. The
    // floor of 1 keeps a very narrow window from giving a zero or negative size, which would have
    // another meaning for the child below.
    const float page_width = std::max(width - (left - origin.x), 1.0f);
    ImGui::SetCursorScreenPos({ left, origin.y });
    ImGui::BeginGroup();
    // Holds for the title, the description and the child's contents, and is popped after the inner
    // block has closed.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { 8.0f, 6.0f });
    {
        const ColumnRightEdge edge(left + page_width);
        // Read after the navigation has run, so the title, the child's id and the contents agree
        // on the page.
        const PreferencesPage page = in.state.page;
        editors::label(ui, tr(page_title(page)), k_page_title_font, palette.text);
        const editors::FontId body = ui.style().font(editors::TextStyle::Body);
        editors::label(ui, tr(page_description(page)), body, dialog_ink(palette.text_weak, body));
        ImGui::Dummy({ 0.0f, 10.0f });
        // Measured instead of assumed, since fonts and translations alter the heading's height.
        // With 600 points of body and 70 used, the scrolling part gets 530.
        const float used = ImGui::GetCursorScreenPos().y - origin.y;
        char id[32];
        // A separate id for each page lets the toolkit keep a scroll position for each, so
        // switching pages does not carry one page's offset to another.
        std::snprintf(id, sizeof id, "##preferences-page-%u", static_cast<unsigned>(page));
        // `EndChild` stays outside the condition: the toolkit requires it even when `BeginChild`
        // returns false because nothing is visible.
        if (ImGui::BeginChild(id, { page_width, std::max(body_height - used, 1.0f) })) {
            // Keeps 12 points free at the right of the page's contents.
            const ColumnRightEdge content(ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x - 12.0f);
            // Zero means wrapping at the right end of the child's content, not at the left edge.
            ImGui::PushTextWrapPos(0.0f);
            preferences_window(ui, in);
            ImGui::PopTextWrapPos();
        }
        ImGui::EndChild();
    }
    ImGui::PopStyleVar();
    ImGui::EndGroup();

    // The row takes exactly its height, whatever the pages drew.
    ImGui::SetCursorScreenPos(origin);
    // Laid from the origin again, this item claims the full row for the layout, so the footer
    // keeps its place when the page changes.
    ImGui::Dummy({ width, body_height });
}

// The text is drawn in a box as wide as itself and as high as a button, so that it shares one row
// with "Done".
void preferences_footer(editors::Ui& ui, PreferencesInputs& in) {
    const std::string text = preferences_footer_text();
    const float text_width = ui.fonts().text_size(text, k_footer_font).x;
    dialog_painted_text(ui, text, k_footer_font, editors::ui_palette(ui).text_weak,
                        editors::Vec2{ text_width, k_dialog_button_height });
    const std::string done(tr("Done"));
    editors::same_line(k_dialog_button_gap);
    // Gets the button's label before the button is drawn, and the same translated string is then
    // drawn, so both work from one text.
    move_to_footer_right(ui, { done });
    // Only a click writes `done`; nothing here resets it.
    if (dialog_button_fill(ui, done, editors::ui_palette(ui).accent).clicked)
        in.done = true;
}

// Any part other than the footer draws the body.
void preferences_dialog_body(editors::Ui& ui, DialogPart part, PreferencesInputs& inputs) {
    if (part == DialogPart::Footer)
        preferences_footer(ui, inputs);
    else
        preferences_body(ui, inputs);
}

// Two palettes are in play: the running theme's colours the dialog's own text, and the one derived
// from the edited theme feeds the preview. The footer returns early, since it is drawn as a part
// of its own.
void custom_theme_dialog(editors::Ui& ui, DialogPart part, CustomTheme& theme, CustomThemeResults& results) {
    const editors::Palette current = editors::ui_palette(ui);
    if (part == DialogPart::Footer) {
        const std::string done(tr("Done"));
        move_to_footer_right(ui, { done });
        if (dialog_button_fill(ui, done, current.accent).clicked)
            results.done = true;
        return;
    }
    constexpr editors::FontId heading{ editors::semibold_family, 10.5f };
    dialog_note(ui, tr("Choose a background, an accent and a contrast: every other color follows, and nothing can "
                       "become unreadable."));
    ImGui::Dummy({ 0.0f, 6.0f });
    // Kept so that the right column can start level with the preview, whose group moves the cursor
    // down.
    const ImVec2 top = ImGui::GetCursorScreenPos();

    ImGui::BeginGroup();
    // Its width holds the group at 150 points or more; the right column's offset relies on the
    // same number.
    ImGui::Dummy({ 150.0f, 4.0f });
    editors::label(ui, tr("Preview"), heading, current.text_weak);
    ImGui::Dummy({ 0.0f, 2.0f });
    // Derived before the editor below runs, so an edit made in this frame shows in the preview
    // from the next one.
    const editors::Palette preview = custom_theme_palette(theme);
    (void)theme_preview_card(ui, tr("Custom"), preview, false);
    ImGui::Dummy({ 0.0f, 6.0f });
    palette_swatches(ui, preview);
    ImGui::Dummy({ 0.0f, 8.0f });
    ImGui::EndGroup();

    // The 150-point preview column plus a 20-point gap puts the editor 170 points to the right of
    // the start.
    ImGui::SetCursorScreenPos({ top.x + 150.0f + 20.0f, top.y });
    ImGui::BeginGroup();
    ImGui::Dummy({ 0.0f, 4.0f });
    editors::label(ui, tr("Colors and shapes"), heading, current.text_weak);
    ImGui::Dummy({ 0.0f, 2.0f });
    custom_theme_editor(ui, theme, results.changed, current.text_weak);
    // Asked after the editor has run, so the notes describe the theme including this frame's edit.
    const ThemeAdjustments adjusted = theme_adjustments(theme);
    // One gap serves both notes and is dropped when neither appears.
    if (adjusted.background || adjusted.accent)
        ImGui::Dummy({ 0.0f, 10.0f });
    if (adjusted.background)
        editors::label(ui, tr("The background is kept clearly dark or clearly light, and lightly colored."),
                       ui.style().font(editors::TextStyle::Body), current.text_weak);
    if (adjusted.accent)
        editors::label(ui, tr("The accent is adjusted to stand out from the background and from the record red."),
                       ui.style().font(editors::TextStyle::Body), current.text_weak);
    ImGui::Dummy({ 0.0f, 8.0f });
    ImGui::EndGroup();
}

} // namespace orvella::ui
