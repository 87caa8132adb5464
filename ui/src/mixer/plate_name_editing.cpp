/*
 * Lays two controls over a strip's painted name plate: a click area on the icon that opens the
 * icon menu, and a text field over the name while a rename is open for that track. The field edits
 * the string held in the view's `renaming` directly, and that state is cleared when the edit ends,
 * before the document is changed. A committed name goes through `rename_track`, which decides
 * whether there is anything to record.
 */
#include "mixer/plate_name_editing.hpp"

#include "keys/keyboard_filters.hpp"
#include "tracks/track_icons.hpp"

#include "orvella/core/text.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/popup_place.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>

namespace orvella::ui {
namespace {

using editors::Rect;

// Pushes the ids of `word` and the track, which the caller pops twice.
void push_track_id(const char* word, std::uint64_t track) {
    ImGui::PushID(word);
    // The mask keeps the low 31 bits, so the id fits a non-negative int.
    ImGui::PushID(static_cast<int>(track & 0x7fffffff));
}

void pop_track_id() {
    ImGui::PopID();
    ImGui::PopID();
}

Rect clipped(editors::Ui& ui, Rect r) {
    // For a rectangle wholly outside the clip the result has a negative width or height, which the
    // caller has to test for.
    const Rect clip = ui.painter().clip_rect();
    return { { std::max(r.min.x, clip.min.x), std::max(r.min.y, clip.min.y) },
             { std::min(r.max.x, clip.max.x), std::min(r.max.y, clip.max.y) } };
}

void icon_chooser(editors::Ui& ui, Document& document, const Track& track, const Rect& icon) {
    // Only the visible part of the icon takes clicks, so one scrolled out of view cannot be hit.
    const Rect area = clipped(ui, icon);
    if (area.width() <= 0.0f || area.height() <= 0.0f)
        return;
    push_track_id("plate-icon", track.id);
    // Both ids are hashed while the track's scope is pushed and used after it is popped, so
    // opening, querying and beginning the popup agree on one id.
    const ImGuiID id = ImGui::GetID("icon");
    const ImGuiID menu = ImGui::GetID("menu");
    pop_track_id();
    editors::Response r = ui.interact(area, id, editors::Sense::Click);
    if (r.hovered)
        ui.set_cursor(editors::CursorIcon::PointingHand);
    editors::attach_tooltip(r, editors::tr("Click to choose the icon"));
    if (r.clicked)
        ImGui::OpenPopupEx(menu);
    const bool open = ImGui::IsPopupOpen(menu, ImGuiPopupFlags_None);
    if (open)
        editors::place_popup_on_screen(menu, { area.min.x, area.max.y }, area.min.y);
    if (open &&
        ImGui::BeginPopupEx(menu, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                      ImGuiWindowFlags_NoSavedSettings)) {
        if (track_icon_menu(ui, document, track.id))
            ImGui::CloseCurrentPopup();
        // ImGui wants this call only when the popup's begin returned true.
        ImGui::EndPopup();
    }
}

void rename_field(PaneState& view, editors::Ui& ui, Document& document, const Track& track, const Rect& name) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    push_track_id("plate-rename", track.id);
    // Hashed in the same scope and from the same label as the input below, so it equals that
    // field's own id and can be compared with the active one.
    const ImGuiID field = ImGui::GetID("##field");
    // Its first frame: the field neither holds the focus nor just lost it.
    if (g.ActiveId != field && g.ActiveIdPreviousFrame != field)
        ImGui::SetKeyboardFocusHere();
    ImFont* font = ui.fonts().find(editors::semibold_font(12.0f));
    if (font != nullptr)
        ImGui::PushFont(font);
    // The field is two pixels shorter than the name at top and bottom. For a name 20 high and a
    // font of 12 the height is 16 and the padding 2, which makes the frame 12 + 2 + 2 = 16.
    const float height = std::max(name.height() - 4.0f, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        { 3.0f, std::max((height - ImGui::GetFontSize()) / 2.0f, 0.0f) });
    // The cursor is put back afterwards, so the field drawn over the plate does not shift where
    // the next item starts.
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos({ name.min.x, name.min.y + 2.0f });
    ImGui::SetNextItemWidth(name.width());
    ImGui::InputText("##field", &view.renaming->second, ImGuiInputTextFlags_AutoSelectAll);
    // This asks about the last item, so it has to come straight after the input.
    const bool ended = ImGui::IsItemDeactivated();
    pop_track_id();
    ImGui::SetCursorScreenPos(cursor);
    ImGui::PopStyleVar();
    if (font != nullptr)
        ImGui::PopFont();

    // Escape is tested before the end of the edit, because it can also deactivate the field and
    // the text would then be committed.
    if (escape_pressed(ui)) {
        view.renaming.reset();
        return;
    }
    if (!ended)
        return;
    // The text is moved out first, since the reset destroys the string it lives in.
    const std::string text = std::move(view.renaming->second);
    view.renaming.reset();
    rename_track(document, track.id, text);
}

} // namespace

void rename_track(Document& document, std::uint64_t track, std::string_view text) {
    const std::string name(trim_blanks(text));
    const Track* now = document.project().track(track);
    // The comparison uses the trimmed text, so " Bass " on a track named "Bass" records nothing.
    if (name.empty() || now == nullptr || now->name == name)
        return;
    document.history.edit(std::string(editors::tr("Rename track")), std::nullopt, [&](Project& p) {
        if (Track* renamed = p.track_mut(track))
            renamed->name = name;
    });
}

void plate_name_editing(PaneState& view, editors::Ui& ui, Document& document, const Track& track,
                        const StripNameHeader& header) {
    if (header.icon)
        icon_chooser(ui, document, track, *header.icon);
    if (view.renaming && view.renaming->first == track.id)
        rename_field(view, ui, document, track, header.name);
}

} // namespace orvella::ui
