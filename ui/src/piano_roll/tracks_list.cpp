/*
 * Draws the column of open parts and turns clicks into changes of the view. Rows are built from
 * the context's clips; a click on one sets the active clip id directly. Closing a part or adding a
 * track instead builds a complete new id list from view.open_clips and stores it as a request, so
 * the clips being drawn do not change during the pass. The add menu offers what
 * other_tracks_candidates finds outside that same list.
 */
#include "piano_roll/tracks_list.hpp"

#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/fonts.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "timeline/toolbar/toolbar_widgets.hpp"

#include <imgui.h>

#include <algorithm>

namespace orvella::ui {

namespace {

using editors::Rect;
using editors::Response;
using editors::tr;
using editors::Vec2;

constexpr float k_margin = 8.0f;
constexpr float k_row_height = 28.0f;
constexpr float k_close_size = 18.0f;
constexpr editors::FontId k_track_name_font{ editors::proportional_family, 12.0f };
constexpr editors::FontId k_active_name_font{ editors::semibold_family, 12.0f };
constexpr editors::FontId k_title_font{ editors::semibold_family, 12.0f };
constexpr editors::FontId k_add_font{ editors::proportional_family, 11.5f };

/** One part's row; true when its close button was clicked. */
bool part_row(PianoRollView& view, editors::Ui& ui, Rect row, const NoteEditContext& context, std::size_t part,
              const editors::Palette& palette) {
    // Widget ids come from the clip's id, not its index. When part 1 of three is taken out, the
    // last part moves from index 2 to 1 but keeps its widget identity.
    const std::uint64_t id = context.clips[part].clip.id;
    const std::string key = "part-" + std::to_string(id);
    // An 18 pt square, 4 in from the right end; in a row 28 high it leaves 5 above and below.
    const Rect close{ { row.max.x - k_close_size - 4.0f, row.center().y - k_close_size / 2.0f },
                      { row.max.x - 4.0f, row.center().y + k_close_size / 2.0f } };
    // The close button first, so that the row under it does not take its press.
    ImGui::PushID(key.c_str());
    Response x = ui.interact(close, ui.make_id("part-close"), editors::Sense::Click);
    Response r = ui.interact(row, ui.make_id("part-row"), editors::Sense::Click);
    ImGui::PopID();
    const bool active = part == context.active;
    editors::Painter painter = ui.painter();
    // The active colour wins over hovering. The cross's hover counts for the row as well, so the
    // row stays lit while the pointer is on its close button.
    if (active)
        painter.rect_filled(row, 5.0f, editors::scale_opacity(palette.accent, 0.22f));
    else if (r.hovered || x.hovered)
        painter.rect_filled(row, 5.0f, palette.widget_hover_fill);
    painter.rect_filled({ { row.min.x + 2.0f, row.min.y + 5.0f }, { row.min.x + 6.0f, row.max.y - 5.0f } }, 2.0f,
                        context.clips[part].color);
    const editors::FontId font = active ? k_active_name_font : k_track_name_font;
    // The 40 held back are 12 before the text, 22 for the close button with its margin, and a gap
    // of 6.
    const std::string name =
        editors::fit_text(ui.fonts(), part_label(context.snapshot, context, part), row.width() - 40.0f, font);
    painter.text({ row.min.x + 12.0f, row.center().y }, { editors::Align::Min, editors::Align::Center }, name, font,
                 palette.text);
    if (x.hovered)
        painter.rect_filled(close, 4.0f, palette.widget_active_fill);
    // A drawn cross: the interface fonts hold no "✕".
    const Vec2 c = close.center();
    const editors::Stroke cross{ 1.5f, x.hovered ? palette.text : palette.text_weak };
    painter.line_segment({ c.x - 4.0f, c.y - 4.0f }, { c.x + 4.0f, c.y + 4.0f }, cross);
    painter.line_segment({ c.x - 4.0f, c.y + 4.0f }, { c.x + 4.0f, c.y - 4.0f }, cross);
    editors::attach_tooltip(x, tr("Take this track out of the editor"));
    if (!x.hovered)
        editors::attach_tooltip(r, tr("New notes go to the active track; click to make it active"));
    // Tested before the row's click, so closing a part never makes it active as well. The removal
    // itself is left to the caller, which is still looping over the parts.
    if (x.clicked)
        return true;
    if (r.clicked)
        view.active_clip = id;
    return false;
}

} // namespace

std::string part_label(const Project& project, const NoteEditContext& context, std::size_t part) {
    // An index past the open parts gives an empty label.
    if (part >= context.clips.size())
        return {};
    const OpenMidiClip& p = context.clips[part];
    const Track* track = project.track(p.track);
    std::string name = track != nullptr ? track->name : std::string();
    // The count includes the part itself, so more than one means that another part shares its
    // track. Clips "Verse" and "Chorus" on the track "Bass" read "Bass: Verse" and "Bass: Chorus";
    // with only one of them open, its label is just "Bass".
    const bool shared = std::count_if(context.clips.begin(), context.clips.end(),
                                      [&](const OpenMidiClip& o) { return o.track == p.track; }) > 1;
    if (shared)
        name += ": " + p.clip.name;
    return name;
}

std::vector<UnopenedMidiClips::Entry> other_tracks_candidates(const Project& project,
                                                              std::span<const std::uint64_t> shown) {
    std::vector<UnopenedMidiClips::Entry> out;
    // The walk is drained into a vector because the menu needs to know whether it is empty and to
    // index its entries.
    UnopenedMidiClips walk = tracks_with_unopened_midi_clips(project, { shown.begin(), shown.end() });
    while (std::optional<UnopenedMidiClips::Entry> e = walk.next())
        out.push_back(std::move(*e));
    return out;
}

void other_tracks_menu(editors::Ui& ui, std::span<const UnopenedMidiClips::Entry> candidates,
                       std::span<const std::uint64_t> shown, std::optional<std::vector<std::uint64_t>>& requested) {
    const std::string label = std::string(tr("+ Add a track"));
    // The font may be missing; the button then uses the current one. Push and pop test the same
    // pointer, so the font stack stays balanced.
    ImFont* font = ui.fonts().find(k_add_font);
    if (font != nullptr)
        ImGui::PushFont(font);
    ImGui::BeginDisabled(candidates.empty());
    const bool clicked = ImGui::Button(label.c_str());
    // The flag lets the tooltip appear over the greyed button too. The text goes through "%s" so
    // that a percent sign in a translation is not read as a format.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", std::string(tr("Edit the notes of another track here too")).c_str());
    ImGui::EndDisabled();
    if (font != nullptr)
        ImGui::PopFont();
    // These calls describe the last item submitted, the button. Another widget placed in between
    // would move the menu's anchor.
    const Rect anchor{ ImGui::GetItemRectMin(), ImGui::GetItemRectMax() };
    popup_below("##note-other-tracks", anchor, clicked && !candidates.empty(), [&] {
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            // Keeps the buttons apart when two tracks have the same name, as ImGui derives a
            // button's id from its label.
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Button(candidates[i].track_name.c_str())) {
                // The request replaces the whole list, so the shown ids go in first: shown 3 and 7
                // plus a track with clips 12 and 13 asks for 3, 7, 12, 13.
                std::vector<std::uint64_t> ids(shown.begin(), shown.end());
                ids.insert(ids.end(), candidates[i].clips.begin(), candidates[i].clips.end());
                requested = std::move(ids);
                ImGui::CloseCurrentPopup();
            }
            ImGui::PopID();
        }
    });
}

void tracks_list(PianoRollView& view, editors::Ui& ui, Rect column, const NoteEditContext& context) {
    const editors::Palette palette = editors::ui_palette(ui);
    ui.painter().rect_filled(column, 0.0f, palette.surface);
    // Looks at the raw presses, so one on the empty part of the column also gives the editor
    // focus. The events are only read and stay available to the rows.
    for (const editors::InputEvent& e : ui.input().events)
        if (e.kind == editors::InputEvent::Kind::Button && e.pressed && column.contains(e.pos))
            view.focused = true;
    ImGui::PushID("tracks-list");
    const Rect inner = column.shrink(k_margin);
    float y = inner.min.y;
    const Rect title = ui.painter().text(inner.min, editors::left_top, tr("Tracks"), k_title_font, palette.text_weak);
    y = title.max.y + 6.0f;
    // Only noted during the loop and acted on after it, so every row is still drawn in this frame.
    std::optional<std::size_t> closed;
    for (std::size_t part = 0; part < context.clips.size(); ++part) {
        const Rect row{ { inner.min.x, y }, { inner.max.x, y + k_row_height } };
        if (part_row(view, ui, row, context, part, palette))
            closed = part;
        y += k_row_height + 2.0f;
    }
    // Works on a copy of the open ids. Closing the only part stores an empty list, which is still
    // a request, unlike an optional without a value.
    if (closed) {
        std::vector<std::uint64_t> ids = view.open_clips;
        std::erase(ids, context.clips[*closed].clip.id);
        view.requested_clip_ids = std::move(ids);
    }
    ImGui::SetCursorScreenPos({ inner.min.x, y + 4.0f });
    // Found anew on each call from the list that is also passed as `shown`, so a track chosen in
    // the menu adds only clips that are not open yet.
    const std::vector<UnopenedMidiClips::Entry> candidates = other_tracks_candidates(context.snapshot, view.open_clips);
    other_tracks_menu(ui, candidates, view.open_clips, view.requested_clip_ids);
    ImGui::PopID();
}

} // namespace orvella::ui
