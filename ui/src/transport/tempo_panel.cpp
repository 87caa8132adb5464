/*
 * Shows the project's first tempo and its signature as editable fields beside a tap button, and
 * writes edits to the history. In each frame the panel copies the current values out of the
 * project, lets the button and the fields change the copies, and applies them together at the end
 * if one of them reports a change. A field also reports when its edit is complete, which ends
 * merging so that the next edit starts a new undo step. Tap times and half-typed values live in
 * the Ui's memory between frames.
 */
#include "transport/tempo_panel.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

namespace orvella::ui {
namespace {

// A gap of exactly 2 seconds still continues the series, so the slowest tempo that can be tapped
// is 30.0.
constexpr double k_tap_pause = 2.0;
constexpr std::size_t k_taps_kept = 8;

// Hashed with a fixed seed and not through the id stack, so the list is found wherever the panel
// is drawn.
ImGuiID tap_list_key() { return ImHashStr("transport-tap-list", 0, 0); }

/** What a drag-and-type field reported this frame. A typed value is held
    back until the text is entered, so that the digits on the way to it
    record nothing. */
struct FieldEdit {
    // The caller's value was overwritten in this frame.
    bool changed = false;
    // The edit is complete. This can be set without a change, as when a drag ends in a frame in
    // which the value stays put.
    bool closes_merge = false;
};

// Lets the widget edit a copy and decides when the caller's value may follow. A drag writes
// through in each frame that moves it. Typed numbers are parked in the Ui's memory and written
// once, when the field is left: going from 120 to 128 changes the value a single time, whatever
// the text reads in between.
template <class T>
FieldEdit drag_field(editors::Ui& ui, const char* id_label, ImGuiDataType type, T& value, float speed, T low, T high,
                     const char* format) {
    // The id must be taken at the same id stack level as the widget's, or the test for active text
    // input would look at another item.
    const ImGuiID id = ImGui::GetID(id_label);
    const ImGuiID typed_key = ImHashStr("typed", 0, id);
    T shown = value;
    bool moved = false;
    // The type argument must describe T, because DragScalar sees only untyped pointers; doubles
    // take the other branch and ignore it.
    if constexpr (std::is_same_v<T, double>)
        moved = editors::decimal_drag(id_label, &shown, speed, low, high, format, ImGuiSliderFlags_AlwaysClamp);
    else
        moved = ImGui::DragScalar(id_label, type, &shown, speed, &low, &high, format, ImGuiSliderFlags_AlwaysClamp);
    FieldEdit edit;
    if (ImGui::TempInputIsActive(id)) {
        if (moved) {
            ui.store_memory(typed_key, shown);
        }
        return edit;
    }
    // This asks about the last submitted item, so no other widget may come between the field and
    // this line.
    if (ImGui::IsItemDeactivated()) {
        // A drag that changed the value ended, or a typed value was entered;
        // a bare click closes nothing.
        edit.closes_merge = ImGui::IsItemDeactivatedAfterEdit();
        if (const T* typed = ui.find_memory<T>(typed_key)) {
            // Entering the number that was already there is no change and reports none.
            if (*typed != value) {
                value = *typed;
                edit.changed = true;
                edit.closes_merge = true;
            }
            // Removed even when unused; otherwise the end of a later drag would write this old
            // number back.
            ui.remove_memory(typed_key);
        }
    }
    if (moved) {
        value = shown;
        edit.changed = true;
    }
    return edit;
}

editors::Palette panel_palette(const editors::Ui& ui) { return editors::theme_palette(ui.dark_mode()); }

} // namespace

// The average gap depends only on the first and last tap, so uneven taps between them do not
// matter. Taps at 0, 0.5 and 1.0 give an interval of 0.5 and a tempo of 120.0.
std::optional<double> tap_tempo(std::vector<double>& taps, double now) {
    if (!taps.empty() && now - taps.back() > k_tap_pause) {
        taps.clear();
    }
    taps.push_back(now);
    if (taps.size() > k_taps_kept) {
        taps.erase(taps.begin());
    }
    // One tap has no interval, and taps at the same time would lead to a division by zero.
    if (taps.size() < 2 || taps.back() <= taps.front()) {
        return std::nullopt;
    }
    const double interval = (taps.back() - taps.front()) / static_cast<double>(taps.size() - 1);
    // Works in tenths of a bpm: a gap of 0.47 s gives 1276.6, rounded to 1277, so 127.7. The
    // limits equal the tempo field's 20 to 400.
    const double tenths = std::clamp(std::round(600.0 / interval), 200.0, 4000.0);
    return tenths / 10.0;
}

void apply_tempo_edit(History& history, double bpm, std::uint32_t numerator, std::uint32_t denominator) {
    history.edit(std::string(editors::tr("Tempo")), std::string("tempo"), [&](Project& project) {
        // The map takes the signature first and the tempo last, the reverse of this function's own
        // parameters.
        project.retime_to_tempo(TempoMap::constant(numerator, denominator, bpm));
    });
}

SignatureEdit signature_editor(editors::Ui& ui, float scale, std::uint32_t& numerator, std::uint32_t& denominator,
                               editors::Rgba text_colour) {
    SignatureEdit edit;
    ImGui::BeginGroup();
    ImGui::SetNextItemWidth(24.0f * scale);
    const FieldEdit typed = drag_field<std::uint32_t>(ui, "##numerator", ImGuiDataType_U32, numerator, 0.25f, 1u, 32u, "%u");
    editors::Response numerator_item = editors::last_item_response();
    editors::attach_tooltip(numerator_item, editors::tr("Beats per bar"));
    edit.changed = typed.changed;
    edit.closes_merge = typed.closes_merge;
    editors::same_line(3.0f * scale);
    ImGui::AlignTextToFramePadding();
    ImGui::PushStyleColor(ImGuiCol_Text, editors::premultiplied_to_toolkit(text_colour));
    ImGui::TextUnformatted("/");
    ImGui::PopStyleColor();
    editors::same_line(3.0f * scale);
    ImGui::SetNextItemWidth(34.0f * scale);
    const std::string shown = std::to_string(denominator);
    const bool open = ImGui::BeginCombo("##signature-denominator", shown.c_str(), ImGuiComboFlags_NoArrowButton);
    // With the list open, BeginCombo has started the popup's window, so the last item is no longer
    // the closed box that the tooltip belongs to.
    if (!open) {
        editors::Response denominator_item = editors::last_item_response();
        editors::attach_tooltip(denominator_item, editors::tr("Note value of one beat"));
    }
    if (open) {
        for (const std::uint32_t choice : denominator_choices) {
            if (ImGui::Selectable(std::to_string(choice).c_str(), choice == denominator)) {
                denominator = choice;
                // A choice from the list does not end merging, so it can join the edits around it
                // in one undo step.
                edit.changed = true;
            }
        }
        ImGui::EndCombo();
    }
    ImGui::EndGroup();
    return edit;
}

void tempo_panel(editors::Ui& ui, float scale, History& history, editors::Rgba deepest) {
    const float s = scale;
    const editors::Palette palette = panel_palette(ui);
    ImGui::BeginGroup();
    ImGui::PushID("tempo-panel");
    // Space without an item id of its own, so the fields drawn over it get
    // the pointer.
    ImGui::Dummy({ k_tempo_panel_width * s, 40.0f * s });
    // Must directly follow the empty item, whose bounds it reads; everything else in the panel is
    // placed relative to this rectangle.
    const editors::Rect r{ ImGui::GetItemRectMin(), ImGui::GetItemRectMax() };
    {
        editors::Painter painter = ui.painter();
        editors::paint_well(painter, r, ui.dark_mode());
        // At scale 1 the dividers split the 226 points into 74 for the tempo, 104 for the
        // signature and 48 for the tap button.
        const float first = r.min.x + 74.0f * s;
        const float second = r.max.x - 48.0f * s;
        for (const float x : { first, second }) {
            painter.line_segment({ x, r.min.y + 7.0f * s }, { x, r.max.y - 7.0f * s }, { 1.0f, deepest });
        }
        const editors::FontId caption{ editors::proportional_family, 8.5f * s };
        const editors::Anchor centre{ editors::Align::Center, editors::Align::Center };
        const editors::Rgba ink =
            editors::readable_text_on(palette.text_weak, palette.well, caption.size);
        painter.text({ (r.min.x + first) / 2, r.max.y - 7.0f * s }, centre, editors::tr("BPM"), caption, ink);
        painter.text({ (first + second) / 2, r.max.y - 7.0f * s }, centre, editors::tr("Signature"), caption, ink);
    }
    const float first = r.min.x + 74.0f * s;
    const float second = r.max.x - 48.0f * s;

    const TempoMap& map = history.project.tempo;
    // A map without tempos shows 120.
    double bpm = map.tempos().empty() ? 120.0 : map.tempos().front().bpm;
    const TimeSignature signature = map.signature_at(0.0);
    std::uint32_t numerator = signature.numerator;
    std::uint32_t denominator = signature.denominator;
    bool apply = false;
    bool close_merge = false;

    // Tap: counted on the press while hovered, so a held button counts once.
    ImGui::SetCursorScreenPos({ (second + r.max.x) / 2 - 19.0f * s, r.center().y - 12.0f * s });
    const std::string tap_text = std::string(editors::tr("TAP")) + "##tap";
    ImGui::Button(tap_text.c_str(), { 38.0f * s, 24.0f * s });
    editors::Response tap = editors::last_item_response();
    editors::attach_tooltip(tap, editors::tr("Tap tempo: click on the beat, at least twice"));
    if (tap.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        const std::vector<double>* stored = ui.find_memory<std::vector<double>>(tap_list_key());
        // Memory hands out a pointer to const, so the list is copied, changed and stored again. It
        // is stored even when no tempo results, or the first tap would be lost.
        std::vector<double> taps = stored != nullptr ? *stored : std::vector<double>{};
        const std::optional<double> tapped = tap_tempo(taps, ImGui::GetTime());
        ui.store_memory(tap_list_key(), std::move(taps));
        if (tapped) {
            // The tempo field is drawn after this and so already shows the tapped value in the
            // same frame.
            bpm = *tapped;
            apply = true;
        }
    }

    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, { 4.0f * s, 3.0f * s });
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { 8.0f * s, 4.0f * s });
    ImGui::SetCursorScreenPos({ r.min.x + 8.0f * s, r.min.y + 4.0f * s });
    ImGui::SetNextItemWidth(58.0f * s);
    const FieldEdit tempo = drag_field<double>(ui, "##tempo", ImGuiDataType_Double, bpm, 0.5f, 20.0, 400.0, "%.1f");
    editors::Response tempo_item = editors::last_item_response();
    editors::attach_tooltip(tempo_item, editors::tr("Tempo (drag or type)"));
    apply = apply || tempo.changed;
    close_merge = close_merge || tempo.closes_merge;

    ImGui::SetCursorScreenPos({ first + 10.0f * s, r.min.y + 4.0f * s });
    const SignatureEdit metre = signature_editor(ui, s, numerator, denominator, palette.text_weak);
    apply = apply || metre.changed;
    close_merge = close_merge || metre.closes_merge;
    ImGui::PopStyleVar(2);

    // One call covers all three sources, so an edit of the signature also passes on the current
    // tempo, and the reverse.
    if (apply) {
        apply_tempo_edit(history, bpm, numerator, denominator);
    }
    // Comes after the edit, so that a value entered in this frame still joins the open step and
    // only the next edit begins a new one.
    if (close_merge) {
        history.merge_open = false;
    }
    ImGui::PopID();
    ImGui::EndGroup();
}

} // namespace orvella::ui
