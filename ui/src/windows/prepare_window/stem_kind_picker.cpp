/*
 * Draws the drop-down of a row and its list, and writes the user's choice straight into the kind
 * and `found_by` it was given. A click travels from stem_kind_picker through stem_kind_list and
 * entry to choose, which alone decides whether it counts as a change; the answer returns the same
 * way as a bool. Kinds are indices into the name tables, and a bus shows the family of its kind
 * instead of the kind itself.
 */
#include "windows/prepare_window/stem_kind_picker.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/text_case.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>

#include <imgui.h>

#include <cfloat>
#include <optional>
#include <string>

namespace orvella::ui {

using editors::tr;

namespace {

constexpr editors::Rgba k_unknown_amber = editors::Rgba::rgb(230, 170, 40);
constexpr editors::FontId k_picker_heading_font{ editors::proportional_family, 9.5f };
constexpr float k_list_height = 640.0f;
// The index of "Something else" in k_stem_kind_names, whose family is the last one.
constexpr std::uint8_t k_other = 15;

/** The families in the order of the lists; the last is "Other" as a
    heading and "A mix of everything" as a bus. "Bass" is the instruments,
    not the low end of a tone control. */
constexpr std::array<std::string_view, 8> k_family_names{
    "Voices", "Drums", "Percussion", "Bass##instrument family", "Guitars", "Keys and synths", "Strings and winds",
    "A mix of everything",
};
constexpr std::array<std::string_view, 8> k_family_headings{
    "Voices", "Drums", "Percussion", "Bass##instrument family", "Guitars", "Keys and synths", "Strings and winds",
    "Other",
};

/** The family of each kind, by role index, as an index into the two above. */
constexpr std::array<std::uint8_t, 24> k_family_of{ 0, 0, 1, 1, 1, 1, 1, 1, 3, 4, 4, 5,
                                                    5, 6, 6, 7, 0, 2, 2, 2, 2, 2, 2, 0 };

// Guards the lookups by kind, as the name and family tables both have 24 entries: 23 stays 23, 24
// becomes 15.
std::uint8_t known(std::uint8_t kind) { return kind < k_stem_kind_names.size() ? kind : k_other; }

/** The choice rule of both lists. */
bool choose(std::uint8_t entry, std::uint8_t& kind, FoundBy& found_by) {
    // Picking the current kind again is no change, unless it was not found yet: then the click
    // confirms it, so kind 15 stays 15 but becomes Chosen.
    if (entry == kind && found_by != FoundBy::NotFound)
        return false;
    kind = entry;
    found_by = FoundBy::Chosen;
    return true;
}

bool entry(std::string_view name, std::uint8_t value, std::uint8_t& kind, FoundBy& found_by) {
    const std::string text(name);
    // The copy gives ImGui the null-terminated text it needs. The && lets choose run only in the
    // frame of a click.
    return ImGui::Selectable(text.c_str(), value == kind) && choose(value, kind, found_by);
}

} // namespace

std::string_view stem_kind_name(bool bus, std::uint8_t kind) {
    const std::uint8_t k = known(kind);
    return editors::tr_sense(bus ? k_family_names[k_family_of[k]] : k_stem_kind_names[k]);
}

bool stem_kind_list(editors::Ui& ui, bool bus, std::uint8_t& kind, FoundBy& found_by, editors::Rgba heading) {
    bool changed = false;
    if (bus) {
        // entry stands before `|| changed` on purpose: the other way round, the rows after a
        // clicked one would be skipped in that frame.
        for (std::size_t f = 0; f < k_stem_family_kinds.size(); ++f)
            changed = entry(editors::tr_sense(k_family_names[f]), k_stem_family_kinds[f], kind, found_by) || changed;
        return changed;
    }
    std::optional<std::uint8_t> family{};
    for (const std::uint8_t k : k_stem_kind_order) {
        // Starts empty, so the first kind gets a heading too. The order table must keep each
        // family together: 0, 1, 16 and 23 share "Voices", then 2 opens "Drums"; a split family
        // would get its heading twice.
        if (family != k_family_of[k]) {
            family = k_family_of[k];
            ImGui::Dummy(ImVec2(0.0f, 4.0f));
            editors::label(ui, editors::upper_case(editors::tr_sense(k_family_headings[*family])), k_picker_heading_font, heading);
        }
        changed = entry(tr(k_stem_kind_names[k]), k, kind, found_by) || changed;
    }
    return changed;
}

bool stem_kind_picker(editors::Ui& ui, std::string_view word, std::size_t index, TrackProposal& proposal, bool bus,
                      float width) {
    // Read once before the list can change `found_by`, so the whole frame follows one answer.
    const bool unknown = proposal.found_by == FoundBy::NotFound;
    const std::string text(unknown ? tr(bus ? "Choose what it holds" : "Choose the instrument")
                                   : stem_kind_name(bus, proposal.stem_kind));
    // The combo has the same label in each row; the word and index make its id unique.
    ImGui::PushID(word.data(), word.data() + word.size());
    ImGui::PushID(static_cast<int>(index));
    ImGui::SetNextItemWidth(width);
    // Applies to the next window begun, here the popup of the combo, so it has to stay ahead of
    // BeginCombo.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, k_list_height));
    if (unknown)
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(k_unknown_amber.r / 255.0f, k_unknown_amber.g / 255.0f,
                                                    k_unknown_amber.b / 255.0f, 1.0f));
    // The amber color is popped right after this call, before the list is drawn, so it tints the
    // button but not the entries.
    const bool open = ImGui::BeginCombo("##stem-kind", text.c_str());
    if (unknown)
        ImGui::PopStyleColor();
    bool changed = false;
    if (open) {
        changed = stem_kind_list(ui, bus, proposal.stem_kind, proposal.found_by, editors::ui_palette(ui).text_weak);
        ImGui::EndCombo();
    } else if (unknown) {
        // With the list closed, the last item is still the combo button, so the tooltip lands
        // there.
        editors::Response button = editors::last_item_response();
        editors::attach_tooltip(button,
                                tr("Its name does not tell the instrument: choose it for a proposal that suits it"));
    }
    ImGui::PopID();
    ImGui::PopID();
    return changed;
}

} // namespace orvella::ui
