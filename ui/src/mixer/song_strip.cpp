// The song strip's drawing and its one action a frame.

#include "mixer/song_overview.hpp"

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/keys/ui_shared.hpp"
#include "mixer/strip_controls.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/effect_frame/effect_bottom_panel.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/engine/media/media_key.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {

using editors::Rect;
using editors::Rgba;
using editors::Stroke;
using editors::Vec2;

namespace {

// Alpha below 255 in the two marker colours lets the lane and its waveform show through.
constexpr Rgba k_play_on{ 86, 196, 110, 255 };
constexpr Rgba k_marker_line{ 184, 136, 32, 204 };
constexpr Rgba k_marker_fill{ 41, 31, 7, 46 };

// Maps a song position to a screen x by its share of the length: 48000 of 192000 in a lane from
// 100, 400 wide, gives 200. The division runs in double because a float loses single samples in
// long songs. `length` is the divisor and must not be 0. Nothing is clamped here, so callers limit
// `p` to the length where it could lie beyond the end.
float x_of(std::uint64_t p, float left, float width, std::uint64_t length) {
    return left + width * static_cast<float>(static_cast<double>(p) / static_cast<double>(length));
}

editors::Response button_at(Vec2 at, const auto& draw) {
    ImGui::SetCursorScreenPos({ at.x, at.y });
    return draw();
}

} // namespace

// Draws the strip from one copy of the project and gathers what the pointer asked for in `locate`
// and `new_loop`, which are carried out after the last shape is painted. Play and loop go through
// the action queue instead, and solo is toggled on the spot. The copy keeps the marker and track
// references valid through that edit.
void plugin_window_transport(editors::Ui& ui, Document& document, ChainOwner owner, Rect area) {
    const Project project = document.project(); // edits below replace the records
    const editors::Palette pal = editors::theme_palette(ui.dark_mode());
    editors::Painter painter = ui.painter();
    const float x0 = area.min.x, y0 = area.min.y, x1 = area.max.x, y1 = area.max.y;
    const float h = y1 - y0;
    painter.rect_filled(area, 0.0f, pal.surface);
    painter.line_segment({ x0, y0 }, { x1, y0 }, Stroke{ 1.0f, pal.line });

    // The middle of the space between 20 below the top and 6 above the foot, which is also the
    // lane's middle: a strip 66 high gives y0 + 40. The buttons reach 13 above and below it.
    const float my = y0 + 20.0f + (h - 26.0f) / 2.0f;
    const bool playing = document.engine && document.engine->transport().playing;
    float x = x0 + 14.0f;
    const editors::Response play = button_at({ x, my - 13.0f }, [&] {
        return editors::state_button(ui, playing ? 2 : 1, playing, k_play_on,
                                     editors::tr(playing ? "Pause" : "Play"), 1.0f);
    });
    if (play.clicked)
        queue_action(Action::PlayPause);
    // Button places are fixed steps, 30 for the button and 6 of space, not taken from the drawn
    // size.
    x += 30.0f + 6.0f;

    // The master's window gets no solo button, nor does an owner for which no track to solo is
    // found. `x` moves on inside this block, so the loop button closes the gap.
    if (const auto solo_id = solo_track(project, owner); solo_id && owner.kind != ChainOwner::Kind::Master) {
        bool soloed = false;
        for (const auto& t : project.tracks)
            if (t->id == *solo_id)
                soloed = t->solo;
        const Rect r{ { x, my - 13.0f }, { x + 26.0f, my + 13.0f } };
        editors::Response solo = ui.interact(r, ImGui::GetID("song-solo"), editors::Sense::Click);
        solo.tooltip = std::string(editors::tr("Solo"));
        editors::paint_letter_button(ui, r, solo, "S", soloed, k_solo_on);
        if (solo.hovered)
            ImGui::SetTooltip("%s", solo.tooltip.c_str());
        if (solo.clicked)
            toggle_song_solo(document, *solo_id);
        x += 26.0f + 6.0f;
    }

    // A range can be kept while the loop is switched off, so both are tested. `loop_on` therefore
    // implies that `loop_range` holds a value, which the drawing of the loop below relies on.
    const bool loop_on = project.loop_range.has_value() && !project.loop_off;
    const editors::Response loop = button_at({ x, my - 13.0f }, [&] {
        return editors::state_button(ui, 5, loop_on, pal.accent, editors::tr(action_label(Action::ToggleLoop)), 1.0f);
    });
    if (loop.clicked)
        queue_action(Action::ToggleLoop);
    x += 30.0f;

    const float left = x + 14.0f;
    // Keeps 120 at the right for the time read-out. With an area from 0 to 600 and the solo button
    // shown, `x` ends at 112, the lane runs from 126 to 480 and is 354 wide. In a very narrow
    // window the lane is still 1 wide, so there is at least one column.
    const float right = std::max(left + 1.0f, x1 - 120.0f);
    const float width = right - left;
    const Rect lane{ { left, y0 + 20.0f }, { right, y1 - 6.0f } };
    painter.rect_filled(lane, 2.0f, editors::scale_opacity(pal.widget_fill, 0.6f));

    const std::uint64_t length = song_length(project);
    const auto columns = static_cast<std::size_t>(std::max(1.0f, width));
    // Finds the peaks of a clip's media. Null stands for a clip whose media has no key, or for a
    // document without a media pool.
    const ClipPeaks peaks = [&](const Clip& c) -> const media::Peaks* {
        if (!document.media_pool)
            return nullptr;
        const auto key = engine::clip_media_path(project, document.path, c);
        if (!key)
            return nullptr;
        // The pool keeps the peaks alive past the frame.
        return document.media_pool->peaks(*key).get();
    };
    const std::vector<float> overview = song_overview(project, owner, length, columns, peaks);

    if (loop_on) {
        // Both ends are limited to the song's length, so a loop that reaches past the end stops at
        // the lane's right edge.
        const float a = x_of(std::min(project.loop_range->first, length), left, width, length);
        const float b = x_of(std::min(project.loop_range->second, length), left, width, length);
        painter.rect_filled({ { a, lane.min.y }, { b, lane.max.y } }, 0.0f, editors::scale_opacity(pal.accent, 0.14f));
        for (const float e : { a, b })
            painter.line_segment({ e, lane.min.y }, { e, lane.max.y }, Stroke{ 1.0f, editors::scale_opacity(pal.accent, 0.7f) });
    }

    const std::uint64_t playhead = std::min(song_playhead(document), length);
    const float play_x = x_of(playhead, left, width, length);
    const float cy = (lane.min.y + lane.max.y) / 2.0f;
    // Leaves 2 free above and below the tallest column: a lane 40 high gives a half height of 18.
    const float half = (lane.max.y - lane.min.y) / 2.0f - 2.0f;
    for (std::size_t k = 0; k < overview.size(); ++k) {
        const float d = std::clamp(overview[k], 0.0f, 1.0f) * half;
        // A column under half a pixel to each side is skipped, so silence leaves the lane empty.
        if (d < 0.5f)
            continue;
        // The half pixel puts the line in the middle of its column. Columns up to the playhead
        // take the accent colour, the later ones the weak text colour.
        const float bx = left + static_cast<float>(k) + 0.5f;
        const Rgba colour = bx <= play_x ? editors::scale_opacity(pal.accent, 0.8f)
                                         : editors::scale_opacity(pal.text_weak, 0.45f);
        painter.line_segment({ bx, cy - d }, { bx, cy + d }, Stroke{ 1.0f, colour });
    }

    // The ruler: a click locates, a drag loops.
    const ImGuiID ruler_id = ImGui::GetID("song-ruler");
    // Seeded with the ruler's id, so the anchor's memory has its own key, distinct from the
    // ruler's.
    const ImGuiID anchor_id = ImHashStr("anchor", 0, ruler_id);
    // Starts at y0 + 16, just under the marker names, whose boxes end at y0 + 15.5, so a click on
    // a name does not fall on the ruler as well.
    editors::Response ruler =
        ui.interact({ { left, y0 + 16.0f }, { right, y1 - 2.0f } }, ruler_id, editors::Sense::ClickAndDrag);
    if (ruler.hovered)
        ImGui::SetTooltip("%s", std::string(editors::tr("Click to play from there, drag to loop a passage")).c_str());
    const std::optional<Vec2> pointer = ui.input().pointer;
    const auto under = [&]() { return pointer ? ruler_position(pointer->x, left, width, length) : 0; };
    std::optional<std::uint64_t> locate;
    std::optional<SampleRange> new_loop;
    // The drag is noticed after the pointer has moved, so the movement is taken off again to find
    // where it began: a pointer at 210 with a delta of 10 anchors at 200. The anchor lives in the
    // ui's memory because the drag spans several frames.
    if (ruler.drag_started && pointer)
        ui.store_memory(anchor_id, ruler_position(pointer->x - ruler.drag_delta.x, left, width, length));
    // The frame of the release counts too, as it is the one that decides between a loop and a
    // locate. Sorting anchor and pointer lets the drag run in either direction.
    if ((ruler.dragged || ruler.drag_stopped) && pointer) {
        if (const std::uint64_t* anchor = ui.find_memory<std::uint64_t>(anchor_id)) {
            const std::uint64_t p = under();
            const std::uint64_t lo = std::min(*anchor, p), hi = std::max(*anchor, p);
            painter.rect_filled({ { x_of(lo, left, width, length), lane.min.y }, { x_of(hi, left, width, length), lane.max.y } },
                                0.0f, editors::scale_opacity(pal.accent, 0.22f));
            if (ruler.drag_stopped) {
                // A passage too short to be meant as a loop counts as a click and locates where
                // the pointer was let go.
                if (drag_is_click(lo, hi, project.sample_rate))
                    locate = p;
                else
                    new_loop = SampleRange{ lo, hi };
            }
        }
    }
    // The anchor is dropped after its last use above, so the next drag starts afresh. A click
    // reported in the same frame as the end of a drag is passed over, which keeps a finished loop
    // drag from locating too.
    if (ruler.drag_stopped)
        ui.remove_memory(anchor_id);
    else if (ruler.clicked && !locate)
        locate = under();

    const editors::FontId name_font{ editors::proportional_family, 10.5f };
    for (std::size_t i = 0; i < project.markers.size(); ++i) {
        const Marker& m = project.markers[i];
        const float mx = x_of(std::min(m.position, length), left, width, length);
        painter.line_segment({ mx, lane.min.y - 2.0f }, { mx, lane.max.y }, Stroke{ 1.0f, k_marker_line });
        // ImGui measures at the current font size, so the width is scaled to the 10.5 the name is
        // drawn at: 60 wide at size 14 becomes 45.
        const float text_w = ImGui::CalcTextSize(m.name.c_str()).x * (10.5f / ImGui::GetFontSize());
        const Rect box{ { mx + 2.0f, y0 + 3.0f }, { mx + 2.0f + text_w + 6.0f, y0 + 3.0f + 10.5f + 2.0f } };
        // The index keeps the ids of the marker boxes apart, even for markers with the same name.
        ImGui::PushID(static_cast<int>(i));
        const editors::Response hit = ui.interact(box, ImGui::GetID("marker"), editors::Sense::Click);
        ImGui::PopID();
        painter.rect_filled(box, 3.0f, hit.hovered ? pal.widget_hover_fill : k_marker_fill);
        painter.text({ box.min.x + 3.0f, box.min.y + 1.0f }, editors::left_top, m.name, name_font, pal.text);
        if (hit.hovered)
            ImGui::SetTooltip("%s", std::string(editors::tr("Play from this marker")).c_str());
        // Replaces a position the ruler may have set this frame. The position is passed on as
        // stored, while the drawn line was limited to the song's length.
        if (hit.clicked)
            locate = m.position;
    }

    // Painted after the waveform and the markers so that it stays visible over them.
    painter.line_segment({ play_x, lane.min.y - 3.0f }, { play_x, lane.max.y + 3.0f }, Stroke{ 2.0f, pal.text });
    const std::string readout =
        song_time_text(playhead, project.sample_rate) + " / " + song_time_text(length, project.sample_rate);
    painter.text({ x1 - 22.0f, cy }, editors::Anchor{ editors::Align::Max, editors::Align::Center }, readout,
                 editors::FontId{ editors::monospace_family, 11.5f }, pal.text_weak);

    // At most one of the two is carried out a frame, and a new loop wins over a locate.
    if (new_loop)
        loop_song_passage(document, new_loop->first, new_loop->second, length);
    else if (locate)
        locate_song(document, *locate, length);
}

// The insert's id in the panel's name keeps the panels of several effect windows apart. The panel
// is ended even when it did not open, so the end call must stay outside the condition.
void effect_window_song_area(editors::Ui& ui, Document& document, ChainOwner owner, std::uint64_t insert_id) {
    if (const std::optional<Rect> panel =
            editors::begin_fixed_panel("effect-song" + std::to_string(insert_id), k_song_strip_height))
        plugin_window_transport(ui, document, owner, *panel);
    editors::end_fixed_panel();
}

} // namespace orvella::ui
