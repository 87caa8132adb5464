/*
 * Draws the bypass and same-loudness switches and places them in two settings: as pills in a
 * strip's insert header, and as text buttons in the title row of a list popup. Both go through
 * `strip_bypass_switch`, which reads the flags from the document's project, gets its wording from
 * `bypass_switch_look` and turns a click into a history edit. The two headers measure the switches
 * before drawing them, to align them to the right edge. Labels, fonts and gaps used for measuring
 * therefore have to match what is drawn afterwards.
 */
#include "mixer/chain_header.hpp"

#include "mixer/strip_helpers.hpp"
#include "mixer/strip_toggles.hpp"
#include "orvella/ui/mixer/strip_painters.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>

#include <algorithm>
#include <cstdio>

namespace orvella::ui {
namespace {

using editors::FontId;
using editors::Rgba;
using editors::tr;

constexpr float k_row_height = 13.0f;
constexpr FontId k_list_title_font{ editors::proportional_family, 14.0f };
constexpr FontId k_list_summary_font{ editors::proportional_family, 10.0f };

std::string text(std::string_view english) { return std::string(tr(english)); }

// Either modifier counts, so the Command key works as well as Ctrl.
bool ctrl_held(const editors::Ui& ui) {
    const editors::Modifiers& m = ui.input().modifiers;
    return m.command || m.ctrl;
}

// Runs `draw` with the row's items 2 points apart.
template <class Draw>
void with_spacing(Draw&& draw) {
    // Only the horizontal spacing changes. An early `return` inside `draw` leaves just the
    // callable, so the pop below still runs; `strip_bypass_switch` depends on this.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { 2.0f, ImGui::GetStyle().ItemSpacing.y });
    draw();
    ImGui::PopStyleVar();
}

void toggle_master_bypass(Document& document) {
    document.history.edit(text("Bypass inserts"), std::nullopt, [](Project& p) { p.master.fx_off = !p.master.fx_off; });
    // Closes the step to merging, so that clicking twice gives two undo steps and not one.
    document.history.merge_open = false;
}

void toggle_track_bypass(Document& document, std::uint64_t track, bool alone) {
    document.history.edit(text("Bypass inserts"), std::nullopt, [&](Project& p) {
        const Track* t = p.track(track);
        if (t == nullptr)
            return;
        // The new state comes from the clicked track alone and is passed on as one value. Linked
        // tracks are thus set to the same state, not flipped one by one: if the clicked track is
        // on and a linked one is already off, both end up off.
        const bool off = !t->fx_off;
        // Ctrl keeps the click to this track, its group's Fx link aside.
        const bool groups_off = p.groups_off;
        // Group links are switched off just for the next call and then put back within the same
        // edit, so the project's own `groups_off` comes out unchanged. With `groups_off` false and
        // `alone` true it goes false, true, false.
        p.groups_off = groups_off || alone;
        p.set_grouped_flag(track, GroupProperty::Fx, off);
        p.groups_off = groups_off;
    });
    document.history.merge_open = false;
}

} // namespace

BypassSwitchLook bypass_switch_look(bool master, bool own_off, bool global_off) {
    BypassSwitchLook look;
    look.label = master ? text("Bypass master") : text("Bypass");
    // The global bypass lights the switch even when the owner's own flag is clear. The hover text
    // puts the own flag first, because that is what a click changes: own false and global true
    // shows the global text, both true shows the own one.
    look.lit = own_off || global_off;
    if (own_off)
        look.hover = master ? text("Effects bypassed: click to turn the master's inserts back on")
                            : text("Effects bypassed: click to turn every insert of this track back on");
    else if (global_off)
        look.hover = text("Every effect is bypassed by the global bypass on the master");
    else
        look.hover = master ? text("Effects on: click to bypass the master's inserts")
                            : text("Effects on: click to bypass every insert of this track");
    return look;
}

std::optional<float> same_loudness_gain(const Document& document) {
    if (!document.fx_match.gain)
        return std::nullopt;
    return document.fx_match.gain->first;
}

std::string same_loudness_hover(bool on, std::optional<float> gain_db) {
    // The off state comes first, so a gain that has already been measured is not mentioned while
    // the switch is off.
    if (!on)
        return text("Hear the global bypass at the same loudness: the mix without its effects raised to the "
                    "loudness it has with them, to judge what they do rather than how loud they make it");
    if (!gain_db)
        return text("Same loudness: measuring the mix with and without its effects…");
    char db[32];
    // The sign is always printed: 3.14 gives "+3.1" and -0.52 gives "-0.5". `snprintf` cuts a
    // longer number to the buffer.
    std::snprintf(db, sizeof db, "%+.1f", static_cast<double>(*gain_db));
    return editors::fill_placeholders(tr("Same loudness: without its effects, the mix is raised by {db} dB, heard "
                                         "only, never exported. Click to turn it off"),
                                      { { "db", editors::shown_decimals(db) } });
}

void strip_bypass_switch(editors::Ui& ui, Document& document, ChainOwner owner, bool pill) {
    with_spacing([&] {
        // Only a track's or the master's inserts have a switch of their own.
        const bool master = owner.kind == ChainOwner::Kind::Master;
        const Project& project = document.project();
        const Track* track = owner.kind == ChainOwner::Kind::Track ? project.track(owner.id) : nullptr;
        // A clip's chain, or a track id the project no longer has, draws nothing. Past this point
        // `track` is non-null unless the owner is the master, which the `fx_off` read below needs.
        if (!master && track == nullptr)
            return;
        const bool global = project.all_fx_off;
        // The master's two pills split the row with a gap of 2 between them: 102 points give 50
        // each. It is computed before the first pill is drawn and reused for the second.
        const float width = master && pill ? (ui.available_width() - 2.0f) / 2.0f : 0.0f;
        const BypassSwitchLook look = bypass_switch_look(master, master ? project.master.fx_off : track->fx_off, global);
        if (strip_toggle(pill, ui, look.label, look.lit, look.hover, width)) {
            if (master)
                toggle_master_bypass(document);
            else
                toggle_track_bypass(document, owner.id, ctrl_held(ui));
        }
        if (!master)
            return;
        // Read afresh from the document, since a click on the switch above may have run an edit
        // after `global` was taken.
        const bool all_off = document.project().all_fx_off;
        ImGui::SameLine();
        const std::string hover =
            all_off ? text("Every effect bypassed: click to turn them back on")
                    : text("Effects on: click to bypass every insert of every track and of the master (an instrument "
                           "leading a track keeps playing)");
        if (strip_toggle(pill, ui, tr("Global bypass"), all_off, hover, width)) {
            document.history.edit(text("Bypass all inserts"), std::nullopt,
                                  [](Project& p) { p.all_fx_off = !p.all_fx_off; });
            document.history.merge_open = false;
        }
        // In pill style `strip_chain_header` gives this switch a row of its own, so it is drawn
        // here for the plain style only.
        if (!pill) {
            ImGui::SameLine();
            same_loudness_toggle(ui, document, false, 0.0f);
        }
    });
}

void same_loudness_toggle(editors::Ui& ui, Document& document, bool pill, float width) {
    const bool on = document.project().all_fx_matched;
    const Rgba accent = editors::ui_palette(ui).accent;
    const std::string hover = same_loudness_hover(on, same_loudness_gain(document));
    if (strip_toggle(pill, ui, tr("Same loudness"), on, hover, width, accent, editors::text_color_on(accent)))
        // Only what is heard changes: no undo step, but the project is changed.
        document.history.change_without_step([](Project& p) { p.all_fx_matched = !p.all_fx_matched; });
}

void rack_button(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner) {
    editors::Response r = pill_toggle(ui, tr("Rack"), 0.0f, std::nullopt);
    editors::attach_tooltip(r, tr("Open this chain in the rack"));
    if (r.clicked)
        select_only(view, document, owner);
}

void strip_chain_header(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner,
                        std::string_view title, bool with_buttons) {
    const bool master = owner.kind == ChainOwner::Kind::Master;
    ImGui::Dummy({ 0.0f, 2.0f });
    // The title is painted, which does not move ImGui's cursor. The row's start is kept here so
    // that its space can be claimed once the pills are placed.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ui.available_width();
    const editors::Rect row{ { at.x, at.y }, { at.x + width, at.y + k_row_height } };
    editors::Painter p = ui.painter();
    p.text({ row.min.x, row.center().y }, editors::Anchor{ editors::Align::Min, editors::Align::Center }, title, FontId{ editors::proportional_family, 8.5f },
           editors::ui_palette(ui).text_weak);
    if (with_buttons) {
        // From the right edge: 2 points, a track's bypass pill, the Rack pill.
        float right = row.max.x - 2.0f;
        // Placed from right to left, each pill's width being subtracted before it is drawn. If the
        // row ends at 200, the bypass pill is 40 wide and Rack 30, then bypass starts at 158 and
        // Rack at 126.
        with_spacing([&] {
            if (owner.kind == ChainOwner::Kind::Track) {
                // Only the label is needed, for its width, and that depends on `master` alone, so
                // the two flags passed here do not matter.
                const BypassSwitchLook look = bypass_switch_look(false, false, false);
                right -= pill_toggle_width(ui, look.label, 0.0f);
                ImGui::SetCursorScreenPos({ right, row.min.y });
                strip_bypass_switch(ui, document, owner, true);
                right -= 2.0f;
            }
            right -= pill_toggle_width(ui, tr("Rack"), 0.0f);
            ImGui::SetCursorScreenPos({ right, row.min.y });
            rack_button(view, ui, document, owner);
        });
    }
    // The pills left the cursor wherever they ended. Going back to the start and reserving the
    // full row makes whatever follows begin beneath it, with or without buttons.
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy({ width, k_row_height });
    if (!master || !with_buttons)
        return;
    ImGui::Dummy({ 0.0f, 2.0f });
    strip_bypass_switch(ui, document, owner, true);
    ImGui::Dummy({ 0.0f, 2.0f });
    same_loudness_toggle(ui, document, true, ui.available_width());
}

void list_popup_caption(editors::Ui& ui, std::string_view title, std::string subtitle, Rgba title_colour,
                        Rgba subtitle_colour, float width) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { ImGui::GetStyle().ItemSpacing.x, 1.0f });
    editors::label(ui, editors::fit_text(ui.fonts(), title, width, k_list_title_font), k_list_title_font, title_colour);
    editors::label(ui, subtitle, k_list_summary_font, subtitle_colour);
    ImGui::PopStyleVar();
}

void section_header_with_bypass(editors::Ui& ui, std::string_view title, Rgba title_colour, std::string_view summary,
                                Rgba summary_colour, bool hide_bypass, Document& document, ChainOwner owner) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ui.available_width();
    const bool with_switches = !hide_bypass && owner.kind != ChainOwner::Kind::Clip;
    // The plain switches are 10-point text buttons 2 apart: the master's
    // three, a track's one, ending at the row's right end.
    const FontId font{ editors::proportional_family, 10.0f };
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    const bool master = owner.kind == ChainOwner::Kind::Master;
    float switches = 0.0f;
    float switch_height = 0.0f;
    // Adds one button to the total, with the gap only between buttons. Text widths of 40, 70 and
    // 80 with a padding of 4 give 48, then 128, then 218. The height is that of the tallest.
    const auto add = [&](std::string_view label) {
        const editors::Vec2 size = ui.fonts().text_size(label, font);
        switches += (switches > 0.0f ? 2.0f : 0.0f) + size.x + 2.0f * padding.x;
        switch_height = std::max(switch_height, size.y + 2.0f * padding.y);
    };
    if (with_switches) {
        // These labels must be the ones `strip_bypass_switch` draws in plain style. A switch added
        // there without being counted here would run past the right end of the row.
        add(bypass_switch_look(master, false, false).label);
        if (master) {
            add(tr("Global bypass"));
            add(tr("Same loudness"));
        }
    }
    // The caption keeps clear of the switches by the row's item spacing. When
    // its summary would not fit beside them, or a title that the row holds
    // whole would be cut there (the master's three in a narrow list), the
    // switches take a row of their own beneath it: drawn over the caption,
    // they hid it. A title too long for the row is cut beside them.
    const float beside_room = std::max(0.0f, width - switches - ImGui::GetStyle().ItemSpacing.x);
    const float title_width = ui.fonts().text_size(title, k_list_title_font).x;
    // With a width of 200, switches of 100 and a spacing of 8, 92 points are left. A title of 80
    // with a summary of 60 fits beside. A title of 150 sends the switches beneath, since the full
    // row can hold it. One of 250 would be cut either way, so they stay beside.
    const bool beside = with_switches && ui.fonts().text_size(summary, k_list_summary_font).x <= beside_room &&
                        (title_width <= beside_room || title_width > width);
    // The group turns both caption lines into one item, so that `GetItemRectSize` below returns
    // their joint height.
    ImGui::BeginGroup();
    list_popup_caption(ui, title, std::string(summary), title_colour, summary_colour, beside ? beside_room : width);
    ImGui::EndGroup();
    if (!with_switches)
        return;
    if (!beside) {
        // Right-aligned under the caption. Switches wider than the row start at its left edge
        // instead of before it: 218 in a row of 150 gives an offset of 0.
        ImGui::SetCursorScreenPos({ at.x + std::max(0.0f, width - switches), ImGui::GetCursorScreenPos().y });
        strip_bypass_switch(ui, document, owner, false);
        return;
    }
    // Has to be read before anything else is drawn, as it refers to the last item, the caption
    // group.
    const float height = ImGui::GetItemRectSize().y;
    const ImVec2 after = ImGui::GetCursorScreenPos();
    // Centred on the caption's height: a caption of 27 with switches of 17 puts them 5 points
    // down. Switches taller than the caption start at its top.
    ImGui::SetCursorScreenPos({ at.x + width - switches, at.y + std::max(0.0f, (height - switch_height) / 2.0f) });
    strip_bypass_switch(ui, document, owner, false);
    // Back to beneath the caption, so the content that follows is not placed after the switches.
    ImGui::SetCursorScreenPos(after);
}

} // namespace orvella::ui
