/*
 * Builds the rows, separators and cards that preference pages are made of, and the Interface
 * section from them. A section draws a card around its content; a row puts a label with optional
 * help at the left and its controls, passed as a function, at the right. Controls write straight
 * into the preferences and raise a shared changed flag, which nothing here lowers. The interface
 * scale is the exception: its slider moves a pending value kept in the toolkit's memory between
 * frames, and the preference changes only on Apply.
 */
#include "windows/preferences/preferences_rows.hpp"

#include "dialogs/dialog_controls.hpp"
#include "dialogs/segmented_control.hpp"
#include "windows/preferences/page_layout.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/interface_language.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cmath>
#include <string>

namespace orvella::ui {

namespace {

using editors::Rgba;
using editors::tr;

constexpr editors::FontId k_label_font{ editors::semibold_family, 13.0f };
constexpr editors::FontId k_help_font{ editors::proportional_family, 10.5f };
constexpr editors::FontId k_section_title_font{ editors::semibold_family, 10.5f };
using preferences_layout::k_item_gap;
constexpr float k_card_margin_x = 16.0f;
constexpr float k_card_margin_y = 12.0f;
constexpr float k_card_radius = 10.0f;
constexpr float k_scale_min = 0.75f;
constexpr float k_scale_max = 2.0f;
// Slider values snap to multiples of this: 1.37 / 0.05 = 27.4 rounds to 27 and gives 1.35. Both
// ends of the range are multiples too, 15 and 40 steps.
constexpr float k_scale_step = 0.05f;

using preferences_layout::space;

// Sets the vertical item spacing for the length of a scope and keeps the horizontal one. The
// destructor pops the style again, so a copy would pop twice; hence no copying. Other style values
// pushed inside the scope must be popped before it ends.
struct ItemSpacingY {
    explicit ItemSpacingY(float y) { ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { ImGui::GetStyle().ItemSpacing.x, y }); }
    ~ItemSpacingY() { ImGui::PopStyleVar(); }
    ItemSpacingY(const ItemSpacingY&) = delete;
    ItemSpacingY& operator=(const ItemSpacingY&) = delete;
};

Rgba card_fill(const editors::Palette& p) noexcept { return p.dark ? p.well : p.widget_fill; }
Rgba card_border(const editors::Palette& p) noexcept {
    return p.dark ? editors::mix(p.line, p.surface, 0.25f) : editors::mix(p.line, p.widget_fill, 0.45f);
}

using preferences_layout::check_box;

// ---- the Interface section's rows -------------------------------------------

void language_row(editors::Ui& ui, UiPrefs& prefs, bool& changed) {
    // Kept in a variable for the whole row: the combo's face is a reference into it.
    const auto choices = language_choices();
    preference_row(ui, tr("Language"), std::nullopt, editors::ui_palette(ui).text_weak, [&](editors::Ui&) {
        // The language's value is used as an index, so language_choices must list the languages in
        // the order of their values. A value outside the list shows the first entry, Automatic.
        const auto current = static_cast<std::size_t>(prefs.language);
        const std::string& face = choices[current < choices.size() ? current : 0].second;
        ImGui::SetNextItemWidth(200.0f);
        // EndCombo may be called only when BeginCombo returned true, that is while the list is
        // open.
        if (ImGui::BeginCombo("##language", face.c_str())) {
            for (const auto& [value, text] : choices)
                if (ImGui::Selectable(text.c_str(), value == prefs.language))
                    changed |= choose_language(prefs, value);
            ImGui::EndCombo();
        }
    });
}

void scale_row(editors::Ui& ui, UiPrefs& prefs, bool& changed) {
    const ImGuiID key = pending_scale_key();
    // Null until the first frame has stored something; shown_scale then starts from the
    // preference.
    const PendingScale* kept = ui.find_memory<PendingScale>(key);
    float pending = shown_scale(kept ? std::optional(*kept) : std::nullopt, prefs.scale);
    preference_row(ui, tr("Interface scale"),
                   tr("The size of everything, applied when you press Apply."),
                   editors::ui_palette(ui).text_weak, [&](editors::Ui&) {
                       // The value beside the track: written across it, the
                       // handle covered it at 1.35 and 1.50.
                       if (value_slider("##interface-scale", pending, k_scale_min, k_scale_max,
                                        "%.2f×", 200.0f))
                           pending = std::clamp(std::round(pending / k_scale_step) * k_scale_step, k_scale_min,
                                                k_scale_max);
                       // Worked out after the slider, so the Apply button wakes in the same frame
                       // the handle moves.
                       const bool differs = scale_is_pending(pending, prefs.scale);
                       ImGui::SameLine(0.0f, 8.0f);
                       bool applied = false;
                       {
                           // The inner braces end the disabled state right after Apply; without
                           // them it would reach on to what follows in the row.
                           const editors::DisabledScope disabled(ui, !differs);
                           applied = dialog_button(ui, tr("Apply"), differs).clicked && differs;
                       }
                       // Cancel is there only while a change waits. It sets the slider back to the
                       // scale in use and leaves the preferences alone.
                       if (differs) {
                           ImGui::SameLine(0.0f, 8.0f);
                           if (dialog_button_fill(ui, tr("Cancel"), std::nullopt).clicked)
                               pending = prefs.scale;
                       }
                       // The only place where the slider's value reaches the preference, so
                       // dragging does not resize the interface under the pointer.
                       if (applied) {
                           prefs.scale = pending;
                           changed = true;
                       }
                   });
    // Stored after the row, when Apply may have changed the preference: both members are then
    // equal and nothing is pending any more. The second member records which scale the pending
    // value was chosen against.
    ui.store_memory(key, PendingScale{ pending, prefs.scale });
}

template <typename T>
bool segments(editors::Ui& ui, const char* id, T& value, std::initializer_list<std::pair<std::string_view, T>> options) {
    // The options come with English texts and are translated anew on each call, so a change of
    // language shows at once.
    std::vector<SegmentOption<T>> list;
    for (const auto& [english, v] : options)
        list.push_back({ std::string(tr(english)), v, true });
    // The caller's id keeps several segmented controls in one window apart.
    ImGui::PushID(id);
    const bool chose = segmented_control_list(ui, value, list);
    ImGui::PopID();
    return chose;
}

} // namespace

Rgba separator_colour(const editors::Palette& palette) noexcept {
    return editors::mix(palette.line, palette.surface, palette.dark ? 0.35f : 0.6f);
}

void section_separator(editors::Ui& ui) {
    space(4.0f);
    // Taking the line's space through the toolkit moves the layout on by one point over the full
    // width left.
    const editors::Response strip = ui.allocate({ ui.available_width(), 1.0f }, editors::Sense::Hover);
    // Filled rather than stroked: the toolkit moves stroked lines half a
    // point, which spreads a 1-point line over two pixel rows.
    ui.painter().rect_filled(strip.rect, 0.0f, separator_colour(editors::ui_palette(ui)));
    space(4.0f);
}

// Label and help must come translated already, unlike the title of preferences_section. An empty
// content function leaves the right side blank.
void preference_row(editors::Ui& ui, std::string_view label, std::optional<std::string_view> help,
                    Rgba help_colour, const std::function<void(editors::Ui&)>& content) {
    // The outer group turns the whole row into one item, so what follows starts below the taller
    // of the two columns.
    ImGui::BeginGroup();
    {
        // Tight spacing for the label and its help alone; the scope ends before the controls are
        // drawn with the usual gap.
        const ItemSpacingY spacing(2.0f);
        const float left = ImGui::GetCursorScreenPos().x;
        // ImGui takes the wrap position relative to the window, so it is built from GetCursorPosX
        // and not from the screen position kept in left.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + k_preference_label_width);
        ImGui::BeginGroup();
        dialog_wrapped_text(ui, label, k_label_font, editors::ui_palette(ui).text);
        if (help)
            dialog_wrapped_text(ui, *help, k_help_font, help_colour);
        // The column keeps its width whatever its texts take.
        ImGui::Dummy({ k_preference_label_width, 0.0f });
        ImGui::EndGroup();
        ImGui::PopTextWrapPos();
        // SameLine brings the cursor back up to the row's first line. The next call then fixes x
        // from the row's left edge, so the controls of all rows start in one column, 12 points
        // after the label.
        ImGui::SameLine(0.0f, 0.0f);
        ImGui::SetCursorScreenPos({ left + k_preference_label_width + 12.0f, ImGui::GetCursorScreenPos().y });
    }
    // Inside a group new lines start at the group's left edge; without it the second control would
    // fall back under the label.
    ImGui::BeginGroup();
    {
        const ItemSpacingY spacing(k_item_gap);
        if (content)
            content(ui);
    }
    ImGui::EndGroup();
    ImGui::EndGroup();
}

void preferences_section(editors::Ui& ui, std::string_view title, const std::function<void(editors::Ui&)>& content) {
    const editors::Palette palette = editors::ui_palette(ui);
    // The title is translated here, so callers pass the English text. An empty one leaves out the
    // heading, and the card starts at the top.
    if (!title.empty())
        editors::label(ui, tr(title), k_section_title_font,
                       dialog_ink(palette.text_weak, k_section_title_font));
    // The card's size is known only after its content: that goes on a layer
    // above the card.
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // A splitter of its own, because the one built into the draw list cannot be nested and content
    // may use that itself.
    ImDrawListSplitter layers;
    layers.Split(draw, 2);
    layers.SetCurrentChannel(draw, 1);
    // Corner and width are read before the cursor moves in by the margins, since the width
    // available is counted from the cursor.
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorScreenPos({ top.x + k_card_margin_x, top.y + k_card_margin_y });
    ImGui::BeginGroup();
    {
        // The content ends one margin before the card does: a card from x = 100 with a width of
        // 500 gives 100 + 500 - 16 = 584.
        const ColumnRightEdge edge(top.x + width - k_card_margin_x);
        const ItemSpacingY spacing(k_item_gap);
        ImGui::PushTextWrapPos(0.0f);
        if (content)
            content(ui);
        ImGui::PopTextWrapPos();
    }
    ImGui::EndGroup();
    // Reads the rectangle of the group just closed, so nothing may be drawn between EndGroup and
    // this line.
    const float bottom = ImGui::GetItemRectMax().y + k_card_margin_y;
    // Merging puts channel 0 below channel 1, so the card painted last still lies under its
    // content.
    layers.SetCurrentChannel(draw, 0);
    ui.painter().rect(editors::Rect{ { top.x, top.y }, { top.x + width, bottom } }, k_card_radius, card_fill(palette),
                      { 1.0f, card_border(palette) });
    layers.Merge(draw);
    // The group ended above the lower margin. The cursor is set to the card's bottom, and the
    // empty item after it makes the layout count the card's full width and height, which moving
    // the cursor alone does not do.
    ImGui::SetCursorScreenPos({ top.x, bottom });
    ImGui::Dummy({ width, 0.0f });
    space(12.0f);
}

// Hashed without the window's id stack, so the key is the same wherever it is asked for.
unsigned pending_scale_key() { return ImHashStr("preferences/pending-scale"); }

std::array<std::pair<editors::InterfaceLanguage, std::string>, 3> language_choices() {
    using editors::InterfaceLanguage;
    // The language names are shown as written, whatever the interface speaks.
    return { { { InterfaceLanguage::Auto, std::string(tr("Automatic")) },
               { InterfaceLanguage::English, "English" },
               { InterfaceLanguage::French, "Français" } } };
}

// Picking the language already set reports no change, so opening the list and clicking the current
// entry does not raise the changed flag.
bool choose_language(UiPrefs& prefs, editors::InterfaceLanguage chosen) noexcept {
    if (chosen == prefs.language)
        return false;
    prefs.language = chosen;
    return true;
}

// The exact comparison is meant: from is a plain copy of the stored scale and equals it until the
// preference changes. If 1.25 was pending against 1.0 and the preference becomes 1.5 by another
// way, the pending value is dropped and 1.5 is shown.
float shown_scale(std::optional<PendingScale> kept, float stored) noexcept {
    return kept && kept->from == stored ? kept->value : stored;
}

// The tolerance swallows rounding errors from the snapping and stays far below one step of 0.05,
// so every real move of the slider counts.
bool scale_is_pending(float pending, float stored) noexcept { return std::abs(pending - stored) > 0.001f; }

void interface_section(editors::Ui& ui, UiPrefs& prefs, bool& changed) {
    const ItemSpacingY spacing(k_item_gap);
    const Rgba help = editors::ui_palette(ui).text_weak;
    language_row(ui, prefs, changed);
    section_separator(ui);
    scale_row(ui, prefs, changed);
    section_separator(ui);
    preference_row(ui, tr("Master"), tr("Where the master strip sits in the mixer."), help, [&](editors::Ui& u) {
        // The |= on a bool always runs its right side, so the control is drawn even when changed
        // is already set; || in its place would skip it.
        changed |= segments(u, "master-side", prefs.master_left, { { "At the left", true }, { "At the right", false } });
    });
    section_separator(ui);
    preference_row(ui, tr("Mixer"), tr("Narrow strips: a click opens one full width."), help, [&](editors::Ui&) {
        changed |= check_box("Compact mixer", prefs.mixer_compact);
    });
    section_separator(ui);
    preference_row(ui, tr("Timeline"), tr("The master at the top of the timeline, to draw its automation."), help,
                   [&](editors::Ui&) { changed |= check_box("Master track in the timeline", prefs.timeline_master); });
    section_separator(ui);
    preference_row(ui, tr("Transport"), tr("Where the transport bar sits, and its size."), help, [&](editors::Ui& u) {
        // The options map to the flag itself: false is the top, true the bottom.
        changed |= segments(u, "transport-side", prefs.transport_bottom,
                            { { "At the top", false }, { "At the bottom", true } });
        ImGui::SameLine(0.0f, 12.0f);
        changed |= check_box("Large", prefs.transport_large);
    });
}

} // namespace orvella::ui
