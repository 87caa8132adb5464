/*
 * Draws one mixer strip from top to bottom and carries out what its controls ask for. A VCA starts
 * with its member section, other tracks with input, inserts, sends, output and pan; fader, readout
 * and name plate follow for both. The strips share measured heights through PaneState, and each
 * pads itself to the tallest so that faders and plates line up across the row. VCA membership and
 * bus folding are changed through the document's history, while renames and menu requests are left
 * in PaneState.
 */
#include "mixer/channel_strip.hpp"

#include "dialogs/dialog_controls.hpp"
#include "document/track_operations.hpp"
#include "menus/panel_text.hpp"
#include "mixer/chain_header.hpp"
#include "mixer/channel_strip_button.hpp"
#include "mixer/fader_column.hpp"
#include "mixer/plate_name_editing.hpp"
#include "mixer/strip_body.hpp"
#include "mixer/strip_controls.hpp"
#include "mixer/strip_input_section.hpp"
#include "mixer/strip_layout.hpp"
#include "mixer/strip_list_areas.hpp"
#include "mixer/toggled_popup.hpp"
#include "mixer/track_drag.hpp"
#include "orvella/ui/document/track_icons.hpp"
#include "orvella/ui/mixer/strip_card.hpp"
#include "orvella/ui/mixer/strip_painters.hpp"
#include "orvella/ui/mixer/strip_sends.hpp"
#include "tracks/track_menu.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvella::ui {
namespace {

using editors::FontId;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

constexpr float k_vca_list_max_height = 220.0f;
constexpr float k_out_row_height = 20.0f;

std::string tr_text(std::string_view english) { return std::string(editors::tr(english)); }

using strip_layout::rgba_of;

using strip_layout::gap;

using strip_layout::spacing_y;

// A 1-point line across the strip in the secondary text colour at 16 %.
void separator(editors::Ui& ui, float width) {
    const editors::Response r = ui.allocate({ width, 1.0f }, editors::Sense::Hover);
    ui.painter().rect_filled(r.rect, 0.0f, editors::scale_opacity(editors::ui_palette(ui).text_weak, 0.16f));
}

// Works from two sides: the member list is read from ctx.project, while assigning and removing go
// through ctx.document.
void vca_section(editors::Ui& ui, const StripContext& ctx) {
    const editors::Palette pal = editors::ui_palette(ui);
    const std::uint64_t id = ctx.track.id;
    Document& document = ctx.document;
    gap(4.0f);
    editors::label(ui, "VCA", FontId{ editors::semibold_family, 11.0f }, pal.text);
    const std::vector<const Track*> members = vca_members(ctx.project, id);
    const std::string text = editors::fill_placeholders(
        editors::tr("Moves the level and mute of {members} track(s), keeping their balance."),
        { { "members", std::to_string(members.size()) } });
    {
        editors::Painter p = ui.painter();
        const Rect box = paint_wrapped_text(ui, p, ImGui::GetCursorScreenPos(), ctx.width, text,
                                            FontId{ editors::proportional_family, 9.5f }, pal.text_weak);
        // The text above was only painted, which does not move the cursor. Allocating its box
        // makes the button start below it, with the width held to the strip's.
        ui.allocate({ std::min(box.width(), ctx.width), box.height() }, editors::Sense::Hover);
    }

    std::vector<std::uint64_t> candidates;
    // The VCA itself is left out, so with nothing else selected the button is disabled. Other
    // selected VCAs stay in the list here and are skipped by assign_to_vca.
    for (const std::uint64_t selected : document.selected_tracks)
        if (selected != id)
            candidates.push_back(selected);
    ImGui::BeginDisabled(candidates.empty());
    const bool assign = ImGui::SmallButton(tr_text("Assign selected").c_str());
    ImGui::EndDisabled();
    panel::last_item_tooltip(tr_text("Make this VCA control the selected tracks"));
    if (assign)
        assign_to_vca(document, id, candidates);

    if (members.empty())
        return;
    gap(6.0f);
    const float rows = static_cast<float>(members.size());
    // Three members take three row heights and two gaps; beyond 220 points the child window
    // scrolls. The return above keeps an empty list from giving a negative height.
    const float height = std::min(rows * k_vca_member_row_height + (rows - 1.0f) * k_vca_member_row_spacing,
                                  k_vca_list_max_height);
    // The list only notes which member to remove. The edit waits until the list is drawn, because
    // `members` holds pointers into the project's tracks, which an edit may replace.
    std::optional<std::uint64_t> removed;
    if (ImGui::BeginChild("vca-members", { ctx.width, height }))
        vca_member_list(ui, members, ctx.width, document, removed, id);
    // Called whatever BeginChild returned, as ImGui requires for child windows, unlike popups.
    ImGui::EndChild();
    if (removed)
        take_out_of_vca(document, *removed);
}

void output_row(editors::Ui& ui, const StripContext& ctx) {
    const editors::Palette pal = editors::ui_palette(ui);
    const Track& track = ctx.track;
    gap(2.0f);
    editors::Response r = ui.allocate({ ctx.width - 4.0f, k_out_row_height }, editors::Sense::Click);
    // Null without a parent and also when the parent's id is not in the project.
    const Track* bus = track.parent ? ctx.project.track(*track.parent) : nullptr;
    // The row takes the bus's colour only if the bus was found and master_send is set; otherwise
    // it keeps the plain widget fill.
    const std::optional<Rgba> tint =
        bus != nullptr && track.master_send ? std::optional(editors::adapt_color_for_light(rgba_of(bus->color)))
                                            : std::nullopt;
    const std::string label = output_label(ctx.project.tracks, track);
    const Rect box = r.rect;
    const float mid = box.center().y;
    editors::Painter p = ui.painter();
    // "OUT" at 8 px in the secondary colour read 2.1:1 on the row, and on
    // Studio gray's even white only 3.9:1: there the row darkens.
    const FontId out_font{ editors::proportional_family, 8.0f };
    const FontId mark_font{ editors::proportional_family, 9.0f };
    // Ink and ground are chosen as a pair, starting from the fill for the current tint and hover
    // state. The row is then filled with the returned ground, and the arrow's ink is picked
    // against that same ground.
    const editors::ReadableText out_text = editors::readable_text_and_ground(
        pal.text_weak, output_row_fill(pal, tint, r.hovered), out_font.size);
    p.rect_filled(box, 3.0f, out_text.ground);
    const Rect out =
        p.text({ box.min.x + 5.0f, mid }, { editors::Align::Min, editors::Align::Center },
               editors::tr("OUT"), out_font, out_text.ink);
    p.text({ box.max.x - 5.0f, mid }, { editors::Align::Max, editors::Align::Center },
           "\xE2\x96\xBE", mark_font,
           editors::readable_text_on(pal.text_weak, out_text.ground, mark_font.size));
    const FontId label_font{ editors::proportional_family, 10.5f };
    // Starts from where "OUT" really ended, since its width changes with the translation, and
    // stops 14 points before the edge to leave the arrow free. The label is centred between the
    // two, not on the row.
    const float left = out.max.x + 3.0f;
    const float right = box.max.x - 14.0f;
    const std::string shown = editors::fit_text(ui.fonts(), label, std::max(right - left, 0.0f), label_font);
    p.text({ (left + right) / 2.0f, mid }, editors::center_center, shown, label_font, pal.text);
    // Holds the full label, as the one on the row may have been shortened to fit.
    editors::attach_tooltip(r, editors::fill_placeholders(editors::tr("Output: {label}"), { { "label", label } }));

    Document& document = ctx.document;
    PaneState& view = ctx.view;
    const std::uint64_t id = track.id;
    toggled_popup(ui.make_id("output-menu"), r, [&] {
        // The tracks to change are worked out inside the popup, from the selection at the moment
        // it is drawn.
        strip_output_menu_popup(document, id, action_targets(document.selected_tracks, ctx.project, id), view, ui);
    });
}

void sections(editors::Ui& ui, const StripContext& ctx) {
    const ChainOwner owner = ChainOwner::track(ctx.track.id);
    gap(3.0f);
    channel_strip_button(ctx.view, ui, ctx.document, ctx.project, owner, ctx.width);
    strip_chain_header(ctx.view, ui, ctx.document, owner, editors::tr("INSERTS"), true);
    gap(2.0f);
    separator(ui, ctx.width);
    strip_inserts_area(ctx.view, ui, ctx.document, ctx.track, ctx.width, ctx.inserts_height);
    // Without a sends height the strip ends after its inserts, with no label or line left over.
    if (!ctx.sends_height)
        return;
    gap(2.0f);
    strip_section_label(ui, editors::tr("SENDS"), editors::ui_palette(ui).text_weak);
    separator(ui, ctx.width);
    strip_sends_scroll(ctx.view, ui, ctx.document, ctx.project, ctx.track, *ctx.sends_height);
}

// Raises `current` to the measurement (a NaN one changes nothing).
void raise(float& current, float measured) {
    if (!std::isnan(measured))
        current = std::max(current, measured);
}

// `parent` is optional, and an empty one is unequal to any id, so tracks without a parent never
// match.
bool has_routed_tracks(const Project& project, std::uint64_t bus) {
    return std::any_of(project.tracks.begin(), project.tracks.end(),
                       [&](const auto& t) { return t->parent == bus; });
}

void fold_button(editors::Ui& ui, const StripContext& ctx, const Rect& plate, Rgba plate_colour) {
    const Vec2 centre{ plate.max.x - 10.0f, plate.center().y };
    // A click area of 16 by 18 points near the plate's right end: with the edge at x 200 the
    // centre is 190 and the area runs from 182 to 198.
    Rect square{ { centre.x - 8.0f, centre.y - 9.0f }, { centre.x + 8.0f, centre.y + 9.0f } };
    const Rect clip = ui.painter().clip_rect();
    // Cut down to the visible region, so the part of the button that is scrolled out of view takes
    // no clicks.
    square = { { std::max(square.min.x, clip.min.x), std::max(square.min.y, clip.min.y) },
               { std::min(square.max.x, clip.max.x), std::min(square.max.y, clip.max.y) } };
    // An area wholly outside the clip ends up with a zero or negative size and must not reach
    // interact.
    if (square.width() <= 0.0f || square.height() <= 0.0f)
        return;
    editors::Response r = ui.interact(square, ui.make_id("fold"), editors::Sense::Click);
    editors::Painter p = ui.painter();
    if (r.hovered)
        p.rect_filled(square, 3.0f, Rgba::black_alpha(ui.dark_mode() ? 70 : 30));
    // Brightness of the plate with the Rec. 709 weights on a 0 to 255 scale. A grey of 200 gives
    // 200 and gets dark ink; pure red gives about 54 and gets white.
    const double luminance = 0.2126 * plate_colour.r + 0.7152 * plate_colour.g + 0.0722 * plate_colour.b;
    const Rgba ink = luminance > 150.0 ? Rgba::rgb(20, 20, 20) : editors::white;
    p.text(square.center(), editors::center_center, ctx.track.collapsed ? "\xE2\x96\xB8" : "\xE2\x96\xBE",
           FontId{ editors::proportional_family, 12.0f }, ink);
    editors::attach_tooltip(r, editors::tr("Show or hide the tracks of this bus"));
    if (r.clicked)
        flip_bus_fold(ctx.document, ctx.track.id);
}

std::string_view plate_hover_text(TrackKind kind) {
    switch (kind) {
    case TrackKind::Vca: return editors::tr("VCA. Click to select, drag to reorder, right-click for options");
    case TrackKind::Bus: return editors::tr("Bus. Click to select, drag to reorder, right-click for options");
    case TrackKind::Audio: break;
    }
    return editors::tr("Click to select (Ctrl adds, Shift extends), drag to reorder, right-click for options");
}

void name_plate(editors::Ui& ui, const StripContext& ctx) {
    const Track& track = ctx.track;
    Document& document = ctx.document;
    PaneState& view = ctx.view;
    // The same flag goes to the plate's header and decides on the fold button, so the two agree on
    // whether the button is there.
    const bool routed = has_routed_tracks(ctx.project, track.id);
    const Rgba colour = editors::adapt_color_for_light(rgba_of(track.color));
    const StripNameStyle style{ view.in_own_window, strip_kind_label(track.kind) };
    StripNameHeader header = strip_name_header(ui, ctx.width, strip_display_name(track.name, ctx.depth), colour,
                                               style, track_icon(ctx.project, track), routed);
    if (routed)
        fold_button(ui, ctx, header.response.rect, colour);
    plate_name_editing(view, ui, document, track, header);

    editors::Response& plate = header.response;
    editors::attach_tooltip(plate, plate_hover_text(track.kind));
    // Tested before the single click, so the press that starts a rename does not change the
    // selection as well.
    if (plate.double_clicked) {
        view.renaming = std::pair{ track.id, track.name };
    } else if (plate.clicked) {
        const editors::Modifiers& m = ui.input().modifiers;
        // 1 adds, 2 extends and 0 replaces the selection. Command or Ctrl is tested first, so it
        // wins when Shift is held too.
        document.select_track(track.id, m.command || m.ctrl ? 1 : m.shift ? 2 : 0);
    }
    // A press alone is no drag: the pointer has to move first.
    if (plate.dragged && !view.dragged_tracks && ImGui::IsMouseDragging(ImGuiMouseButton_Left))
        start_track_drag(view, document, track.id, ctx.selected);
    // Opening, testing and beginning the popup all use this one id; the Ex calls take it as it is,
    // without hashing a name under the id stack.
    const ImGuiID menu = ui.make_id("plate-menu");
    if (plate.secondary_clicked)
        ImGui::OpenPopupEx(menu);
    if (ImGui::IsPopupOpen(menu, ImGuiPopupFlags_None) &&
        ImGui::BeginPopupEx(menu, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                      ImGuiWindowFlags_NoSavedSettings)) {
        strip_track_menu(view, ui, document, track.id);
        ImGui::EndPopup();
    }
}

} // namespace

std::size_t vca_member_count(const Project& project, std::uint64_t vca) {
    return static_cast<std::size_t>(std::count_if(project.tracks.begin(), project.tracks.end(),
                                                  [&](const auto& t) { return t->vca == vca; }));
}

// In the project's track order. The pointers lead into `project`, so they hold only while its
// tracks are left unchanged.
std::vector<const Track*> vca_members(const Project& project, std::uint64_t vca) {
    std::vector<const Track*> out;
    for (const auto& t : project.tracks)
        if (t->vca == vca)
            out.push_back(&*t);
    return out;
}

// Puts all candidates into the VCA in a single edit. A track that belongs to another VCA moves
// over, since it has room for just one.
void assign_to_vca(Document& document, std::uint64_t vca, const std::vector<std::uint64_t>& candidates) {
    document.history.edit(tr_text("Assign VCA"), std::nullopt, [&](Project& p) {
        // The target is checked inside the edit, against the project being changed: an id that is
        // missing or not a VCA changes nothing.
        const Track* controller = p.track(vca);
        if (controller == nullptr || controller->kind != TrackKind::Vca)
            return;
        for (const std::uint64_t id : candidates) {
            const Track* t = p.track(id);
            // Skips unknown tracks, VCAs, which cannot be members of one another, and tracks
            // already assigned. The test uses the const lookup, so track_mut is asked only for
            // tracks that really change.
            if (t == nullptr || t->kind == TrackKind::Vca || t->vca == vca)
                continue;
            p.track_mut(id)->vca = vca;
        }
    });
}

void take_out_of_vca(Document& document, std::uint64_t track) {
    document.history.edit(tr_text("Take out of the VCA"), std::nullopt, [&](Project& p) {
        const Track* t = p.track(track);
        // A track without a VCA is left alone, so track_mut is not called for nothing.
        if (t == nullptr || t->kind == TrackKind::Vca || !t->vca)
            return;
        p.track_mut(track)->vca.reset();
    });
}

void flip_bus_fold(Document& document, std::uint64_t bus) {
    // Checked up front because the change below dereferences the track without a test of its own.
    if (document.project().track(bus) == nullptr)
        return;
    // Folding only alters how the mixer is shown, so it goes through the call that adds no undo
    // step.
    document.history.change_without_step([&](Project& p) {
        Track* t = p.track_mut(bus);
        t->collapsed = !t->collapsed;
    });
}

// The bus colour is mixed in first and the hover colour over the result, so a tinted row keeps
// part of its tint under the pointer.
Rgba output_row_fill(const editors::Palette& palette, std::optional<Rgba> bus_colour, bool hovered) {
    const Rgba base = bus_colour ? editors::mix(palette.surface, *bus_colour, 0.35f) : palette.widget_fill;
    return hovered ? editors::mix(base, palette.widget_hover_fill, 0.6f) : base;
}

std::string strip_display_name(const std::string& name, std::size_t depth) {
    std::string out;
    // Each level adds a three-byte sign and a space, four bytes in all: "Kick" at depth 2 needs 2
    // × 4 + 4 = 12.
    out.reserve(depth * 4 + name.size());
    for (std::size_t i = 0; i < depth; ++i)
        out += "\xE2\x80\xBA ";
    return out + name;
}

// Empty for audio tracks, so their plates carry no kind label.
std::optional<std::string> strip_kind_label(TrackKind kind) {
    switch (kind) {
    case TrackKind::Bus: return tr_text("BUS");
    case TrackKind::Vca: return std::string("VCA");
    case TrackKind::Audio: break;
    }
    return std::nullopt;
}

void strip_track_menu(PaneState& view, editors::Ui& ui, Document& document, std::uint64_t track) {
    // No Express Mix request has a place in the pane state yet: one chosen
    // here is dropped.
    for (const MenuRequest& request : track_menu(ui, document, track, TrackMenuLinks{})) {
        // Actions are queued rather than run here, in the middle of drawing the strips.
        if (request.kind == MenuRequest::Kind::RunAction)
            view.pending_actions.push_back(request.action);
        else
            view.export_track_request = request.track;
    }
}

// The order matters: upper part, padding, fader and readout, padding, plate. Each padding is
// worked out from the cursor's distance to the strip's top, so an item moved across one changes
// what is being aligned.
void mixer_track_strip(editors::Ui& ui, const StripContext& ctx) {
    const Track& track = ctx.track;
    const bool is_vca = track.kind == TrackKind::Vca;
    PaneState& view = ctx.view;
    const std::uint64_t id = track.id;
    // The id is hashed from the track's own id and not from its place in the row, so widget state
    // and open popups stay with the track when strips are reordered.
    ImGui::PushOverrideID(ImHashData(&id, sizeof id, ImGui::GetID("channel-strip")));
    ImGui::BeginGroup();
    const Vec2 start = ImGui::GetCursorScreenPos();
    StripColumn column(start.x, ctx.width);
    const float strip_top = start.y;

    if (is_vca) {
        vca_section(ui, ctx);
    } else {
        if (ctx.show_input_row) {
            gap(3.0f);
            strip_input_section(ui, ctx.document, id);
        }
        // Inserts and sends need both the tall layout and a positive height for the inserts.
        if (view.tall && ctx.inserts_height > 0.0f)
            sections(ui, ctx);
        output_row(ui, ctx);
        strip_pan_control(ui, ctx.document, track, true, ctx.width - 4.0f);
    }

    const float top = ImGui::GetCursorScreenPos().y - strip_top;
    raise(view.measured_top, top);
    // Pads to the tallest upper part of the last frame or of this one so far. With 180 and 150
    // measured, a top of 120 and a spacing of 4, the filler is 180 - 120 - 4 = 56; the spacing is
    // taken off because the filler, being an item, adds it again.
    const float top_pad = std::max(std::max(view.measured_top_previous, view.measured_top) - top, 0.0f) - spacing_y();
    if (top_pad > 0.0f)
        ImGui::Dummy({ 1.0f, top_pad });

    // Read once and given to both the fader and the readout, so they show the same level.
    const float level = effective_gain_db(ctx.document, track);
    const auto reading = ctx.document.track_meters.find(id);
    // The fader column takes its meter by reference. A track with no reading yet gets this empty
    // local one, and whatever is written to it is dropped when the strip is done.
    MeterReading unmetered{};
    MeterReading& meter = reading != ctx.document.track_meters.end() ? reading->second : unmetered;
    // The scale lies on the strip's card; the card's top is a little above
    // the strip's, where its sheen is no weaker.
    const std::array<Rgba, 2> grounds = strip_card_grounds(
        editors::ui_palette(ui), editors::adapt_color_for_light(rgba_of(track.color)), ctx.selected,
        ImGui::GetCursorScreenPos().y - strip_top);
    strip_fader_column(view, ui, ctx.document, ctx.project, track, level, view.fader_height, is_vca,
                       meter, view.fader_height, grounds);
    strip_gain_readout(ui, ctx.document, track, level);

    // The body is measured without the fader area, which the layout sizes
    // from the row's content height: measured with it, a fader shrunk since
    // the last frame would pad the strips to the old fader's height, and the
    // next frame's fader would shrink by as much again, then grow back.
    const float body = ImGui::GetCursorScreenPos().y - strip_top - view.fader_height;
    raise(view.measured_extra, body);
    // Compared with the last frame only, by which time every strip drawn then had been measured:
    // 300 before and a body of 260 with a spacing of 4 give 36. The tallest strip comes out
    // negative and gets no filler, and differences up to half a point are ignored.
    const float body_pad = view.measured_extra_previous - body - spacing_y();
    if (body_pad > 0.5f)
        ImGui::Dummy({ 1.0f, body_pad });

    // Drawn after the padding, which puts the plates of all strips at the same height.
    name_plate(ui, ctx);
    ImGui::EndGroup();
    ImGui::PopID();
}

} // namespace orvella::ui
