/*
 * Draws the small button that stands for a whole list in a narrow strip, and the popup behind it.
 * strip_counts_row paints the count its caller passes, opens the popup on a click and, while it is
 * open, has strip_counts_popup fill it. The popup paints a title block, then hands over to the
 * sends section or the inserts section. Around the inserts it first clears the drop targets and
 * afterwards applies the drop, an order the drag depends on. Button and summary leave the channel
 * strip out of their effect counts.
 */
#include "mixer/strip_counts.hpp"

#include "mixer/chain_header.hpp"
#include "mixer/strip_inserts.hpp"
#include "mixer/strip_toggles.hpp"
#include "orvella/ui/mixer/strip_sends.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/popup_place.hpp>

#include <imgui.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using editors::FontId;
using editors::Rgba;
using editors::tr;

constexpr Rgba k_owner_grey = Rgba::rgb(200, 200, 200);
constexpr FontId k_counter_font{ editors::proportional_family, 9.0f };

// The untranslated wording of one kind and the width of its popup. The texts go through tr at each
// use, so a translation of hover has to keep {count} for strip_count_hover to fill.
struct ListTexts {
    std::string_view label;
    std::string_view hover;
    float popup_width;
};

ListTexts texts(StripListKind kind) {
    switch (kind) {
    case StripListKind::Effects: return { "FX", "Effects: {count}. Click to open the list", 280.0f };
    case StripListKind::Sends: return { "Sends", "Sends: {count}. Click to open the list", 300.0f };
    case StripListKind::Monitoring:
        return { "Mon", "Monitoring effects (not exported): {count}. Click to open the list", 280.0f };
    }
    return { "", "", 280.0f };
}

bool is_effect(const Insert& insert, bool monitor) { return insert.monitor == monitor && insert.effect != "channel"; }

// The windows asked for so far in this frame: editors to show, plug-in
// windows to open, the effect browser to bring forward.
std::size_t windows_asked(PaneState& view) {
    // insert_order grows with each select_item, even for an editor that is already open, so a
    // click that merely raises a window counts too. A picker borrowed elsewhere adds nothing.
    std::size_t asked = view.insert_order.size() + view.effect_panel.pending_plugin_windows.size();
    if (auto picker = view.effect_panel.picker->try_borrow())
        asked += picker->focus_requested ? 1 : 0;
    return asked;
}

} // namespace

std::string strip_count_text(StripListKind kind, std::uint64_t count) {
    std::string text(tr(texts(kind).label));
    if (count > 0)
        text += " " + std::to_string(count);
    return text;
}

std::string strip_count_hover(StripListKind kind, std::uint64_t count) {
    return editors::fill_placeholders(tr(texts(kind).hover), { { "count", std::to_string(count) } });
}

std::pair<std::string, Rgba> strip_count_title(const Project& project, ChainOwner owner) {
    switch (owner.kind) {
    case ChainOwner::Kind::Track: {
        const Track* track = project.track(owner.id);
        return { track != nullptr ? track->name : std::string("?"), send_destination_colour(project, owner.id) };
    }
    case ChainOwner::Kind::Master: return { std::string(tr("Master")), k_owner_grey };
    case ChainOwner::Kind::Clip: {
        const Clip* clip = project.clip(owner.id);
        return { clip != nullptr ? clip->name : std::string("?"), k_owner_grey };
    }
    }
    return { "?", k_owner_grey };
}

std::uint64_t strip_effect_count(const Project& project, ChainOwner owner, bool monitor) {
    const std::vector<Insert>& chain = project.inserts(owner);
    // One chain holds both sections, and monitor picks which is counted. A chain of the channel
    // strip, one ordinary effect and one monitoring effect gives 1 either way.
    return static_cast<std::uint64_t>(
        std::count_if(chain.begin(), chain.end(), [&](const Insert& i) { return is_effect(i, monitor); }));
}

std::string strip_count_summary(const Project& project, ChainOwner owner, StripListKind kind) {
    if (kind == StripListKind::Sends) {
        const Track* track = owner.kind == ChainOwner::Kind::Track ? project.track(owner.id) : nullptr;
        return editors::fill_placeholders(tr("Sends: {count}"),
                                          { { "count", std::to_string(track != nullptr ? track->sends.size() : 0) } });
    }
    const bool monitor = kind == StripListKind::Monitoring;
    const std::vector<Insert>& chain = project.inserts(owner);
    std::uint64_t count = 0;
    std::uint64_t bypassed = 0;
    for (const Insert& insert : chain)
        if (is_effect(insert, monitor)) {
            ++count;
            // A bypassed insert stays in the count as well: three effects with one bypassed read
            // "Effects: 3, bypassed: 1".
            bypassed += insert.bypass ? 1 : 0;
        }
    if (bypassed > 0)
        return editors::fill_placeholders(tr("Effects: {count}, bypassed: {bypassed}"),
                                          { { "count", std::to_string(count) }, { "bypassed", std::to_string(bypassed) } });
    return editors::fill_placeholders(tr("Effects: {count}"), { { "count", std::to_string(count) } });
}

void strip_counts_row(PaneState& view, editors::Ui& ui, Document& document, const Project& project, ChainOwner owner,
                      StripListKind kind, std::uint64_t count, float width) {
    const editors::Palette pal = editors::ui_palette(ui);
    // The popup is called "list" for each kind, so the kind in the id keeps one strip's counters
    // apart. The owner takes no part in it: a caller that draws several strips in one window needs
    // an id scope around each.
    ImGui::PushID(static_cast<int>(kind));
    editors::Response r = ui.allocate({ width, 18.0f }, editors::Sense::Click);
    // The fill that was painted is kept, because the weak text of a zero count is adjusted to be
    // readable on it.
    const editors::Rgba fill = paint_toggle_frame(
        ui, r,
        count > 0 ? std::optional{ editors::scale_opacity(pal.accent, 0.35f) } : std::nullopt);
    editors::Painter p = ui.painter();
    // The text keeps 2 points of padding on each side. An empty list's
    // count at 9 px in the secondary colour read 2.4:1 on its button.
    const editors::Rect inner{ { r.rect.min.x + 2.0f, r.rect.min.y }, { r.rect.max.x - 2.0f, r.rect.max.y } };
    p.with_clip_rect(inner).text(
        r.rect.center(), editors::center_center, strip_count_text(kind, count), k_counter_font,
        count > 0 ? pal.text : editors::readable_text_on(pal.text_weak, fill, k_counter_font.size));
    editors::attach_tooltip(r, strip_count_hover(kind, count));
    if (r.clicked)
        ImGui::OpenPopup("list");
    const bool open = ImGui::IsPopupOpen("list");
    // Asked after OpenPopup, so the frame shows from the click on. The inset of 0.75 is half the
    // 1.5 stroke, which keeps the line inside the button.
    if (open)
        p.rect_stroke({ { r.rect.min.x + 0.75f, r.rect.min.y + 0.75f }, { r.rect.max.x - 0.75f, r.rect.max.y - 0.75f } },
                      4.0f, { 1.5f, pal.accent });
    editors::place_popup_on_screen("list", { r.rect.min.x, r.rect.max.y }, r.rect.min.y);
    // Applies to the next window begun, so it has to come before BeginPopup. The height of 0 lets
    // ImGui fit the content.
    ImGui::SetNextWindowSize({ texts(kind).popup_width, 0.0f });
    if (ImGui::BeginPopup("list")) {
        strip_counts_popup(view, ui, document, project, owner, kind);
        ImGui::EndPopup();
    }
    ImGui::PopID();
}

void strip_counts_popup(PaneState& view, editors::Ui& ui, Document& document, const Project& project,
                        ChainOwner owner, StripListKind kind) {
    const editors::Palette pal = editors::ui_palette(ui);
    const auto [name, colour] = strip_count_title(project, owner);
    const std::string summary = strip_count_summary(project, owner, kind);

    // The title block: painted behind its content once the content is laid out.
    ImDrawList* list = ImGui::GetWindowDrawList();
    // Channel 1 takes the text and channel 0 the block, and the merge puts channel 0 underneath.
    // No return may come between the split and the merge.
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float width = ui.available_width();
    ImGui::SetCursorScreenPos({ top.x, top.y + 6.0f });
    ImGui::Indent(12.0f);
    ImGui::BeginGroup();
    section_header_with_bypass(ui, name, pal.text, summary, pal.text_weak, kind != StripListKind::Effects, document,
                               owner);
    ImGui::EndGroup();
    ImGui::Unindent(12.0f);
    // The item rectangle is that of the group just ended, so no other item may be drawn in
    // between. With top at 100 and text ending at 136, the block runs from 100 to 142.
    const float bottom = ImGui::GetItemRectMax().y + 6.0f;
    list->ChannelsSetCurrent(0);
    const editors::Rect block{ { top.x, top.y }, { top.x + width, bottom } };
    editors::Painter p = ui.painter();
    p.rect_filled(block, 6.0f, editors::scale_opacity(colour, 0.16f));
    p.rect({ block.min, { block.min.x + 4.0f, block.max.y } }, 6.0f, editors::Corners::left, colour,
           {});
    list->ChannelsMerge();
    // The cursor is set to the block's lower edge by hand, since the group ended 6 above it; the
    // item that follows makes the window's content reach past the block.
    ImGui::SetCursorScreenPos({ top.x, bottom });
    ImGui::Dummy({ width, 6.0f });

    if (kind == StripListKind::Sends) {
        if (const Track* track = owner.kind == ChainOwner::Kind::Track ? project.track(owner.id) : nullptr)
            strip_sends_section(view, ui, document, project, *track, false, 0.0f);
        return;
    }
    // Targets hold for one frame: cleared here, set again by the rows, read by apply_insert_drop.
    // Without this a drop could land on a place the pointer has left.
    clear_insert_drop_targets(view);
    // Taken before the rows, because strip_inserts_section carries out their clicks before it
    // returns.
    const std::size_t asked = windows_asked(view);
    strip_inserts_section(view, ui, document, owner, project.inserts(owner), 0.0f, name,
                          kind == StripListKind::Monitoring, false);
    apply_insert_drop(view, ui, document);
    // A click that opens a window (an editor, a plug-in's window, the effect
    // browser) hands over to it. Left open beneath it, the list would take
    // the first click after that window closes only to close itself.
    if (windows_asked(view) > asked)
        ImGui::CloseCurrentPopup();
}

} // namespace orvella::ui
