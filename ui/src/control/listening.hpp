#pragma once
/** What the assistant hears: a track (alone, after its effects) or the master
    rendered offline over a range, its measurements rounded for reading with
    notes on problems worth fixing, and two such measurements set side by
    side. Nothing here changes the project. Each tool makes its renders
    ready on the interface thread and runs them, with what it measures and
    draws, beside it in the window (on the calling thread headless),
    answering once they are done.  [ui] */

#include "orvella/core/insert.hpp"
#include "orvella/dsp/audio_report.hpp"
#include "control/unloaded_sources.hpp"
#include "plots/listening_bands.hpp"
#include "orvella/ui/control/song_tools.hpp"
#include "orvella/ui/control/tool_args.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"
#include "orvella/ui/document/document.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui {

/** One target rendered offline over a range. */
struct ListeningRender {
    std::vector<float> left{};
    std::vector<float> right{}; ///< as long as left
    std::string label{};        ///< the track's name, or "master"
    double from_seconds = 0.0;  ///< the range's start over the project's rate
    std::uint32_t sample_rate = 0;
};

/** A report with the label of what was measured. */
struct LabelledReport {
    dsp::AudioReport report{};
    std::string label{};
};

/** A target's render made ready on the interface thread, to be run on
    any one thread: it holds its own copy of the project and of the media
    it plays. */
struct PreparedListening {
    std::shared_ptr<engine::Render> render{};
    std::string label{};       ///< the track's name, or "master"
    double from_seconds = 0.0; ///< the range's start over the project's rate
};

/** Makes ready the render of the target over [start, end): a track alone
    after its effects, the master, or a clip standing for its whole track.
    Without an end the project's last clip end; an end not above the start
    renders one sample.  [ui] */
ToolResult<PreparedListening> prepare_listening(Document& document, const ChainOwner& target,
                                                std::optional<std::uint64_t> start,
                                                std::optional<std::uint64_t> end);

/** Runs a prepared render to its end; "nothing was rendered" for an empty
    one.  [worker] */
ToolResult<ListeningRender> finish_listening(const PreparedListening& prepared);

/** prepare_listening and finish_listening at once, on the calling thread,
    which it blocks.  [ui] */
ToolResult<ListeningRender> render_for_listening(Document& document, const ChainOwner& target,
                                                 std::optional<std::uint64_t> start,
                                                 std::optional<std::uint64_t> end);

/** The audio report of a render, labelled.  [any] */
LabelledReport report_of(const ListeningRender& render);

/** What a listening tool answers from its renders, in the order they were
    prepared; it sees nothing of the document.  [worker] */
using ListeningAnswer = std::function<ToolResult<json>(std::vector<ListeningRender>&)>;

/** Runs the prepared renders and then `answer` beside the interface thread
    in the window (at once headless); the answer names each source that
    could not be heard because it failed to load.  [ui] */
ToolResult<json> listen_beside(ToolContext& context, std::vector<PreparedListening> targets,
                               ListeningAnswer answer);

/** The value rounded to 1/`scale` (10 or 100), halves away from zero; null
    when not finite.  [any] */
json rounded_json(double value, double scale);

/** The band object: "{name} {low}-{high} Hz" to the value to 0.1.  [any] */
json bands_json(const std::array<float, 7>& values);

/** The listening report of a measurement: rounded figures grouped by theme
    and notes in plain words, in a fixed order.  [any] */
json analyze_audio_tool(const dsp::AudioReport& report, std::string_view label, bool master,
                        double from_seconds);

/** b against a: differences (b minus a) and the frequency ranges where the
    two compete.  [any] */
json compare_reports(const dsp::AudioReport& a, const dsp::AudioReport& b, std::string_view label_a,
                     std::string_view label_b);

/** One row per section, measured from its slice of a render that begins at
    `render_start` (project samples); a section outside the render measures
    an empty slice.  [any] */
json section_rows(const std::vector<Section>& sections, const ListeningRender& render,
                  std::uint64_t render_start, std::uint32_t project_rate);

/** The word for a key confidence: "clear", "likely" or "uncertain (...)".  [any] */
std::string_view key_confidence_word(float confidence);

/** The analyze_audio tool: arguments "track", "start", "end".  [ui] */
ToolResult<json> analyze_audio_run(ToolContext& context, const json& args);

/** The compare_audio tool: arguments "a", "b", "start", "end".  [ui] */
ToolResult<json> compare_audio_run(ToolContext& context, const json& args);

/** The analyze_sections tool: argument "track".  [ui] */
ToolResult<json> analyze_sections_run(ToolContext& context, const json& args);

/** The detect_key tool: arguments "track", "start", "end".  [ui] */
ToolResult<json> detect_key_run(ToolContext& context, const json& args);

/** The compare_to_reference tool: arguments "path", "track", "start",
    "end". The file is read at its own rate, beside the interface thread
    with the render; a mono file feeds both sides.  [ui] */
ToolResult<json> compare_to_reference_run(ToolContext& context, const json& args);

/** A listening tool `Run` as the dispatcher calls it: it renders what is
    loaded, so imports, media and renders are waited for first.  [ui] */
template <ToolResult<json> (*Run)(ToolContext&, const json&)>
ToolResult<json> settled(ToolContext& context, const json& args) {
    return settle_for_tool(context, [args](ToolContext& c) { return Run(c, args); });
}

} // namespace orvella::ui
