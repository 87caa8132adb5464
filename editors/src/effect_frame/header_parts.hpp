#pragma once
// What the header's two halves share within one frame: the palette it paints
// with, its corner radius, its id and the preset list.  [ui]

#include <orvella/editors/effect_frame/effect_header.hpp>
#include <orvella/editors/theme/palette.hpp>

#include <imgui.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace orvella::editors::frame_detail {

struct HeaderFrame {
    Ui& ui;
    std::span<const Key> keys;
    EffectWindowHost& host;
    EffectFrameState& state;
    const Palette& palette;
    float radius = 6.0f;
    ImGuiID id = 0;
    std::shared_ptr<const std::vector<Preset>> presets;
};

/** The preset row in its place (top cy − 15, 30 tall) at `opacity`, its
    clicks and arrow keys and at most one preset applied; then the save
    dialog when open. */
void preset_row(HeaderFrame& frame, float left, float name_width, float cy, float opacity);

/** Closes the preset browser as a cancel: the settings from before a trial
    come back without an undo step. */
void cancel_preset_browser(EffectWindowHost& host, EffectFrameState& state);

/** The text without white space at either end.  [any] */
std::string trimmed(std::string_view text);

/** Multiplies the opacity of every vertex the window's draw list received
    since `start` by `k`. */
void dim_vertices(ImDrawList* list, int start, float k);

} // namespace orvella::editors::frame_detail
