#pragma once
/** The windows of the editors opened from the timeline: the large
    automation editor and the audio editor on one clip. Each frame, after
    the lanes, the canvas shows them, applies the repairs the audio editor
    handed back once it no longer shows their clip, starts the whole-file
    analysis the audio editor draws from and hands the document the media
    the audio editor needs.

    The windows float inside the main window (the toolkit draws no window
    of its own for them): 82 % as wide and 62 % as high as the main window,
    9 % of its width from the left and 20 % of its height from the top, or
    the whole main window while full screen.

    Threads: [ui]; the analysis runs on a worker that sends once and is
    polled, never waited for. */

#include <orvella/core/project.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/ui/timeline/snapping.hpp>
#include <orvella/ui/timeline/timeline_view.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace orvella::ui {

class Document;
struct EditorKeyViews;

/** "Automation", then " · " and the selected tracks (in selection order,
    those that exist) as "{track}: {curve}" joined by ", "; the translated
    word alone without selected tracks.  [ui] */
std::string automation_editor_title(TimelineView& view, Document& document, const Project& project);

/** "Audio · {track}: {clip}".  [any] */
std::string audio_editor_title(const Project& project, const Clip& clip);

/** One editor's floating window titled `title` under the identity `id`:
    its full-screen switch decides its place, its Escape mark leaves full
    screen (or, not full screen, closes it), and `body` draws into its
    content area. False once the user closed it. The window's outer
    rectangle is added to the view's `editor_window_rects`.  [ui] */
bool editor_window(TimelineView& view, editors::Ui& ui, std::string_view id, const std::string& title,
                   const std::function<void(editors::Rect)>& body);

/** A waiting repair: applied to the document's project without an undo
    step (the change counter goes up by one) while the audio editor is
    closed or on another clip, else kept for a later frame; with the editor
    closed, the extra media become empty.  [ui] */
void apply_audio_edit_request(TimelineView& view, Document& document);

/** The audio editor's analysis: started on a worker once its clip's audio
    is loaded (its source resolved against the project folder), polled
    without waiting each frame after.  [ui] */
void poll_audio_editor_analysis(AudioEditor& editor, Document& document, const Clip& clip);

/** The open editors' keys (`editor_keys`) with the timeline's editors
    told to them first and their answers taken back: the automation
    editor's tool and fit request.  [ui] */
void timeline_editor_keys(editors::Ui& ui, TimelineView& view, EditorKeyViews& keys);

/** The editors' windows for one frame (see the header's opening).  [ui] */
void timeline_editor_windows(TimelineView& view, editors::Ui& ui, Document& document, const Project& project,
                             const TimelineSettings& settings);

} // namespace orvella::ui
