#pragma once
/** The Express Mix window: its per-frame driver, run by the transport bar
    (takes the waiting request, steps the analysis on, shows the window and
    carries out what its buttons asked), and its content, header over the
    body, the preview band and the Apply footer. The window is a native
    window of its own, or drawn inside the main window when secondary
    windows are embedded (as for screenshots).

    A native window's body runs after the main frame: what its buttons ask
    is kept in a record shared with the body and carried out once, at the
    start of the next main frame. An embedded body runs within the frame,
    and its requests are carried out right after it.  [ui] */

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

class Document;

/** What the window's widgets asked for in one frame, carried out after it
    in this order of precedence: apply, else close; then play / pause. */
struct ExpressMixActions {
    bool apply = false;
    bool close = false;
    bool play_pause = false;
    friend bool operator==(const ExpressMixActions&, const ExpressMixActions&) = default;
};

/** The window's id among the secondary windows. */
inline constexpr std::string_view k_express_mix_window_id = "express-mix";
inline constexpr editors::Vec2 k_express_mix_size{ 1080.0f, 820.0f };
inline constexpr editors::Vec2 k_express_mix_min_size{ 760.0f, 540.0f };
/** The header, preview band and footer together. */
inline constexpr float k_express_mix_bands = 58.0f + 52.0f + 54.0f;

/** The display name of a mode byte ("Clean up", "Bring out", "Clean up and
    bring out"), untranslated; empty for a closed state.  [any] */
std::string_view express_mix_mode_name(std::uint8_t mode) noexcept;

/** The header's title and subtitle, translated: "Express Mix" over the mode
    and the track's name for a single row, else "Express Mix: {count}
    tracks" over the mode, counting the track rows.  [ui] */
struct ExpressMixHeading {
    std::string title{};
    std::string subtitle{};
    friend bool operator==(const ExpressMixHeading&, const ExpressMixHeading&) = default;
};
ExpressMixHeading express_mix_heading(const ExpressMixState& state);

/** The header strip's colour: the colour of the row the Tracks tab shows,
    else the accent.  [any] */
editors::Rgba express_mix_strip_colour(const ExpressMixState& state, const editors::Palette& palette) noexcept;

/** The content width and the body height: 1080 by 656 embedded, else the
    available width by the available height less the bands, at least 300.  [any] */
editors::Vec2 express_mix_body_size(bool embedded, editors::Vec2 available) noexcept;

/** Whether the window is kept above the others: while the main window has
    the focus, no file dialog runs and no modal is up.  [any] */
bool express_mix_on_top(bool main_focused, std::uint64_t open_dialogs, bool modal_shown) noexcept;

/** What the window needs of the frame besides its state. */
struct ExpressMixFrame {
    /** The active document, shared with a native body, which may run
        without a frame of its caller. */
    std::shared_ptr<Document> document{};
    bool playing = false;
    /** The transport position in project samples. */
    std::uint64_t playhead = 0;
    /** The file dialogs running now: while one is, the window is not kept
        above the others. */
    std::uint64_t open_dialogs = 0;
};

/** Carries out one frame's requests on the open run: apply, else close;
    then appends `PlayPause` to `queued` for "Listen" (open or not).  [ui] */
void carry_out_express_mix_actions(ExpressMixState& state, Document& document, const ExpressMixActions& actions,
                                   std::vector<Action>& queued);

/** The window's content in `area`: header, body area, preview band and
    footer, stacked without gaps.  [ui] */
void express_mix_window(editors::Ui& ui, editors::Rect area, bool embedded, ExpressMixState& state,
                        const editors::Palette& palette, const ExpressMixFrame& frame, ExpressMixActions& actions);

/** The driver, once per frame of the window that holds the transport bar:
    carries out what a native body asked since the last frame, takes the
    waiting `request` (closing the open run, opening one on the request),
    and while a run is open steps its analysis, shows the window and
    carries out its requests; "Listen" appends `PlayPause` to `queued`.
    Repaints are asked of `ui`: 100 ms while the run works, 16 ms while a
    rebuild is pending, 40 ms while playing.  [ui] */
void show_express_mix_window(editors::Ui& ui, ExpressMixState& state, std::optional<ExpressMixRequest>& request,
                             const ExpressMixFrame& frame, std::vector<Action>& queued);

} // namespace orvella::ui
