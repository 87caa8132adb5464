#pragma once
/** A frame's kept pictures (see `LayerKeeper`) are opaque and drawn over
    what the frame drew before them: what lies under them is cut away
    before a frame is drawn in full, so the software rasteriser does not
    fill pixels it fills again. The picture stays the same.  [ui] */

#include <imgui.h>

namespace orvella::editors {

/** Narrows every command drawn before the first image of `layers` (the
    kept pictures' texture) to the pixels outside them, where the pictures
    tile one rectangle: a command wholly under them draws nothing, one
    partly under them only beside them. Leaves the frame as it is where the
    clips cannot be put to the pixel.  [ui] */
void cut_hidden_by_layers(ImDrawData& data, ImTextureID layers);

} // namespace orvella::editors
