// The audio editor window's body: tool bar, chips, canvas and hint line.

#include "timeline/audio_editor/frame.hpp"

#include "timeline/audio_editor/canvas.hpp"
#include "timeline/audio_editor/tools.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/audio_editor/chips_panel.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"
#include "timeline/toolbar/editor_frame.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <algorithm>
#include <cstdlib>

namespace orvella::ui {

namespace {

// Shared by `fit_text` and the painting, so the measured width is the drawn one.
constexpr editors::FontId k_hint_font{ editors::proportional_family, 11.5f };

// Adds the chip only once; a chip already shown keeps its place in the list.
void add_shown(AudioEditor& editor, ChipKind kind) {
    if (std::find(editor.shown.begin(), editor.shown.end(), kind) == editor.shown.end())
        editor.shown.push_back(kind);
}

/** The first Audio track other than the clip's own. */
std::optional<std::uint64_t> first_other_audio_track(const Project& project, std::optional<std::uint64_t> own) {
    // Takes the first in project order. An empty `own` differs from every id, so then any audio
    // track qualifies.
    for (const Shared<Track>& entry : project.tracks) {
        const Track& track = entry.get();
        if (track.kind == TrackKind::Audio && track.id != own)
            return track.id;
    }
    return std::nullopt;
}

// Off moves the clip's stored edits into `pending_edits` and clears them in the project; on gives
// them back. Both directions go through `change_without_step`.
void switch_retouched(TimelineView& view, Document& document, const Clip& clip, bool retouched) {
    if (!retouched) {
        const Clip* stored = document.project().clip(clip.id);
        std::vector<AudioEdits::Entry> entries;
        if (stored != nullptr && stored->edits)
            entries = (**stored->edits).entries;
        // Held even when there are no entries, because the presence of the held list is itself the
        // sign that the clip is heard as recorded. It is also filled before the project is
        // changed, as the stored entries are gone afterwards.
        view.pending_edits = PendingEdits{ clip.id, std::move(entries) };
        document.history.change_without_step([&](Project& project) { project.set_clip_edits(clip.id, std::nullopt); });
        return;
    }
    restore_pending_edits(view);
}

// The status is drawn first, at the right, and the hint gets whatever width remains at the left,
// shortened to fit.
void hint_line(editors::Ui& ui, const TimelineView& view, const Clip& clip, const AudioEditor& editor,
               editors::Rect strip) {
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Painter painter = ui.painter();
    painter.rect_filled(strip, 0.0f, palette.surface);
    std::size_t count = 0;
    // Counts only entries that are switched on, in the held list if there is one, so the number
    // stays the same while the clip is heard as recorded.
    for (const AudioEdits::Entry& entry : edits_in_force(view, clip.id, &clip))
        count += entry.on ? 1 : 0;
    std::string status;
    // A result that belongs to another clip counts as none.
    if (!editor.analysis_result || editor.analysed_clip != clip.id)
        status = editors::tr("Listening to the clip\u2026");
    else if (count == 0)
        status = editors::tr("No retouch: the clip plays as recorded");
    else if (count == 1)
        status = editors::tr("1 retouch \u00b7 the file is never changed");
    else
        status = editors::fill_placeholders(editors::tr("{count} retouches \u00b7 the file is never changed"),
                                            { { "count", std::to_string(count) } });
    const editors::Rect drawn = painter.text({ strip.max.x - 12.0f, strip.center().y },
                                             { editors::Align::Max, editors::Align::Center }, status, k_hint_font,
                                             palette.text_weak);
    const bool own = editor.hint.has_value();
    const std::string text =
        own ? *editor.hint
            : std::string(editors::tr(
                  "Switch on a chip to see what was found, or drag across the waveform to select a part"));
    // The 36 are a 12 point margin at the left and a 24 point gap before the status: with the
    // strip at 0 and the status starting at 600, the hint may be 564 wide. A narrow strip gives 0
    // and no hint.
    const float room = std::max(0.0f, drawn.min.x - strip.min.x - 36.0f);
    const std::string shown = editors::fit_text(ui.fonts(), text, room, k_hint_font);
    if (!shown.empty() && room > 0.0f)
        painter.text({ strip.min.x + 12.0f, strip.center().y }, { editors::Align::Min, editors::Align::Center }, shown,
                     k_hint_font, own ? palette.text : palette.text_weak);
}

} // namespace

// The tool bar only records choices in a local `state`; they are applied below it, before the
// chips and the canvas run, so both already see this frame's tool, track and zoom.
void audio_editor_frame(TimelineView& view, Document& document, const Project& project, const Clip& clip,
                        AudioEditor& editor, const TimelineSettings& settings, editors::Ui& ui, editors::Rect area) {
    // Taken on every frame: a Delete left while the zoom tool or a request
    // ran would otherwise erase later, where the pointer no longer is.
    const bool delete_request = take_audio_editor_delete(ui);

    // 1. The tool list and what the tool bar starts from.
    AudioToolbarState state;
    // The zoom tool is not in this list; it is reached through `zoom_choice` 0.
    state.tools = {
        { k_tool_selection,
          std::string(editors::tr("Hand: pull a level line, move an edge, squeeze a pause, slide a hit; drag across "
                                  "the waveform to select a part, Alt+drag to move the clip (S)")) },
        { k_tool_eraser,
          std::string(editors::tr("Eraser: drag across a noise to remove it, click a region to set it aside (E)")) },
    };
    state.tool = editor.tool;
    state.retouched = !(view.pending_edits && view.pending_edits->clip == clip.id);
    state.under_track = editor.under_track;
    state.clip_track = project.track_of_clip(clip.id);
    if (state.clip_track)
        if (const Track* own = project.track(*state.clip_track))
            state.inverted = own->invert;
    state.caption_color = editors::ui_palette(ui).text_weak;
    // Kept from before the tool bar runs, so that the switch acts only in the frame where it
    // changes; acting on every frame would hold the already emptied list over the real one.
    const bool retouched_before = state.retouched;

    // 2. Tool bar.
    const editors::Rect strip{ area.min, { area.max.x, std::min(area.max.y, area.min.y + k_audio_toolbar_height) } };
    audio_editor_toolbar(state, project, ui, strip);

    // 3., 4. The Under track.
    std::optional<std::uint64_t> under = state.under_track;
    // Only the variable's presence counts, not its value. It is looked at on every frame, so while
    // it is set an empty choice is filled again.
    if (std::getenv("AE_UNDER") != nullptr && !under)
        under = first_other_audio_track(project, state.clip_track);
    // The Hits chip is added only when another track is chosen, not while one stays chosen, so it
    // can be switched off again afterwards.
    if (under && under != editor.under_track)
        add_shown(editor, ChipKind::Hits);
    editor.under_track = under;

    // 5. to 7. Line-up of every hit, the tool, the zoom buttons.
    if (state.every_hit) {
        // The request is left on the editor before the chips and the canvas run in this same
        // frame; the chip is shown along with it.
        add_shown(editor, ChipKind::Hits);
        editor.request.kind = ChipKind::Hits;
        editor.request.action = 5;
    }
    if (state.chosen_tool != 255)
        editor.tool = state.chosen_tool;
    // Comes after the chosen tool, so the zoom button wins if both were set. Zooming out doubles
    // `zoom` up to its limit, which means a larger value shows more of the clip.
    switch (state.zoom_choice) {
    case 0: editor.tool = k_tool_zoom; break;
    case 1: editor.zoom = std::min(editor.zoom * 2.0, k_editor_max_zoom); break;
    case 2: editor.refit = true; break;
    default: break;
    }

    // 8. Heard as recorded or retouched.
    if (state.retouched != retouched_before)
        switch_retouched(view, document, clip, state.retouched);

    // 9. Polarity of the clip's track.
    if (state.invert_clicked && state.clip_track) {
        // The edit looks the track up again by id in the project it is handed, since `project`
        // here is read-only, and does nothing if the track is not there.
        const std::uint64_t id = *state.clip_track;
        document.history.edit(std::string(editors::tr("Invert the polarity")), std::nullopt, [&](Project& p) {
            if (Track* track = p.track_mut(id))
                track->invert = !track->invert;
        });
    }

    // 10. Line-up of the whole clip.
    if (state.line_up && editor.under_track)
        line_up_clip(document, project, clip, editor, *editor.under_track);

    // 11. Chips, canvas, 12. hint line.
    const float top = strip.max.y;
    // An area 400 high from 0 gives the tool bar 0 to 36, the chips 36 to 72, the canvas 72 to 376
    // and the hint 376 to 400. At a height of 50 the limit holds `hint_top` at 36, so chips and
    // canvas become empty instead of negative.
    const float hint_top = std::max(top, area.max.y - k_audio_hint_height);
    const editors::Rect chips{ { area.min.x, top }, { area.max.x, std::min(hint_top, top + k_audio_chips_height) } };
    chips_panel(view, ui, document, clip, editor, chips);
    const editors::Rect canvas{ { area.min.x, chips.max.y }, { area.max.x, hint_top } };
    // With no room below the ruler the canvas is left out, and a Delete taken above lapses with
    // this frame.
    if (canvas.height() > k_audio_ruler_height)
        audio_editor_canvas(view, ui, document, project, clip, editor, canvas, settings, delete_request);
    // Drawn last, so it shows the editor's state as the chips and the canvas have left it.
    hint_line(ui, view, clip, editor, { { area.min.x, hint_top }, area.max });
}

} // namespace orvella::ui
