#pragma once
/** The state the editors' zoom tool keeps between frames of one drag
    (timeline/editors/zoom_tool.hpp runs the gesture).  [any] */

namespace orvella::ui {

struct ZoomDrag {
    /** A drag is under way and `start_x` is where its button went down. */
    bool active = false;
    float start_x = 0.0f;
    friend bool operator==(const ZoomDrag&, const ZoomDrag&) = default;
};

} // namespace orvella::ui
