/*
 * Runs the automation and audio editors as floating windows over the timeline. The key pass copies
 * the open editors' state into the key views, lets the shared key handling change it and copies
 * the results back. The window pass then draws whichever editors are open, and closes one by
 * clearing its optional in the view. Between the two windows it settles any edit handed back by
 * the audio editor and, while that editor is open, polls its background analysis and tells the
 * document which extra media to hold.
 */
#include "timeline/editors/editor_windows.hpp"

#include "orvella/core/project_paths.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/keys/editor_keys.hpp"
#include "orvella/ui/timeline/automation_lane_key.hpp"
#include "orvella/ui/timeline/automation_targets.hpp"
#include "orvella/ui/timeline/track_area.hpp"
#include "orvella/ui/timeline/automation/automation_editor.hpp"
#include "timeline/audio_editor/frame.hpp"
#include "timeline/audio_editor/tools.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/engine/media/media_key.hpp>
#include <orvella/editors/theme/palette.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <utility>
#include <vector>

namespace orvella::ui {

namespace {

constexpr const char* k_middle_dot = " \u00b7 ";

} // namespace

// Lists each selected track with the curve its lane shows, as in "Automation · Bass: Volume,
// Drums: Pan". Ids that no longer name a track are skipped, and with none left the title is the
// bare word.
std::string automation_editor_title(TimelineView& view, Document& document, const Project& project) {
    std::string title(editors::tr("Automation"));
    std::string tracks;
    for (const std::uint64_t id : document.selected_tracks) {
        const Track* track = project.track(id);
        if (track == nullptr)
            continue;
        if (!tracks.empty())
            tracks += ", ";
        // A template: French sets a space before the colon.
        tracks += editors::fill_placeholders(
            editors::tr("{track}: {curve}"),
            { { "track", track->name }, { "curve", track_target_info(view, document, *track, lane_target(view, id)).name } });
    }
    if (!tracks.empty())
        title += k_middle_dot + tracks;
    return title;
}

// A clip that is on no track still gets a title, with the track's name left empty.
std::string audio_editor_title(const Project& project, const Clip& clip) {
    const std::optional<std::uint64_t> id = project.track_of_clip(clip.id);
    const Track* track = id ? project.track(*id) : nullptr;
    return std::string(editors::tr("Audio")) + k_middle_dot +
           editors::fill_placeholders(editors::tr("{track}: {clip}"),
                                      { { "track", track != nullptr ? track->name : std::string() }, { "clip", clip.name } });
}

// Draws one editor window around `body` and returns false once it should close, by its button or
// by Escape. The caller owns the editor's state and must drop it then.
bool editor_window(TimelineView& view, editors::Ui& ui, std::string_view id, const std::string& title,
                   const std::function<void(editors::Rect)>& body) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse;
    const bool full_screen = is_full_screen(ui, id);
    // Back from full screen, the window takes its usual place again.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // The flag is stored per editor id, so the two windows do not disturb each other. It is read
    // before Begin and so lives in the storage of the surrounding window.
    const ImGuiID was_full_key = ImHashStr("editor-window-was-full", 0, ImHashData(id.data(), id.size()));
    const bool was_full = storage->GetBool(was_full_key, false);
    storage->SetBool(was_full_key, full_screen);
    if (full_screen) {
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize(display);
        flags |= ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize;
    } else {
        // The usual place is forced for the one frame after full screen. Otherwise it is set only
        // when the window appears, so a window the user has moved stays put. On a 1000 by 800
        // display that place is 90, 160 with a size of 820 by 496.
        const ImGuiCond when = was_full ? ImGuiCond_Always : ImGuiCond_Appearing;
        ImGui::SetNextWindowPos({ display.x * 0.09f, display.y * 0.20f }, when);
        ImGui::SetNextWindowSize({ display.x * 0.82f, display.y * 0.62f }, when);
    }
    bool open = true;
    // ImGui takes the window's identity from the part after ###, so the title can change with the
    // selection without making a new window.
    const std::string name = title + "###" + std::string(id);
    if (ImGui::Begin(name.c_str(), &open, flags)) {
        const ImVec2 pos = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        view.editor_window_rects.push_back({ pos, { pos.x + size.x, pos.y + size.y } });
        const ImVec2 from = ImGui::GetWindowContentRegionMin();
        const ImVec2 to = ImGui::GetWindowContentRegionMax();
        // ImGui gives the content region relative to the window, so the window's position is added
        // to get screen coordinates.
        body({ { pos.x + from.x, pos.y + from.y }, { pos.x + to.x, pos.y + to.y } });
        // The window-level keys took Escape from the input and marked it.
        if (take_escape(ui, id)) {
            // The first Escape leaves full screen and the next one closes the window.
            if (full_screen)
                set_full_screen(ui, id, false);
            else
                open = false;
        }
    }
    // ImGui needs End after every Begin, even when Begin returns false and the body is skipped.
    ImGui::End();
    return open;
}

// Takes the waiting request out of the view and applies it, unless the audio editor is open on
// that very clip. A request for a clip that is gone is dropped.
void apply_audio_edit_request(TimelineView& view, Document& document) {
    if (std::optional<AudioEditRequest> request = std::exchange(view.audio_edit_request, std::nullopt)) {
        if (!view.audio_editor || view.audio_editor->clip != request->clip) {
            // A repair the editor handed back is no undo step of its own.
            if (document.project().clip(request->clip) != nullptr)
                document.history.change_without_step(
                    [&](Project& p) { p.add_clip_edit(request->clip, std::move(request->repair)); });
        } else {
            // Put back, because the editor open on this clip is still to deal with it.
            view.audio_edit_request = std::move(request);
        }
    }
    if (!view.audio_editor)
        document.set_extra_media({});
}

// Starts the analysis once per clip and collects the result on a later frame. The clip's id is
// noted only after the audio has arrived, so the early returns simply try again on the next call.
void poll_audio_editor_analysis(AudioEditor& editor, Document& document, const Clip& clip) {
    if (editor.analysed_clip != clip.id) {
        // Cleared first, so the editor never shows one clip's analysis over another.
        editor.analysis.reset();
        editor.analysis_result.reset();
        const Project& project = document.project();
        const auto source = project.sources.find(clip.source);
        if (source == project.sources.end() || !document.media_pool)
            return;
        // A saved document resolves the media path against its own; an unsaved one uses the path
        // as it stands.
        const std::string path = document.path ? resolve_media_path(*document.path, source->second.path.fs()).string()
                                               : source->second.path.str();
        engine::SharedAudio audio = document.media_pool->audio(path);
        if (!audio)
            return; // not decoded yet: next frame
        editor.analysis.emplace(start_clip_analysis(std::move(audio)));
        editor.analysed_clip = clip.id;
    }
    if (!editor.analysis)
        return;
    if (std::optional<ClipAnalysis> done = editor.analysis->try_take()) {
        editor.analysis_result = std::make_shared<const ClipAnalysis>(std::move(*done));
        editor.analysis.reset();
    } else if (editor.analysis->ended()) {
        // Ended without a result: the job is dropped and, as the clip's id stays noted, not
        // started again for this clip.
        editor.analysis.reset();
    }
}

void timeline_editor_keys(editors::Ui& ui, TimelineView& view, EditorKeyViews& keys) {
    auto& automation = keys.automation_editor;
    automation.open = view.automation_editor.has_value();
    automation.tool = view.automation_tool;
    // Requests are cleared before the keys run, so one left from an earlier frame cannot fire
    // again.
    automation.fit_request = false;
    auto& audio = keys.audio_editor;
    audio.clip = view.audio_editor ? std::optional<std::uint64_t>(view.audio_editor->clip) : std::nullopt;
    // The keys speak the editor's tool numbers (1 hand, 4 eraser, 5 zoom).
    audio.tool = view.audio_editor ? view.audio_editor->tool : 0;
    audio.fit_request = false;
    audio.select_all_request = false;
    editor_keys(ui, keys);
    // Results go back only to an open editor. The automation tool lives in the view and outlasts
    // its window, while the audio tool belongs to the editor itself.
    if (view.automation_editor) {
        view.automation_tool = automation.tool;
        if (automation.fit_request)
            view.automation_editor->fit_request = true;
    }
    if (view.audio_editor) {
        AudioEditor& editor = *view.audio_editor;
        editor.tool = audio.tool;
        if (std::exchange(audio.fit_request, false))
            editor.refit = true;
        if (std::exchange(audio.select_all_request, false))
            editor.select_clip_request = true;
        if (std::exchange(audio.delete_request, false))
            mark_audio_editor_delete(ui);
    }
}

void timeline_editor_windows(TimelineView& view, editors::Ui& ui, Document& document, const Project& project,
                             const TimelineSettings& settings) {
    // Emptied on each pass, as every visible window adds its rectangle again below.
    view.editor_window_rects.clear();
    if (view.automation_editor) {
        const std::string title = automation_editor_title(view, document, project);
        const bool open = editor_window(view, ui, k_automation_editor_id, title, [&](editors::Rect area) {
            automation_editor_ui(view, ui, document, project, settings, area);
        });
        if (!open)
            view.automation_editor.reset();
    }

    // Must come before the audio editor is moved out of the view, since it looks there to see
    // which clip is open.
    apply_audio_edit_request(view, document);
    if (!view.audio_editor)
        return;
    // The editor is held here during the frame and put back only if its window stays open, so the
    // early return below closes it too.
    AudioEditor editor = std::move(*view.audio_editor);
    view.audio_editor.reset();
    const Clip* found = document.project().clip(editor.clip);
    if (found == nullptr) {
        restore_pending_edits(view);
        document.set_extra_media({});
        return;
    }
    // A copy, so the frame can change the document without pulling the clip away from under the
    // code that reads it.
    const Clip clip = *found;
    poll_audio_editor_analysis(editor, document, clip);
    const bool open = editor_window(view, ui, k_audio_editor_id, audio_editor_title(document.project(), clip),
                                    [&](editors::Rect area) {
                                        audio_editor_frame(view, document, project, clip, editor, settings, ui, area);
                                    });
    // The render last drawn stays in the pool until the new one is in:
    // a commit drops its key from the project at once.
    std::vector<std::string> extra;
    // A ready clip left over from another clip does not count. The list replaces the one before,
    // so an empty one releases what was held.
    if (editor.ready_clip && editor.ready_clip->id == editor.clip)
        if (std::optional<std::string> key =
                engine::clip_media_path(document.project(), document.path, *editor.ready_clip))
            extra.push_back(std::move(*key));
    document.set_extra_media(std::move(extra));
    // A select drag would rewrite the loop on every frame.
    if (std::holds_alternative<std::monostate>(editor.drag))
        link_range_and_loop(editor.selection, editor.loop_link, document);
    // Closing undoes what was still pending. The extra media stay for now; the next pass finds no
    // editor and clears them.
    if (open)
        view.audio_editor = std::move(editor);
    else
        restore_pending_edits(view);
}

} // namespace orvella::ui
