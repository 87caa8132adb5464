#pragma once
// An analogue-style needle meter: case, lit face with a -20..+3 dB and a
// percent scale, the "VU" marks, the logo mark, a caption and a needle with
// mechanical ballistics (0.12 s time constant). The needle position is the
// caller's; each call moves it one step and, while it is still on its way,
// asks for the next frame.
//
// Threads: [ui], inside a frame.

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <string>

namespace orvella::editors {

struct VuStyle {
    /** 0 amber face, 1 amber face on a light case, 2 cream face on a black
        case, 3 and above following the interface's dark or light mode. */
    std::uint8_t face = 3;
    std::string caption;  // already translated
};

/** Moves `needle_db` one ballistic step towards `level_db` (clamped to
    -20..+3) over the frame's time step (at most 0.1 s).  [any] */
void vu_ballistics(float& needle_db, float level_db, float dt) noexcept;

/** Allocates width × height (hover only), steps the needle, paints the
    meter and requests a repaint while the needle has not reached the level
    (clamped to −20..+3). */
void vu_meter(Ui& ui, float& needle_db, const VuStyle& style, float level_db, float width, float height);

} // namespace orvella::editors
