/*
 * Draws the setup assistant, four pages with a footer, from a SetupInputs that carries the state,
 * the preferences and a set of results. Choices are written at once into the preferences or the
 * state, while moving to another page, closing, finishing and saving are only asked for through
 * the results, which the caller has to carry out. open_setup has to prepare the state before the
 * first frame. setup_window_ui is then called for each part of the dialog card and leads to the
 * current page or to the button row.
 */
#include "windows/setup_assistant/setup_assistant.hpp"

#include "dialogs/dialog_controls.hpp"
#include "orvella/ui/dialogs/dialog_window.hpp"
#include "orvella/ui/windows/preferences/audio_page.hpp"
#include "windows/preferences/midi_inputs.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <utility>

namespace orvella::ui {

namespace {

using editors::tr;

constexpr float k_min_content_height = 500.0f;
constexpr float k_box_size = 16.0f;
constexpr editors::FontId k_body_font{ editors::proportional_family, 13.0f };
// The order is that of the cases in setup_page, and k_last_page has to stay one less than the
// number of names: a new page means changing all three.
constexpr std::array<std::string_view, 4> k_steps{ "Welcome", "Audio", "MIDI", "Layout" };
constexpr std::size_t k_last_page = 3;

void space(float points) { ImGui::Dummy(ImVec2(0.0f, points)); }

void welcome_page(editors::Ui& ui, SetupInputs& in) {
    // One flag gathers all three choices, so several changes still ask for a single save. Without
    // a change the result is left alone, since something else may have set it.
    bool changed = false;
    setup_section_label(ui, "Language");
    setup_language_choice(ui, in.prefs.language, changed);
    space(8.0f);
    space(6.0f);
    setup_section_label(ui, "Theme");
    setup_theme_choice(ui, in.prefs.theme, changed);
    space(8.0f);
    space(6.0f);
    setup_section_label(ui, "Keyboard shortcuts");
    dialog_note(ui, tr("Coming from another program? Use the shortcuts you know."));
    setup_keymap_choice(ui, in.prefs.keymap, changed);
    space(8.0f);
    if (changed)
        in.results.save = true;
}

void layout_page(editors::Ui& ui, SetupInputs& in) {
    SetupAssistantState& s = in.state;
    setup_section_label(ui, "One screen");
    for (std::size_t i = 0; i < k_one_screen_layouts.size(); ++i) {
        if (i > 0)
            editors::same_line(k_setup_card_gap);
        const LayoutPreset preset = k_one_screen_layouts[i];
        // A click only records the choice in the state; no panel is moved here.
        if (layout_preset_picker(ui, preset, s.layout == preset, true).clicked)
            s.layout = preset;
    }
    space(8.0f);
    space(8.0f);
    setup_section_label(ui, "Two screens");
    const bool two = s.monitors.size() >= 2;
    // With one screen the card is still drawn, but the second test of `two` keeps a click on it
    // from choosing a layout that needs two.
    if (layout_preset_picker(ui, LayoutPreset::TwoScreens, s.layout == LayoutPreset::TwoScreens, two).clicked && two)
        s.layout = LayoutPreset::TwoScreens;
    if (!two)
        dialog_note(ui, tr("Only one screen was found. Plug in another one, then open this assistant again from "
                           "the Help menu."));
    space(8.0f);
    // When sandboxed the row is not shown, and check_updates stays as it was before.
    if (!in.sandboxed) {
        space(8.0f);
        setup_check_row(ui, tr("Check once a day whether a new version is out"), s.check_updates,
                        tr("Only a short version file is downloaded from the web site: nothing about you or your "
                           "projects is sent."));
    }
    dialog_note(ui, tr("Panels can be moved, shown and hidden at any time from the View menu."));
}

void button_row(editors::Ui& ui, SetupInputs& in) {
    // Held for the whole row: the step itself is not changed here, so the labels, the layout and
    // the page asked for agree within a frame.
    const std::size_t page = in.state.step;
    const std::string skip(tr("Skip"));
    if (dialog_button_fill(ui, skip, std::nullopt).clicked)
        in.results.close = true;
    const std::string primary(tr(page >= k_last_page ? "Finish" : "Next"));
    const std::string back(tr("Back"));
    editors::same_line(k_dialog_button_gap);
    // The labels measured have to match the buttons drawn below, or the group would not end at the
    // right edge. The first page has no "Back".
    if (page > 0)
        move_to_footer_right(ui, { back, primary });
    else
        move_to_footer_right(ui, { primary });
    if (page > 0) {
        // The page number is unsigned; the test around this button keeps page 0 from wrapping
        // round to a huge number.
        if (dialog_button_fill(ui, back, std::nullopt).clicked)
            in.results.page = page - 1;
        editors::same_line(k_dialog_button_gap);
    }
    if (dialog_button(ui, primary, true).clicked) {
        // "At least" the last page, as setup_page too shows the layout page for any step from 3
        // up.
        if (page >= k_last_page)
            in.results.finished = true;
        else
            in.results.page = page + 1;
    }
}

void setup_page(editors::Ui& ui, SetupInputs& in) {
    const float top = ImGui::GetCursorScreenPos().y;
    setup_step_row(ui, k_steps, in.state.step);
    space(10.0f);
    switch (in.state.step) {
    case 0:
        welcome_page(ui, in);
        break;
    case 1:
        // Without an audio host the page holds nothing but the row of steps.
        if (in.audio_host != nullptr)
            in.results.audio = system_check_panel(ui, in.state.audio_panel, *in.audio_host);
        break;
    case 2: {
        // The setup opens no input of its own: nothing is called unavailable.
        const MidiInputsChange change =
            midi_inputs_list(ui, in.prefs, in.state.midi_port_cache, nullptr, in.midi_system);
        if (change.changed)
            in.results.save = true;
        // A refresh asks for the inputs to be looked at again but changes no preference, so it
        // does not ask for a save.
        if (change.changed || change.refresh)
            in.results.midi_inputs_changed = true;
        break;
    }
    default:
        layout_page(ui, in);
        break;
    }
    // The same height on every page, so the window does not jump.
    const float used = ImGui::GetCursorScreenPos().y - top;
    // A page that used 340 points gets 160 more; one that used 500 or more is left as it is.
    if (used < k_min_content_height)
        space(k_min_content_height - used);
}

} // namespace

void open_setup(SetupAssistantState& setup, std::vector<editors::Rect> monitors) {
    // The count is read before the list is moved into the state below; after the move it could no
    // longer be relied on. Two or more screens preselect the layout for two.
    setup.layout = monitors.size() > 1 ? LayoutPreset::TwoScreens : LayoutPreset::Classic;
    setup.monitors = std::move(monitors);
    // What an earlier opening had gathered is dropped, so names, audio panel and MIDI ports start
    // afresh, and the update box is ticked again even if it was cleared before.
    setup.names.reset();
    setup.audio_panel = {};
    setup.midi_port_cache.reset();
    setup.step = 0;
    setup.open = true;
    setup.check_updates = true;
}

std::string_view setup_subtitle(std::size_t page) {
    switch (page) {
    case 0: return tr("Your language, your look and the shortcuts you know");
    case 1: return tr("The sound card Orvella plays and records through");
    case 2: return tr("The keyboards and controllers that play the instruments");
    default: return tr("Where the panels go");
    }
}

DialogSpec setup_dialog_spec(std::size_t page) {
    // Designated initializers have to follow the order in which DialogSpec declares its members,
    // so these lines cannot be sorted freely.
    return { .subtitle = std::string(setup_subtitle(page)),
             .id = "setup",
             .title = std::string(tr("Welcome to Orvella")),
             .width = 680.0f,
             .modal = true };
}

bool setup_check_row(editors::Ui& ui, std::string_view label, bool& value, std::string_view hover_text) {
    const float text_width = ui.fonts().text_size(label, k_body_font).x;
    ImGui::PushID("check-row");
    // The clickable area covers the box, the gap and the label, so a click on the words counts
    // too.
    editors::Response row = ui.allocate({ k_box_size + 8.0f + text_width, 22.0f }, editors::Sense::Click);
    ImGui::PopID();
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Painter painter = ui.painter();
    const editors::Rect box = editors::Rect::from_min_size(
        { row.rect.min.x, row.rect.center().y - k_box_size / 2.0f }, { k_box_size, k_box_size });
    const float radius = static_cast<float>(palette.corner_radius);
    painter.rect(box, radius, value ? palette.accent : palette.widget_fill,
                 editors::Stroke{ 1.0f, row.hovered ? palette.accent : palette.line });
    if (value) {
        // In a box from 0 to 16 the tick runs from (4, 8) down to (7, 12) and up to (12.5, 4).
        const std::array<editors::Vec2, 3> tick{ editors::Vec2{ box.min.x + 4.0f, box.center().y },
                                                 editors::Vec2{ box.min.x + 7.0f, box.max.y - 4.0f },
                                                 editors::Vec2{ box.max.x - 3.5f, box.min.y + 4.0f } };
        painter.path(tick, false, editors::transparent, editors::Stroke{ 2.0f, editors::white });
    }
    painter.text({ box.max.x + 8.0f, row.rect.center().y }, editors::Anchor{ editors::Align::Min, editors::Align::Center },
                 label, k_body_font, palette.text);
    editors::attach_tooltip(row, hover_text);
    // Toggled after painting, so the box shows its new state from the next frame. The return value
    // tells the caller that it changed.
    if (row.clicked)
        value = !value;
    return row.clicked;
}

void setup_window_ui(editors::Ui& ui, DialogPart part, SetupInputs& in) {
    if (part == DialogPart::Footer) {
        button_row(ui, in);
        return;
    }
    // The pages in a scroll area as tall as the card's content may be: in a
    // main window too low for the card (at twice the size, say) the footer
    // with Skip and Next ran past its bottom edge. Each page's own height,
    // as it last measured, is what it asks for.
    const std::size_t step = in.state.step;
    // The step is hashed into the key, so each page remembers its own height. It is made before
    // BeginChild, while the outer window's ids are still in force.
    const ImGuiID measured_key = ImHashData(&step, sizeof step, ImGui::GetID("setup-page-height"));
    const float* measured = ui.find_memory<float>(measured_key);
    // A page not yet measured asks for 500; one that measured 730 asks for 730 from the next frame
    // on.
    const float wanted = std::max(k_min_content_height, measured != nullptr ? *measured : 0.0f);
    // Read out here, because inside the scroll area the call would give that area's own default.
    const float item_width = ImGui::CalcItemWidth();
    ImGui::BeginChild("##setup-page",
                      { 0.0f, dialog_content_height(wanted, ImGui::GetIO().DisplaySize.y) }, false,
                      ImGuiWindowFlags_HorizontalScrollbar);
    // A scroll area starts without the body's item width and wrapping.
    ImGui::PushItemWidth(item_width);
    ImGui::PushTextWrapPos(0.0f);
    setup_page(ui, in);
    const ImGuiWindow* area = ImGui::GetCurrentWindowRead();
    // Both positions shift alike when the area scrolls, so their difference is the full content
    // height wherever the user has scrolled to. It has to be read before EndChild, while the area
    // is still the current window.
    ui.store_memory(measured_key, area->DC.CursorMaxPos.y - area->DC.CursorStartPos.y);
    ImGui::PopTextWrapPos();
    ImGui::PopItemWidth();
    ImGui::EndChild();
}

} // namespace orvella::ui
