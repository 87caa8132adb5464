#pragma once
// How an insert window follows its editor's size and which keys it takes
// for its frame. The window's remembered values live in the toolkit's
// memory of the context that draws it, each under the window's id combined
// with a fixed word ("fit-opened", "fit-size", "fit-room", "fit-keep-height",
// "fit-last-inner", "fit-by-hand"); the synthesizer's editor leaves
// "fit-keep-height" there under the same key for the window it is drawn in.
//
// Threads: [ui].

#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/keys.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <imgui.h>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvella::editors {
struct EffectFrameState;
class SecondaryFrame;
} // namespace orvella::editors

namespace orvella::ui {

/** The memory key of `word` for the toolkit window `window` (the id of the
    root window being drawn, as the editors inside it see it).  [any] */
ImGuiID window_fit_key(ImGuiID window, std::string_view word) noexcept;

/** The id of the toolkit window being drawn (its root window); 0 outside
    one.  [ui] */
ImGuiID current_fit_window() noexcept;

/** The keys an insert window takes for its frame: none for "analyzer" and
    "tuner"; else Left and Right, and while the header's preset browser is
    open (a preset on trial included) also Up, Down, Enter and Escape.  [any] */
std::vector<editors::Key> insert_window_keys(std::string_view effect_id, const editors::EffectFrameState& state);

/** Takes out of this frame's input every press of one of `keys` that is not
    a repeat and comes without alt, ctrl, shift or command, and returns the
    keys in input order; while a text field holds the keyboard, Left and
    Right stay with it. An empty list takes nothing. Call before anything
    else of the window reads the input. */
std::vector<editors::Key> take_plain_key_presses(editors::Ui& ui, std::span<const editors::Key> keys);

/** Whether the window `window` counts as resized by hand: once a change of
    its inner size by more than 1 point from one frame to the next, while
    `armed`, lies more than 2 points from the size last asked for
    ("fit-size"). `inner` is the window's inner size as its window system
    reports it this frame (none while it does not tell). */
bool fit_window_to_editor(editors::Ui& ui, ImGuiID window, std::optional<editors::Vec2> inner, bool armed);

/** Drops everything remembered about the fitting of `window` in `ui`, so a
    window opened again fits its editor afresh. The opener calls it when the
    window has closed. */
void forget_window_fit(editors::Ui& ui, ImGuiID window);

/** The size of an editor's content and of the scroll area that shows it,
    as measured in one frame. */
struct EditorMeasure {
    editors::Vec2 content{};
    editors::Vec2 visible{};
    friend bool operator==(const EditorMeasure&, const EditorMeasure&) = default;
};

/** Whether an editor's content follows the width of its window, as judged
    from the visible and content widths of the last frame. */
struct FitRoom {
    float visible_width = 0.0f;
    float content_width = 0.0f;
    bool follows_width = false;
    friend bool operator==(const FitRoom&, const FitRoom&) = default;
};

/** One frame's fitting sum for a native window of inner size `inner`. */
struct FitInput {
    editors::Vec2 inner{};
    EditorMeasure measure{};
    std::optional<FitRoom> room{};          ///< the last frame's, none on the first
    std::optional<editors::Vec2> monitor{}; ///< none: the size is not limited
    bool keep_height = false;
};

struct FitOutcome {
    FitRoom room{};
    /** The inner size to ask for; none when it lies within 1 point. */
    std::optional<editors::Vec2> target{};
    friend bool operator==(const FitOutcome&, const FitOutcome&) = default;
};

/** The size a window should take to show its editor whole: wider by what
    the content lacks unless the content follows the width, taller or
    shorter by the difference of content and view unless the height is
    kept, in whole points and within the room the monitor gives a window
    (`editors::window_room_on`: less 40 across and 60 down).  [any] */
FitOutcome fit_target(const FitInput& input) noexcept;

/** What the fitting reads of the window beside the measure. */
struct FitWindow {
    ImGuiID window = 0;        ///< the key of its remembered values
    editors::Vec2 preferred{}; ///< used while the window system reports no size
    /** None: the monitor the window's placement names. */
    std::optional<editors::Vec2> monitor{};
};

/** Follows the editor with the native window of `frame` in this frame:
    counts the frames since the window opened, takes the editor's one-shot
    keep-height request, tells a resize by hand, and asks `frame` for a new
    inner size only when it differs from the last one asked for. A window
    resized by hand, maximized, full screen, embedded, in its first two
    frames or without a measure is left alone. Returns whether the window
    was resized by hand. */
bool fit_insert_window(editors::SecondaryFrame& frame, const FitWindow& window,
                       const std::optional<EditorMeasure>& measure);

/** The new size of an embedded window of `size` whose editor measured
    `measure`: its height follows the content, its width stays; none when
    the height changes by at most 1 point.  [any] */
std::optional<editors::Vec2> embedded_fit_size(editors::Vec2 size, const EditorMeasure& measure) noexcept;

} // namespace orvella::ui
