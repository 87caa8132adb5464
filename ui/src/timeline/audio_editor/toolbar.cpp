// The audio editor's tool bar row.

#include "timeline/audio_editor/frame.hpp"

#include "dialogs/segmented_control.hpp"
#include "timeline/editors/zoom_tool.hpp"
#include "timeline/toolbar/editor_frame.hpp"
#include "timeline/toolbar/toolbar_widgets.hpp"
#include "orvella/ui/menus/menu_rows.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <imgui.h>

#include <array>

namespace orvella::ui {

namespace {

/** The icon of a tool's button, by tool number. */
std::uint8_t tool_icon(std::uint8_t tool) {
    // The order of the entries is the mapping: tool 0 shows Pencil, tool 4 shows Eraser. A number
    // from 6 up falls back to Smart instead of reading past the array.
    static constexpr std::array<ToolIcon, 6> k_icons{ ToolIcon::Pencil,   ToolIcon::Smart,  ToolIcon::Brush,
                                                      ToolIcon::Scissors, ToolIcon::Eraser, ToolIcon::ZoomIn };
    return static_cast<std::uint8_t>(tool < k_icons.size() ? k_icons[tool] : ToolIcon::Smart);
}

// Two cases give "No track": no id is set, or the project finds no track for the id. The name is
// returned as a copy, so it doesn't depend on the track staying in place.
std::string track_name(const Project& project, std::optional<std::uint64_t> id) {
    const Track* track = id ? project.track(*id) : nullptr;
    return track != nullptr ? track->name : std::string(editors::tr("No track"));
}

} // namespace

// Draws the row from left to right and writes the user's choices into `state`, leaving the project
// unchanged. `row` carries the x position: each widget is placed with its height first and
// followed by next(), so the two calls must stay paired around a new widget. Request flags such as
// `every_hit` are set here but not cleared, so that is up to the caller.
void audio_editor_toolbar(AudioToolbarState& state, const Project& project, editors::Ui& ui, editors::Rect strip) {
    ToolbarCursor row{ strip.min.x + 6.0f, strip.center().y, 2.0f };
    const ImVec2 spacing = ImGui::GetStyle().ItemSpacing;
    // Only the horizontal spacing changes. The push is undone by the PopStyleVar near the end, so
    // an early return in between would leave ImGui's style stack unbalanced.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { 2.0f, spacing.y });

    // 1., 2. Tools.
    for (const auto& [tool, tip] : state.tools) {
        row.place(k_tool_button_size.y);
        // A click goes to `chosen_tool`, while the highlight follows `tool`; the button lights up
        // only once the caller has taken over the choice.
        if (tool_button(ui, tool_icon(tool), state.tool == tool, tip).clicked)
            state.chosen_tool = tool;
        row.next();
    }
    row.place(24.0f);
    toolbar_separator(ui);
    row.next();

    // 3., 4. Zoom.
    const std::uint8_t zoom = zoom_tool_buttons(ui, row, state.tool, editors::tr("Fit the clip"));
    // Without this guard, a frame in which no zoom button was pressed would overwrite a choice
    // already stored.
    if (zoom != k_zoom_button_none)
        state.zoom_choice = zoom;
    row.place(24.0f);
    toolbar_separator(ui);
    row.next();

    // 5. As recorded or retouched.
    row.place(k_segment_height);
    // The bool of each option is the value of `retouched` that its label stands for.
    const std::array<SegmentOption<bool>, 2> heard{ {
        { std::string(editors::tr("Original")), false },
        { std::string(editors::tr("Retouched")), true },
    } };
    segmented_control<bool>(ui, state.retouched, heard);
    row.next();

    // 6. to 8. The Under track.
    row.x += 4.0f;
    row.place(24.0f);
    toolbar_separator(ui);
    row.next();
    const editors::Palette palette = editors::ui_palette(ui);
    row.place(16.0f);
    editors::label(ui, editors::tr("Under"), { editors::proportional_family, 12.0f }, palette.text_weak);
    row.next();

    // The choice of the Under track: a box 140 px wide and its list.
    row.place(24.0f);
    // The space is taken before anything is painted, because the response supplies the rectangle
    // and the hover state for the box, and the click that opens the list.
    editors::Response choice = ui.allocate({ 140.0f, 24.0f }, editors::Sense::Click);
    {
        const editors::Visuals& v = ui.style().visuals;
        editors::Painter painter = ui.painter();
        painter.rect(choice.rect, 4.0f, choice.hovered ? v.hovered.bg_fill : v.inactive.bg_fill, { 1.0f, palette.line });
        const editors::FontId font{ editors::proportional_family, 12.0f };
        // The name starts 8 px in and is cut to 112 px, so it ends by 120 of the 140 px; the arrow
        // is centred at 130 and stays clear of it.
        painter.text({ choice.rect.min.x + 8.0f, choice.rect.center().y }, { editors::Align::Min, editors::Align::Center },
                     editors::fit_text(ui.fonts(), track_name(project, state.under_track), 112.0f, font), font,
                     palette.text);
        painter.text({ choice.rect.max.x - 10.0f, choice.rect.center().y }, editors::center_center, "\u25be", font,
                     palette.text);
    }
    editors::attach_tooltip(choice, editors::tr("Another track drawn under the clip, its hits marked across: a bass "
                                                "on the kick, backing vocals on the lead. The clip's hits then slide "
                                                "onto them"));
    popup_below("audio-editor-under", choice.rect, choice.clicked, [&] {
        if (menu_row(ui, editors::tr("No track"), {}, !state.under_track, true))
            state.under_track.reset();
        for (const Shared<Track>& entry : project.tracks) {
            const Track& track = entry.get();
            // The list offers only audio tracks, and leaves out the clip's own track.
            if (track.kind != TrackKind::Audio || track.id == state.clip_track)
                continue;
            // Two tracks may have the same name, and ImGui derives a row's identity from its
            // label; the pushed id keeps such rows apart. The `continue` above comes before the
            // push, so push and pop stay balanced.
            ImGui::PushID(static_cast<int>(track.id));
            if (menu_row(ui, track.name, {}, state.under_track == track.id, true))
                state.under_track = track.id;
            ImGui::PopID();
        }
    });
    row.next();

    // 9. Line up and polarity.
    if (state.under_track) {
        row.place(24.0f);
        editors::Response menu = editors::selectable_label(ui, std::string(editors::tr("Line up")) + " \u25be", false);
        editors::attach_tooltip(menu, editors::tr("Brings the clip onto the track under it: each hit onto the nearest "
                                                  "one, or the clip as a whole"));
        popup_below("audio-editor-line-up-menu", menu.rect, menu.clicked, [&] {
            // With a track named Kick under the clip, the English row reads "Every hit onto Kick".
            const std::string every = editors::fill_placeholders(editors::tr("Every hit onto {track}"),
                                                                 { { "track", track_name(project, state.under_track) } });
            if (menu_row(ui, every, {}, false, true))
                state.every_hit = true;
            if (menu_row(ui, editors::tr("The whole clip"), {}, false, true))
                state.line_up = true;
            // IsItemHovered asks about the item submitted last, so this must directly follow the
            // row it explains. The text goes through "%s" so that a percent sign in a translation
            // isn't read as a format.
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("%s", std::string(editors::tr("Moves the clip to where it lines up best with the "
                                                                "track under it, measured over the selection or the "
                                                                "clip's first seconds"))
                                            .c_str());
        });
        row.next();
        row.place(24.0f);
        editors::Response invert = editors::selectable_label(ui, "\u00d8", state.inverted);
        editors::attach_tooltip(invert, editors::tr("The clip's track with its polarity inverted: when the two cancel "
                                                    "each other out, this brings the low end back"));
        // `inverted` is only displayed here; the click is a request, and the caller makes the
        // change.
        if (invert.clicked)
            state.invert_clicked = true;
        row.next();
    }
    // Popped before the right end is drawn, which therefore gets the normal spacing.
    ImGui::PopStyleVar();

    // 10. The right end.
    std::vector<std::uint8_t> tools;
    for (const auto& [tool, tip] : state.tools)
        tools.push_back(tool);
    // The remaining rectangle starts at `row.x`, where the last widget left the cursor, so the
    // right end knows how much room the row has used.
    editor_toolbar_end(ui, state.editor_id, tools, state.caption_color, { { row.x, strip.min.y }, strip.max });
}

} // namespace orvella::ui
