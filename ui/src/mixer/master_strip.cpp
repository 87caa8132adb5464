/*
 * Draws the master's column from top to bottom and handles its gain edits and plate clicks.
 * `master_strip` draws a head, the gain row, the read-out and the plate in that order, and
 * measures the parts by how far the cursor has moved. It raises shared maxima in the pane state
 * and pads to them and to those of the last frame, which lines it up with the other strips without
 * a second pass. A gain move is offered to the automation first and changes the project only when
 * that does not take it.
 */
#include "mixer/master_strip.hpp"

#include "keys/midi_learn_menu.hpp"
#include "mixer/chain_header.hpp"
#include "mixer/channel_strip_button.hpp"
#include "mixer/mixer_menus.hpp"
#include "mixer/monitor_section.hpp"
#include "mixer/strip_body.hpp"
#include "mixer/strip_controls.hpp"
#include "mixer/strip_counts.hpp"
#include "mixer/strip_inserts.hpp"
#include "mixer/strip_layout.hpp"
#include "orvella/ui/document/live_control.hpp"
#include "orvella/ui/document/track_icons.hpp"
#include "orvella/ui/mixer/strip_card.hpp"
#include "orvella/ui/mixer/strip_painters.hpp"
#include "orvella/ui/tracks/inspector.hpp"

#include <orvella/editors/controls/fader.hpp>
#include <orvella/editors/controls/meters.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvella::ui {
namespace {

using editors::Rgba;

constexpr Rgba k_divider_dark{ 21, 23, 25, 41 };
constexpr Rgba k_divider_light{ 8, 9, 10, 41 };

using strip_layout::spacing_y;

using strip_layout::gap;

// Allocates the shortfall of `used` against `wanted` (less the item
// spacing) when it is more than `threshold`.
void pad_to(float wanted, float used, float threshold) {
    // The cursor moves on by the padding and one more item spacing, so the spacing is taken off
    // first. With 120 wanted, 100 used and a spacing of 4, the padding is 16 and the next item
    // starts at 120. A shortfall smaller than the spacing gets none, as even an empty item would
    // overshoot.
    const float pad = wanted - used - spacing_y();
    if (pad > threshold)
        ImGui::Dummy({ 1.0f, pad });
}

// A 1 px line across the area at the cursor in the secondary text colour
// at 16 %, or the fixed colour of the mode without a matching palette.
void divider(editors::Ui& ui) {
    const std::optional<editors::Palette> palette = editors::matching_theme_palette(ui.dark_mode());
    const Rgba colour = palette ? editors::scale_opacity(palette->text_weak, 0.16f)
                                : ui.dark_mode() ? k_divider_dark
                                                 : k_divider_light;
    const editors::Response r = ui.allocate({ ui.available_width(), 1.0f }, editors::Sense::Hover);
    ui.painter().rect_filled(r.rect, 0.0f, colour);
}

// A scroll area exactly `height` tall holding one insert section.
void inserts_scroll(PaneState& view, editors::Ui& ui, Document& document, const Master& master, const char* salt,
                    float height, std::string_view owner_label, bool monitor) {
    // ImGui wants `EndChild` whatever `BeginChild` returned, so only the content depends on the
    // result. `salt` has to differ between the two lists of `full_head`, which would otherwise
    // share one child window and its scroll position.
    if (ImGui::BeginChild(salt, { ui.available_width(), height }, false)) {
        // Only the vertical spacing is tightened, to 2. The push and its pop stay in the same
        // branch, so a skipped list leaves the style stack balanced.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { ImGui::GetStyle().ItemSpacing.x, 2.0f });
        strip_inserts_section(view, ui, document, ChainOwner::master(), master.inserts, height, owner_label, monitor,
                              true);
        ImGui::PopStyleVar();
    }
    ImGui::EndChild();
}

void full_head(editors::Ui& ui, const MasterStripContext& ctx) {
    PaneState& view = ctx.view;
    Document& document = ctx.document;
    const Master& master = ctx.project.master;
    const ChainOwner owner = ChainOwner::master();
    gap(3.0f);
    channel_strip_button(view, ui, document, ctx.project, owner, ctx.width);
    strip_chain_header(view, ui, document, owner, editors::tr("INSERTS"), true);
    gap(2.0f);
    divider(ui);
    inserts_scroll(view, ui, document, master, "master-inserts", view.strip_layout.inserts_height,
                   editors::tr("Master"), false);
    strip_chain_header(view, ui, document, owner, editors::tr("MONITOR (NOT EXPORTED)"), false);
    gap(2.0f);
    divider(ui);
    // The monitoring list takes the height the layout gives the sends while those are shown, and
    // otherwise the fixed 24.
    const float monitor_height =
        view.strip_layout.sends_shown ? view.strip_layout.sends_height : k_monitor_list_height;
    inserts_scroll(view, ui, document, master, "monitor-inserts", monitor_height, editors::tr("Monitor"), true);
}

void compact_head(editors::Ui& ui, const MasterStripContext& ctx) {
    const ChainOwner owner = ChainOwner::master();
    gap(4.0f);
    channel_strip_compact_button(ctx.view, ui, ctx.document, owner, 54.0f, 22.0f);
    // The last argument of `strip_effect_count` tells the two counters apart: false counts the
    // master's effects, true the monitoring ones.
    strip_counts_row(ctx.view, ui, ctx.document, ctx.project, owner, StripListKind::Effects,
                     strip_effect_count(ctx.project, owner, false), 50.0f);
    ImGui::SameLine();
    strip_counts_row(ctx.view, ui, ctx.document, ctx.project, owner, StripListKind::Monitoring,
                     strip_effect_count(ctx.project, owner, true), 50.0f);
}

void master_plate(editors::Ui& ui, const MasterStripContext& ctx, MasterStripResult& result) {
    const StripNameStyle style{ ctx.view.in_own_window, std::nullopt };
    StripNameHeader header =
        strip_name_header(ui, ctx.width, "Master", strip_tint_color(ui), style, TrackIcon::Bus, false);
    editors::Response& plate = header.response;
    editors::attach_tooltip(plate, editors::tr("Click to select the master: the rack and the Inspector show it"));
    if (plate.clicked) {
        result.clicked = true;
        select_master(ctx.document);
    }
    // Opening and drawing the menu must use the same id. The menu is looked up each frame, not
    // just in that of the click, because it has to be drawn for as long as it stays open.
    const ImGuiID menu = ui.make_id("master-side-menu");
    if (plate.secondary_clicked)
        ImGui::OpenPopupEx(menu);
    if (ImGui::IsPopupOpen(menu, ImGuiPopupFlags_None) &&
        ImGui::BeginPopupEx(menu, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                      ImGuiWindowFlags_NoSavedSettings)) {
        master_side_menu(ui, ctx.view.master_left, ctx.view.pending_actions);
        ImGui::EndPopup();
    }
}

} // namespace

std::string master_gain_text(float db) { return gain_text(db); }

// The fallback reads the `master` passed in. When that is the frame's copy of the project, a gain
// stored during this frame shows from the next copy on.
float master_shown_gain(const Document& document, const Master& master) {
    return automation_value_now(document, ChainOwner::master(), AutomationTarget::gain()).value_or(master.gain_db);
}

// The two fields have to change together, or tracks and master would count as selected at once.
void select_master(Document& document) {
    document.selected_tracks.clear();
    document.master_selected = true;
}

// Moves with the same merge key join while the history's merge window is open. A drag from -3 over
// -4 to -6 dB is one undo step back to -3; `master_gain_row` closes the window when the drag ends.
void move_master_gain(Document& document, float db) {
    document.history.edit(std::string(editors::tr("Master gain")), std::string(k_master_gain_merge),
                          [&](Project& p) { p.master.gain_db = db; });
}

void master_gain_row(PaneState& view, editors::Ui& ui, Document& document, const Master& master,
                     float fader_height, float depth) {
    ImGui::PushID("master-gain-row");
    ImGui::BeginGroup();
    const float shown = master_shown_gain(document, master);
    const std::array<editors::Rgba, 2> grounds = strip_card_grounds(
        editors::ui_palette(ui), k_master_card_tint, document.master_selected, depth);
    editors::KnobResponse fader =
        editors::gain_fader(ui, true, document.master_selected, shown, fader_height, grounds);
    const ChainOwner owner = ChainOwner::master();
    const AutomationTarget target = AutomationTarget::gain();
    // `write_automation` is called on each change, and a true result means that it took the value.
    // The stored gain then stays as it is and no undo step is made.
    if (fader.changed && !document.write_automation(owner, target, ControlPhase::Changed, fader.value))
        move_master_gain(document, fader.value);
    // A change without a drag, such as a turn of the wheel, has no drag end of its own, so it is
    // released in the same frame. This comes after the change above, so that the last value is
    // written before the release; closing the merge then makes the next move a new undo step.
    if (fader.response.drag_stopped || (fader.changed && !fader.response.dragged)) {
        document.write_automation(owner, target, ControlPhase::Released, fader.value);
        document.history.merge_open = false;
    }
    attach_midi_learn_menu(ui, fader.response, document,
                           { owner, target, editors::fader_min_db, editors::fader_max_db });
    ImGui::SameLine();
    editors::peak_meter(ui, document.master_meter, fader_height);
    ImGui::SameLine();
    monitor_section(view, ui, document, fader_height, grounds);
    ImGui::EndGroup();
    ImGui::PopID();
}

MasterStripResult master_strip(editors::Ui& ui, const MasterStripContext& ctx) {
    PaneState& view = ctx.view;
    MasterStripResult result;
    ImGui::PushID("master-strip");
    ImGui::BeginGroup();
    const float left = ImGui::GetCursorScreenPos().x;
    StripColumn column(left, ctx.width);
    const float strip_top = ImGui::GetCursorScreenPos().y;
    result.background = strip_body_opening(ui, ctx.width);

    // The full head needs a pane that is tall and not compact; every other case gets the counters.
    if (view.tall && !view.compact)
        full_head(ui, ctx);
    else
        compact_head(ui, ctx);

    // The head lines up with the tallest of this frame and the last. It is
    // measured from the strip's top, opening included, as the track strips
    // measure theirs.
    const float head = ImGui::GetCursorScreenPos().y - strip_top;
    if (!std::isnan(head))
        view.measured_top = std::max(view.measured_top, head);
    // This frame's maximum holds the strips drawn so far, the last frame's also those still to
    // come. A head of 210 with maxima of 240 and 236 is padded to 240.
    pad_to(std::max(view.measured_top, view.measured_top_previous), head, 0.0f);

    // Taken after the padding, so the part below is measured from the line on which the faders
    // start.
    const float below_start = ImGui::GetCursorScreenPos().y;
    master_gain_row(view, ui, ctx.document, ctx.project.master, view.fader_height,
                    below_start - strip_top);
    strip_readout_box(ui, 64.0f, master_gain_text(master_shown_gain(ctx.document, ctx.project.master)));

    // The plates line up with the track strips' of the last frame. The
    // fader area is the layout's to size and stays out of the part below
    // it: measured with it, the fader grown to fill the pane would leave
    // the next frame's sections no room.
    const float below = ImGui::GetCursorScreenPos().y - below_start - view.fader_height;
    if (!std::isnan(below))
        view.measured_bottom = std::max(view.measured_bottom, below);
    const float body = ImGui::GetCursorScreenPos().y - strip_top;
    // The track strips measure their bodies without the fader area.
    const float wanted = std::max(view.measured_extra_previous + view.fader_height - body,
                                  view.measured_bottom_previous - below);
    // `wanted` is the larger of two gaps. With a fader of 200, a last extra of 150 and a body of
    // 330 the first is 20; with a last bottom of 90 and 78 below the second is 12. So 20 is
    // wanted, and a spacing of 4 leaves 16 of padding. A negative gap adds nothing, nor does
    // padding of half a point or less.
    pad_to(body + wanted, body, 0.5f);

    // The plate comes after the measuring, so its own height enters none of the shared maxima.
    master_plate(ui, ctx, result);
    ImGui::EndGroup();
    ImGui::PopID();
    return result;
}

} // namespace orvella::ui
