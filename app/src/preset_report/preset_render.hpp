#pragma once
/** The renders of the factory preset report: a built-in processor set to a
    preset (with an optional sidechain, its meters summarized over the
    render), or a plug-in with settings by name, played offline over a
    source in 256-frame blocks at 48000 Hz and 120 beats per minute, with the
    processing latency taken off the front. Each render makes its processor
    or plug-in instance and releases it at the end, so every preset starts
    fresh. A render is written into a buffer the caller keeps: a report that
    renders preset after preset into the same one reuses its memory instead
    of touching megabytes of fresh pages each time. Writes a render as a
    32-bit float WAV file.

    Everything runs on the calling thread.  [main thread] */

#include "mode_error.hpp"
#include "orvella/core/result.hpp"
#include "orvella/dsp/processor.hpp"
#include "orvella/dsp/processor_descriptor.hpp"
#include "orvella/plugins/plugin_instance.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::app {

inline constexpr std::uint32_t k_render_rate = 48000;
inline constexpr std::size_t k_render_block = 256;
inline constexpr double k_render_tempo_bpm = 120.0;

/** Two channels of equal length at 48000 Hz. */
struct StereoBuffer {
    std::vector<float> left{};
    std::vector<float> right{};
    friend bool operator==(const StereoBuffer&, const StereoBuffer&) = default;
};

/** What one meter read over a render. */
struct MeterStats {
    double sum = 0.0;
    float min = std::numeric_limits<float>::max();
    float max = -std::numeric_limits<float>::max();
    std::uint64_t count = 0;
};

struct MeterSummary {
    std::string name{};
    float min = 0.0f;
    float max = 0.0f;
    float mean = 0.0f;
    friend bool operator==(const MeterSummary&, const MeterSummary&) = default;
};

struct PresetRender {
    StereoBuffer audio{};
    /** One per named meter; none for plug-ins. */
    std::vector<MeterSummary> meters{};
};

/** One block of n frames whose first frame lies at `position` of the padded
    signal, processed in place. */
using RenderBlock = std::function<void(std::span<float> left, std::span<float> right, std::size_t position)>;

/** Into `out` (whatever it held is replaced; its memory is reused): the
    source with latency + tail zeros appended, fed to `block` in 256-frame
    blocks in order of position, then its first `latency` frames cut: the
    source's length plus the tail. `out` must not be `source`.  [main thread] */
void render_through(const StereoBuffer& source, std::uint32_t latency, std::size_t tail, const RenderBlock& block,
                    StereoBuffer& out);

/** A summary per non-empty meter name (the mean over max(count, 1) reads);
    the unnamed meters 128 to 131 of "mb_comp" are its bands "B1" to
    "B4".  [any] */
std::vector<MeterSummary> summarize_meters(std::string_view processor_id, std::span<const std::string> names,
                                           std::span<const MeterStats> stats);

/** Renders a processor already made for `descriptor`: prepared at 48000 Hz,
    each parameter set in descriptor order from `params` brought into its
    range (clamp_to_range; else its default), tempo 120 before and at every
    block, display on; the meters are read once per block while the block
    starts inside the source. A sidechain shorter than the source feeds
    zeros past its end. The render replaces what `out` held.  [main thread] */
void render_processor(dsp::Processor& processor, const dsp::ProcessorDescriptor& descriptor,
                      const std::map<std::string, float>& params, const StereoBuffer& source,
                      const StereoBuffer* sidechain, std::size_t tail, PresetRender& out);

/** render_processor with a new processor of `processor_id`: "no effect '{}'"
    when there is none, `out` then left as it was.  [main thread] */
Status<ModeError> render_preset(std::string_view processor_id, const dsp::ProcessorDescriptor& descriptor,
                                const std::map<std::string, float>& params, const StereoBuffer& source,
                                const StereoBuffer* sidechain, std::size_t tail, PresetRender& out);

/** Renders a loaded plug-in instance named `label` (as the user typed it):
    each setting to the first parameter named so in any ASCII case, or whose
    decimal id it is ("{label} has no parameter '{}'" and nothing rendered
    otherwise), set before activation and sent once more with the first
    block; offline; released and deactivated at the end. The render
    replaces what `out` held; on failure `out` is left as it was.  [main thread] */
Status<ModeError> render_plugin_instance(std::unique_ptr<plugins::PluginInstance> instance, std::string_view label,
                                         std::span<const std::pair<std::string, double>> settings,
                                         const StereoBuffer& source, std::size_t tail, PresetRender& out);

/** render_plugin_instance of the plug-in the text names (its key, else its
    name), loaded in this process.  [main thread] */
Status<ModeError> render_plugin(std::string_view plugin, std::span<const std::pair<std::string, double>> settings,
                                const StereoBuffer& source, std::size_t tail, PresetRender& out);

/** "{name}.wav" with every character that is not a letter or digit of some
    script replaced by "_", so that no name can leave the folder.  [any] */
std::string render_file_name(std::string_view name);

/** Writes the render as a 48 kHz 32-bit float WAV file named after `name` in
    `folder`, making the folder first; fails with the folder or the file as
    displayed, caused by the system's text.  [main thread] */
Status<ModeError> write_render_wav(const std::filesystem::path& folder, std::string_view name,
                                   const StereoBuffer& audio);

} // namespace orvella::app
