/*
 * Runs the mixer's send dialogs from the pane state, one frame at a time. mixer_dialogs looks the
 * send up by its source and target ids, copies it into a SendSettingsIo and has show_dialog call
 * the body for the content and the footer. The rows edit the project through the document's
 * history at once, while moves, refusals, removal and closing are only noted in the io and applied
 * after show_dialog returns. A refused move becomes the notice, which the second dialog shows in
 * the same frame.
 */
#include "mixer/send_settings.hpp"

#include "dialogs/dialog_controls.hpp"
#include "dialogs/segmented_control.hpp"
#include "document/notice_text.hpp"
#include "menus/panel_text.hpp"
#include "mixer/strip_toggles.hpp"
#include "orvella/ui/mixer/paint_slots.hpp"
#include "orvella/ui/mixer/strip_sends.hpp"

#include <orvella/editors/controls/fader.hpp>
#include <orvella/editors/theme/palette.hpp>

#include <orvella/editors/controls/widgets.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cctype>

namespace orvella::ui {
namespace {

using detail::notice_text;
using editors::Rgba;
using editors::Vec2;
using panel::t;

constexpr float k_combo_width = 200.0f;
constexpr float k_route_corner = 6.0f;
constexpr Vec2 k_route_margin{ 12.0f, 8.0f };

// The route line in a box tinted toward the destination's colour.
void route_box(SendSettingsIo& io, editors::Ui& ui) {
    const editors::Palette pal = editors::ui_palette(ui);
    const Rgba destination = send_destination_colour(io.project, io.send.target);
    const Track* source = io.project.track(io.source);
    // The box lies behind the text but its size is known only once the text is laid out, so its
    // paint slot is reserved first and filled at the end.
    PaintSlots slot = PaintSlots::reserve(ui);
    const Vec2 top = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos({ top.x + k_route_margin.x, top.y + k_route_margin.y });
    ImGui::BeginGroup();
    dialog_text_colored(ui, source != nullptr ? source->name : std::string("?"),
                        source != nullptr ? send_destination_colour(io.project, io.source) : k_missing_track_grey);
    ImGui::SameLine();
    dialog_text_colored(ui, "\xE2\x86\x92", pal.text_weak);
    ImGui::SameLine();
    dialog_text_colored(ui, send_destination_name(io.project, io.send.target), destination);
    if (io.send.pre_fader) {
        ImGui::SameLine();
        dialog_text_colored(ui, editors::tr("PRE"), k_pre_fader_amber);
    }
    ImGui::EndGroup();
    const ImVec2 inner = ImGui::GetItemRectMax();
    // The box takes the whole room, or grows past it when the names need more.
    const float right = std::max(top.x + ImGui::GetContentRegionAvail().x, inner.x + k_route_margin.x);
    const editors::Rect box{ top, { right, inner.y + k_route_margin.y } };
    slot.fill(0, [&](editors::Painter& p) {
        p.rect_filled(box, k_route_corner, editors::mix(pal.surface, destination, 0.18f));
    });
    slot.close();
    ImGui::SetCursorScreenPos({ top.x, box.max.y });
    // ImGui counts a moved cursor toward the content size only once an item follows, so this empty
    // item makes the box's bottom margin count.
    ImGui::Dummy({ box.width(), 0.0f });
}

void destination_row(SendSettingsIo& io, editors::Ui& ui) {
    dialog_row_label(ui, "Destination");
    ImGui::SetNextItemWidth(k_combo_width);
    // The id carries both ends of the send, so the combo of one send does not share its open state
    // with that of another.
    const std::string id =
        "##send-destination-" + std::to_string(io.source) + "-" + std::to_string(io.send.target);
    const std::uint64_t current = io.send.target;
    // ImGui wants EndCombo only after a BeginCombo that returned true, hence the plain return here
    // and the break, not a return, inside the loop below.
    if (!ImGui::BeginCombo(id.c_str(), send_destination_name(io.project, current).c_str()))
        return;
    // The choices are taken before a click edits the project.
    const std::vector<std::uint64_t> choices = send_destination_choices(io.project, io.source, current);
    for (const std::uint64_t choice : choices) {
        // Tracks may share a name, so the track id tells the entries apart. The mask keeps the low
        // 31 bits, which fit a non-negative int.
        ImGui::PushID(static_cast<int>(choice & 0x7fffffff));
        const bool clicked = ImGui::Selectable(send_destination_name(io.project, choice).c_str(), choice == current);
        ImGui::PopID();
        // Picking the present destination again makes no edit and so no undo step.
        if (!clicked || choice == current)
            continue;
        const RoutingError error = io.document.history.edit(
            notice_text("Send destination"), std::nullopt,
            [&](Project& p) { return p.retarget_send(io.source, current, choice); });
        if (error == RoutingError::Ok) {
            io.new_destination = choice;
            io.routing_error.reset();
        } else {
            io.routing_error = std::string(routing_error_text(error));
        }
        // The remaining choices were worked out for the routing before this edit, so the loop ends
        // here.
        break;
    }
    ImGui::EndCombo();
}

void position_row(SendSettingsIo& io, editors::Ui& ui) {
    dialog_row_label(ui, "Position");
    bool pre = io.send.pre_fader;
    const std::vector<SegmentOption<bool>> options{ { t("Pre-fader"), true, true }, { t("Post-fader"), false, true } };
    if (segmented_control_list(ui, pre, options)) {
        edit_track_with_undo(io.source, io.document, t("Send position"), io.send.target,
                             [&](TrackSend& s) { s.pre_fader = pre; });
        // Keeps this frame's copy in step, because the note drawn below the row reads it. The
        // route box above was already drawn and shows the change on the next frame, when the io is
        // built anew from the project.
        io.send.pre_fader = pre;
    }
}

void level_row(SendSettingsIo& io, editors::Ui& ui) {
    dialog_row_label(ui, "Level");
    float level = io.send.gain_db;
    ImGui::SetNextItemWidth(k_combo_width);
    const std::string format = "%.1f" + t(" dB");
    // AlwaysClamp also holds typed values within the fader's range, which dragging alone would not
    // ensure.
    const bool changed = editors::decimal_slider("##send-level", &level, editors::fader_min_db, editors::fader_max_db,
                                            format.c_str(), ImGuiSliderFlags_AlwaysClamp);
    if (changed) {
        const std::uint64_t source = io.source, target = io.send.target;
        // Every change during a drag is an edit with the same merge id, made of source and target.
        // Dragging from -6.0 over -5.5 to -5.0 thus undoes straight back to -6.0, while another
        // send's level has a different id.
        io.document.history.edit(notice_text("Send level"), send_level_merge_id(source, target),
                                 [&](Project& p) { p.set_send_level(source, target, level); });
    }
    // A drag folds into one step; its end and a typed value close it.
    if (ImGui::IsItemDeactivated() || (changed && !ImGui::IsItemActive()))
        io.document.history.merge_open = false;
}

void mute_row(SendSettingsIo& io, editors::Ui& ui) {
    dialog_row_label(ui, "Mute");
    bool muted = io.send.mute;
    if (editors::check_box(t("Muted").c_str(), &muted))
        edit_track_with_undo(io.source, io.document, t("Mute send"), io.send.target,
                             [&](TrackSend& s) { s.mute = muted; });
}

} // namespace

// Gathers pointers into the project for filtering and sorting but returns ids, which a caller can
// still use after an edit. The local t for a track hides panel::t inside this function.
std::vector<std::uint64_t> send_destination_choices(const Project& project, std::uint64_t source,
                                                    std::uint64_t current) {
    const Track* from = project.track(source);
    std::vector<const Track*> out;
    for (const auto& shared : project.tracks) {
        const Track& t = *shared;
        // A track that already reaches the source would close a loop: if track 1 feeds bus 2, a
        // send of bus 2 is not offered track 1.
        if (t.kind == TrackKind::Vca || t.id == source || project.reaches(t.id, source))
            continue;
        // A send is looked up by its source and target, so two sends of one track to the same
        // destination could not be told apart. The current target is exempt, or the send would
        // rule out its own destination.
        const bool other_target =
            t.id != current && from != nullptr &&
            std::any_of(from->sends.begin(), from->sends.end(), [&](const TrackSend& s) { return s.target == t.id; });
        if (!other_target)
            out.push_back(&t);
    }
    // The partition must be stable to keep project order within each group: Audio 1, Bus A, Audio
    // 2, Bus B becomes Bus A, Bus B, Audio 1, Audio 2.
    std::stable_partition(out.begin(), out.end(), [](const Track* t) { return t->kind == TrackKind::Bus; });
    std::vector<std::uint64_t> ids;
    for (const Track* t : out)
        ids.push_back(t->id);
    return ids;
}

void send_settings_popup(SendSettingsIo& io, editors::Ui& ui, DialogPart part) {
    if (part == DialogPart::Footer) {
        io.remove_requested = dialog_button_fill(ui, t("Remove the send"), std::nullopt).clicked;
        ImGui::SameLine(0.0f, k_dialog_button_gap);
        ImGui::BeginGroup();
        io.close_requested = dialog_button_fill(ui, t("Close"), std::nullopt).clicked;
        ImGui::EndGroup();
        return;
    }
    route_box(io, ui);
    dialog_section_heading(ui, "Route");
    destination_row(io, ui);
    position_row(io, ui);
    // Drawn after the position row so that the note already matches a position clicked in this
    // frame.
    dialog_note(ui, t(io.send.pre_fader ? "The level does not follow the fader" : "The level follows the fader"));
    dialog_section_end();
    dialog_section_heading(ui, "Level");
    level_row(io, ui);
    mute_row(io, ui);
    dialog_section_end();
}

std::string routing_error_message(std::string_view refusal) {
    std::string text(refusal);
    // A byte of 0x80 or more belongs to a multi-byte UTF-8 character and stays as it is; "track"
    // becomes "Track". The cast to unsigned char matters because toupper is undefined for negative
    // values other than EOF.
    if (!text.empty() && static_cast<unsigned char>(text[0]) < 0x80)
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

void routing_error_body(std::string_view message, bool& ok_clicked, editors::Ui& ui, DialogPart part) {
    if (part == DialogPart::Footer) {
        move_to_footer_right(ui, { editors::tr("OK") });
        ImGui::BeginGroup();
        dialog_ok_button(ok_clicked, ui);
        ImGui::EndGroup();
        return;
    }
    dialog_painted_text(ui, routing_error_message(message), { editors::proportional_family, 13.5f },
                        editors::ui_palette(ui).text);
}

void mixer_dialogs(PaneState& view, editors::Ui& ui, Document& document) {
    if (view.send_settings) {
        const std::uint64_t source = view.send_settings->first, target = view.send_settings->second;
        const Track* track = document.project().track(source);
        // Without a track the iterator is a mere placeholder; the test below checks the track
        // first, so it is never compared.
        const auto send = track == nullptr ? std::vector<TrackSend>::const_iterator{}
                                           : std::find_if(track->sends.begin(), track->sends.end(),
                                                          [&](const TrackSend& s) { return s.target == target; });
        if (track == nullptr || send == track->sends.end()) {
            // The track or the send can vanish while the dialog is open, for instance through
            // undo; the dialog then closes instead of showing stale values.
            view.send_settings.reset();
        } else {
            const std::string source_name = track->name;
            SendSettingsIo io{ document, document.project(), source, *send };
            DialogSpec spec;
            spec.title = notice_text("Send of {track}", { { "track", source_name } });
            spec.subtitle = notice_text("Part of the signal of {track}, sent to {target}",
                                        { { "track", source_name },
                                          { "target", send_destination_name(document.project(), target) } });
            spec.id = "send-settings";
            spec.width = 500.0f;
            const bool closed =
                show_dialog(ui, spec, [&](editors::Ui& body, DialogPart part) { send_settings_popup(io, body, part); });
            // The pair must follow the send, or next frame's lookup would fail and close the
            // dialog. If the send from 3 to 5 moved to 7, the pair becomes 3 and 7. This also has
            // to precede the removal, which finds the send by the updated target.
            if (io.new_destination)
                view.send_settings->second = *io.new_destination;
            if (io.routing_error)
                view.mixer_notice = io.routing_error;
            if (io.remove_requested)
                remove_send_with_undo(document, source, view.send_settings->second);
            if (io.remove_requested || io.close_requested || closed)
                view.send_settings.reset();
        }
    }
    // Tested after the settings dialog so that a refusal stored just above is shown without
    // waiting a frame.
    if (view.mixer_notice) {
        DialogSpec spec;
        spec.title = t("Cannot do this");
        spec.subtitle = t("The mixer was left as it was");
        spec.id = "routing-error";
        spec.width = 440.0f;
        bool ok = false;
        // The body gets a view of this copy, which does not depend on the notice held by the pane
        // state.
        const std::string message = *view.mixer_notice;
        const bool closed = show_dialog(
            ui, spec, [&](editors::Ui& body, DialogPart part) { routing_error_body(message, ok, body, part); });
        if (ok || closed)
            view.mixer_notice.reset();
    }
}

} // namespace orvella::ui
