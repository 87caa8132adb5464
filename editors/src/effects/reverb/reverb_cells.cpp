/*
 * Fills the cells of the reverb's knob panel and carries out the button that fits the decay to the
 * tempo. Each cell tightens the vertical spacing for its own scope and centres its knob and toggle
 * separately, so a changed text is off centre for one frame. Knobs and toggles edit their
 * parameter by name, while the button works out its values itself and closes them as one edit.
 */
#include "effects/reverb/reverb_parts.hpp"

#include "effects/kit/note_knob.hpp"
#include "effects/kit/section_kit.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/dsp/reverb_params.hpp>
#include <orvella/editors/controls/choices.hpp>
#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace orvella::editors {
namespace {

// Draws `body` centred in the width left on the line, by the width it took
// the frame before (its texts decide it).
template <class Body>
void centred(Ui& ui, std::string_view key, Body&& body) {
    const ImGuiID id = ui.make_id(key);
    const float* last = ui.find_memory<float>(id);
    const float column = ui.available_width();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // With no width remembered the whole column counts as the width, so the first frame draws at
    // the left edge. After that a 72 px body in a 100 px column moves right by 14 px, and one
    // wider than the column stays at the left.
    const float width = last != nullptr ? *last : column;
    ImGui::SetCursorScreenPos({at.x + std::max(0.0f, (column - width) / 2.0f), at.y});
    ImGui::BeginGroup();
    body();
    ImGui::EndGroup();
    ui.store_memory(id, ImGui::GetItemRectSize().x);
    // Only x goes back: the next item then starts at the column's edge below the group instead of
    // inheriting the shift.
    ImGui::SetCursorScreenPos({at.x, ImGui::GetCursorScreenPos().y});
}

class ItemSpacing {
public:
    explicit ItemSpacing(float y) {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, y));
    }
    ~ItemSpacing() { ImGui::PopStyleVar(); }
    // A copy would pop the style a second time for a single push.
    ItemSpacing(const ItemSpacing&) = delete;
    ItemSpacing& operator=(const ItemSpacing&) = delete;
};

} // namespace

void reverb_side_cell(Ui& ui, std::size_t index, ParamAccess& params, bool sync, Rgba accent) {
    const ItemSpacing spacing(4.0f);
    switch (index) {
    case 0:
        centred(ui, "reverb-knob", [&] { param_knob(ui, params, "decay", tr("Decay"), 72.0f, reverb_decay_colour); });
        add_space(4.0f);
        centred(ui, "reverb-toggle", [&] {
            toggle_param(ui, params, "freeze", tr("Freeze"), tr("Holds the tail as it is, for ever; the input is not added"));
        });
        break;
    case 1:
        centred(ui, "reverb-knob", [&] {
            if (sync) {
                note_knob(ui, params, "predelay_note", tr("Pre-delay"), accent, 0.5f, 72.0f);
            } else {
                param_knob(ui, params, "predelay", tr("Pre-delay"), 72.0f, accent);
            }
        });
        add_space(4.0f);
        centred(ui, "reverb-toggle", [&] {
            toggle_param(ui, params, "predelay_sync", tr("Sync"), tr("A note value at the project's tempo, up to 200 ms"));
        });
        break;
    default:
        centred(ui, "reverb-knob", [&] { param_knob(ui, params, "mix", tr("Mix"), 72.0f, signal_amber); });
        add_space(28.0f);
        break;
    }
}

void reverb_knob_cell(Ui& ui, std::size_t type, std::string_view id, std::string_view label, Rgba colour,
                      ParamAccess& params) {
    const ItemSpacing spacing(4.0f);
    const DisabledScope disabled(ui, !dsp::reverb_param_used(type, id));
    centred(ui, "reverb-knob", [&] { param_knob(ui, params, id, tr(label), 38.0f, colour); });
}

void fit_to_tempo_button(Ui& ui, ParamAccess& params) {
    Response r = toggle_button(ui, tr("Fit to the tempo"), false);
    attach_tooltip(r, tr("Sets the decay to whole quarters of a bar and the pre-delay to a note value"));
    if (!r.clicked) {
        return;
    }
    // A bar of four quarters lasts 240 / tempo seconds, 2 s at 120; the floor of 1 keeps a tempo
    // of zero out of the division. A decay of 2.7 s is then 5.4 quarters, rounds to 5 and becomes
    // 2.5 s.
    const float bar = 240.0f / std::max(static_cast<float>(params.tempo()), 1.0f);
    const double quarters = round_half_away(static_cast<double>(params.get("decay") / bar * 4.0f));
    const float decay = std::clamp(static_cast<float>(std::max(1.0, quarters)) * bar / 4.0f, 0.2f, 20.0f);
    params.edit_widget("decay", decay, r, no_extra_menu());
    params.edit_widget("predelay_sync", 1.0f, r, no_extra_menu());
    params.edit_done();
}

} // namespace orvella::editors
