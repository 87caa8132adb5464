#pragma once
/** The audio editor window's body: the tool bar strip, the chips strip,
    the canvas and the hint line, top to bottom, and between the tool bar
    and the rest what was chosen in it: the tool, the zoom buttons, the
    clip heard as recorded or retouched, the polarity of its track, the
    Under track and the two line-up commands. The line-up of the whole clip
    by cross-correlation is computed here, in the frame of the click.

    Threads: [ui] only; `best_line_up_lag` is [any]. */

#include <orvella/core/project.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>
#include <orvella/ui/timeline/audio_editor/audio_editor.hpp>
#include <orvella/ui/timeline/snapping.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {

class Document;
struct TimelineView;

/** Pixels of the tool bar strip, of the chips strip and of the hint line. */
inline constexpr float k_audio_toolbar_height = 36.0f;
inline constexpr float k_audio_chips_height = 36.0f;
inline constexpr float k_audio_hint_height = 24.0f;

/** What the tool bar shows and what was chosen in it this frame; 255 is
    no choice. */
struct AudioToolbarState {
    std::vector<std::pair<std::uint8_t, std::string>> tools{};
    std::uint8_t tool = 1;
    std::uint8_t chosen_tool = 255;
    /** 0 zoom tool, 1 zoom out, 2 fit. */
    std::uint8_t zoom_choice = 255;
    bool retouched = true;
    std::optional<std::uint64_t> under_track{};
    std::optional<std::uint64_t> clip_track{};
    bool inverted = false;
    bool every_hit = false;
    bool line_up = false;
    bool invert_clicked = false;
    std::string editor_id = "audio-editor";
    editors::Rgba caption_color{};
};

/** Draws the tool bar row into `strip` and records the choices in
    `state`; `project` names the tracks.  [ui] */
void audio_editor_toolbar(AudioToolbarState& state, const Project& project, editors::Ui& ui, editors::Rect strip);

/** One frame of the editor's window body in `area`.  [ui] */
void audio_editor_frame(TimelineView& view, Document& document, const Project& project, const Clip& clip,
                        AudioEditor& editor, const TimelineSettings& settings, editors::Ui& ui, editors::Rect area);

/** The lag (points, from -max_lag to +max_lag) where b best follows a,
    and its correlation; ties keep the earlier lag. None when no lag has
    both signals sounding.  [any] */
struct LineUpLag {
    std::int64_t lag = 0;
    float correlation = 0.0f;
};
std::optional<LineUpLag> best_line_up_lag(std::span<const float> a, std::span<const float> b, std::int64_t max_lag);

/** Lines the clip up with the Under track `under` (see the header): one
    step "Line up the clip" when it moves, and a notice in every case that
    gets as far as comparing; nothing when `under` names no track.  [ui] */
void line_up_clip(Document& document, const Project& project, const Clip& clip, const AudioEditor& editor,
                  std::uint64_t under);

} // namespace orvella::ui
