// What the canvas takes from other panels and the small button on a clip:
// the drop line while a media file or a rhythm is dragged over it, the
// media file let go (imported by the frame), the rhythm let go (a drum
// pattern clip, on a new drum track when needed), and the clip's effect
// button.
#include "timeline/gestures/canvas_gestures.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/drums/new_pattern.hpp"
#include "orvella/ui/effect_windows/drums/rhythm_library.hpp"

#include <orvella/core/pattern_clip.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace orvella::ui {

using editors::Rect;
using editors::Vec2;


namespace {

bool holds_drums(const Track& track) {
    return std::any_of(track.inserts.begin(), track.inserts.end(), [](const Insert& i) { return i.effect == "drums"; });
}

// A target that is missing, no longer in the project or without a drums insert leads to a new
// track. The new track's id is used from there on just like an existing one.
void place_rhythm(Project& project, std::optional<std::uint64_t> target, std::uint64_t time, std::uint32_t index,
                  const std::string& new_name) {
    std::uint64_t track_id = 0;
    const Track* track = target ? project.track(*target) : nullptr;
    if (track != nullptr && holds_drums(*track)) {
        track_id = track->id;
    } else {
        track_id = project.add_track(new_name);
        project.add_insert(ChainOwner::track(track_id), "drums", {});
    }
    if (index >= drums::k_rhythm_count)
        return;
    const drums::Rhythm& rhythm = drums::RHYTHMS[index];
    // The clip starts where pattern_bar_start puts it, not at the dropped time, and the step
    // length is taken at that start, so the tempo there sets it.
    const std::uint64_t start = drums::pattern_bar_start(project, time);
    const double step = pattern_step_samples(project.tempo, project.sample_rate, start);
    drums::RhythmNotes written = drums::rhythm_notes(rhythm, 4, step);
    // Rounding once over the 64 steps keeps the error under one sample: a step of 5512.51 gives
    // 352801, while rounding each step first would give 352832.
    const auto length = static_cast<std::uint64_t>(std::llround(step * 64.0));
    const std::optional<std::uint64_t> clip =
        project.add_midi_clip(track_id, start, length, std::move(written.notes));
    if (!clip)
        return;
    Clip* made = project.clip_mut(*clip);
    // Only the notes were moved out of the written rhythm above; its variations are a separate
    // member and still whole.
    made->variations = std::move(written.variations);
    made->name = std::string(editors::tr(rhythm.name));
    // This needs the new clip's id, so it cannot run before add_midi_clip has returned one.
    project.carve_under(track_id, { *clip });
}

// GetDragDropPayload looks at the running drag without accepting it, so the line can follow the
// pointer before anything is let go. It gives null when nothing is being dragged.
void drop_line(editors::Ui& ui, const canvas_gestures::Ctx& c) {
    const ImGuiPayload* payload = ImGui::GetDragDropPayload();
    const std::optional<Vec2> pointer = ui.input().pointer;
    if (payload == nullptr || !pointer || !c.canvas.contains(*pointer))
        return;
    if (!payload->IsDataType(k_media_file_payload) && !payload->IsDataType(drums::k_rhythm_payload))
        return;
    const float x = c.mapping.x_of(c.snapped_at(pointer->x));
    ui.painter().line_segment({ x, c.canvas.min.y }, { x, c.canvas.max.y },
                              { 2.0f, ui.style().visuals.selection_stroke.color });
}

} // namespace

void drop_rhythm(History& history, std::optional<std::uint64_t> track, std::uint64_t time, std::uint32_t index) {
    // The number counts the track about to be added: with three tracks the name is "Drums 4". It
    // goes unused when the rhythm lands on a track that already has drums.
    const std::string name = editors::fill_placeholders(
        editors::tr("Drums {n}"), { { "n", std::to_string(history.project.tracks.size() + 1) } });
    history.edit(std::string(editors::tr("Rhythm")), std::nullopt,
                 [&](Project& project) { place_rhythm(project, track, time, index, name); });
}

// over_clip_name and clip_fx_button both ask this, so the name's offset and the button cannot
// disagree. A clip of exactly 60 by 18 px still shows the button.
bool shows_fx_button(const Clip& clip, Rect rect) noexcept {
    return !clip.is_midi() && rect.width() >= 60.0f && rect.height() >= 18.0f;
}

// The texts are returned untranslated; clip_fx_button passes them through editors::tr.
std::string_view fx_button_tip(std::size_t effects) noexcept {
    if (effects == 0)
        return "Add an effect to this clip";
    return effects == 1 ? "Open the clip's effect" : "Open the clip's effects";
}

namespace canvas_gestures {

void drops(editors::Ui& ui, const Ctx& c) {
    drop_line(ui, c);
    // EndDragDropTarget may only be called after this has returned true, hence the early return.
    if (!ImGui::BeginDragDropTargetCustom(ImRect(c.canvas.min, c.canvas.max), ui.make_id("timeline-drop")))
        return;
    const Vec2 pointer = ImGui::GetMousePos();
    if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(k_media_file_payload)) {
        // The path is copied by its byte count, as the payload belongs to ImGui and does not
        // outlast the drop.
        std::string file(static_cast<const char*>(payload->Data), static_cast<std::size_t>(payload->DataSize));
        // Files that arrive while a drop is still waiting join it and keep the first one's pointer
        // position.
        if (!c.view.media_drop)
            c.view.media_drop = MediaDrop{ {}, pointer };
        c.view.media_drop->files.push_back(std::move(file));
    }
    // The size is checked before the copy so that no bytes past the payload are read, and memcpy
    // avoids assuming any alignment for its data.
    if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(drums::k_rhythm_payload);
        payload != nullptr && payload->DataSize == sizeof(std::uint32_t)) {
        std::uint32_t index = 0;
        std::memcpy(&index, payload->Data, sizeof index);
        // The lookup uses the document's project, not the displayed one, because that is what the
        // edit changes. With no track under the pointer, place_rhythm makes one.
        const auto hit = c.view.track_at_y(c.document.project().tracks, pointer.y - c.canvas.min.y);
        drop_rhythm(c.document.history, hit ? std::optional(hit->track) : std::nullopt, c.mapping.time_at(pointer.x),
                    index);
    }
    ImGui::EndDragDropTarget();
}

bool over_clip_name(editors::Ui& ui, const Ctx& c, const HoveredClip& hovered, Vec2 at) {
    const Clip* clip = c.displayed.clip(hovered.clip);
    if (clip == nullptr || at.y >= hovered.rect.min.y + 14.0f)
        return false;
    // Beside the button the name starts 37 px in (12 of margin, 20 of button, 5 of gap), otherwise
    // 10 px. For a clip at x 300 that is 337 or 310.
    const float left = hovered.rect.min.x + (shows_fx_button(*clip, hovered.rect) ? 12.0f + 20.0f + 5.0f : 10.0f);
    const float width = ui.fonts().text_size(clip->name, editors::semibold_font(10.5f)).x;
    return at.x >= left && at.x <= left + width;
}

// The result is true while the pointer is on the button or using it, which lets the caller tell
// such a press from one on the clip. During a gesture no button is drawn.
bool clip_fx_button(editors::Ui& ui, const Ctx& c, const std::optional<HoveredClip>& hovered) {
    if (!hovered || c.view.gesture)
        return false;
    const Clip* clip = c.displayed.clip(hovered->clip);
    if (clip == nullptr || !shows_fx_button(*clip, hovered->rect))
        return false;
    const Vec2 corner{ hovered->rect.min.x + 12.0f, hovered->rect.min.y + 2.0f };
    // Only the part inside the canvas can be clicked. A button scrolled out entirely returns
    // before it is registered.
    const Rect button = Rect{ corner, { corner.x + 20.0f, corner.y + 11.0f } }.intersect(c.canvas);
    if (button.width() <= 0.0f || button.height() <= 0.0f)
        return false;
    // Building the id from the clip's own id keeps a press tied to that clip while the view
    // scrolls.
    const ImGuiID id = ui.make_id("clip-fx-" + std::to_string(clip->id));
    editors::Response r = ui.interact(button, id, editors::Sense::Click);
    const editors::Visuals& visuals = ui.style().visuals;
    editors::Painter painter = ui.painter().with_clip_rect(c.canvas);
    painter.rect_filled(button, 3.0f, editors::at_opacity(visuals.panel_fill, r.hovered ? 0.95f : 0.7f));
    painter.text(button.center(), editors::center_center, "fx", { editors::proportional_family, 9.0f },
                 clip->inserts.empty() ? visuals.weak_text : visuals.noninteractive.fg_stroke.color);
    if (r.hovered) {
        ui.set_cursor(editors::CursorIcon::PointingHand);
        editors::attach_tooltip(r, editors::tr(fx_button_tip(clip->inserts.size())));
    }
    if (r.clicked) {
        c.view.clip_effects_request = std::pair{ clip->id, false };
        c.view.selected_clips = { clip->id };
    }
    return r.hovered || r.pressed || r.clicked;
}

} // namespace canvas_gestures

} // namespace orvella::ui
