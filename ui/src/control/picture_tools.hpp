#pragma once
/** The tools that let an assistant look at the sound: render_spectrum,
    render_spectrogram and render_waveform render their targets offline,
    draw the picture and answer with it and a caption. Nothing in the
    project changes; the renders and the drawing run beside the interface
    thread in the window (`listen_beside`).  [ui] */

#include "orvella/ui/control/tool_args.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"
#include "orvella/ui/document/document.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace orvella::ui {

/** The answer of a picture tool: {"image_png": Base64 of the PNG, "text":
    the caption}.  [any] */
json picture_answer(std::span<const std::uint8_t> png, std::string_view caption);

/** "{from} s to {to} s" with one decimal each: the start and the end of a
    render of `frames` frames at `sample_rate` (0 counts as 1).  [any] */
std::string range_text(double from_seconds, std::size_t frames, std::uint32_t sample_rate);

/** render_spectrum: arguments "tracks" (up to three are drawn; none or [] is
    the master), "start", "end".  [ui] */
ToolResult<json> render_spectrum_run(ToolContext& context, const json& args);

/** render_spectrogram: arguments "track" (default the master), "start", "end".  [ui] */
ToolResult<json> render_spectrogram_run(ToolContext& context, const json& args);

/** render_waveform: arguments "track" (default the master), "start", "end".  [ui] */
ToolResult<json> render_waveform_run(ToolContext& context, const json& args);

} // namespace orvella::ui
