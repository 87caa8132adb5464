/*
 * Renders audio from the project and answers with a PNG picture and a caption that puts it into
 * words. Each of the three runs resolves its targets and time range, prepares the listening while
 * it can still read the document, and hands listen_beside a callback that analyses the finished
 * renders and plots them. Failures in the arguments or the preparation return before that
 * hand-over. The callbacks work from the renders alone, so whatever else they need must be
 * captured by value beforehand.
 */
#include "control/picture_tools.hpp"

#include "orvella/core/base64.hpp"
#include "orvella/core/numeric.hpp"
#include "orvella/dsp/analysis_pictures.hpp"
#include "control/listening.hpp"
#include "orvella/ui/plots/plots.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace orvella::ui {

namespace {

// The most curves one spectrum picture tells apart by colour.
constexpr std::size_t k_spectrum_targets = 3;

std::string one_decimal(double value) {
    // Rounded before formatting so that halves go away from zero: 12.25 becomes 122.5, then 123,
    // and prints as 12.3, where the format alone would print 12.2. The format then only fixes the
    // digit count, so 3 prints as 3.0.
    return fmt::format("{:.1f}", round_half_away(value * 10.0) / 10.0);
}

struct RangeArgs {
    // Both ends are optional and are handed to prepare_listening as they are, which settles what
    // an open end means.
    std::optional<std::uint64_t> start;
    std::optional<std::uint64_t> end;
};

RangeArgs range_args(const Document& document, const json& args) {
    // Positions are converted with the project's sample rate, so they count project frames. A
    // render carries its own rate, and its times are worked out from that one instead.
    const std::uint32_t rate = document.project().sample_rate;
    return { position_arg(args, rate, "start"), position_arg(args, rate, "end") };
}

ToolResult<ChainOwner> single_target(const Document& document, const json& args) {
    const json* value = member_arg(args, "track");
    // No `track` means the master, but a member that is present and wrong is an error and does not
    // fall back to it.
    if (!value)
        return ChainOwner::master();
    return resolve_track_arg(document.project(), value);
}

std::string render_range(const ListeningRender& render) {
    return range_text(render.from_seconds, render.left.size(), render.sample_rate);
}

double render_seconds(const ListeningRender& render) {
    // The left channel's length stands for the whole render. A rate of zero counts as 1 to avoid
    // dividing by zero, and both sides are converted first so that 72000 frames at 48000 give 1.5
    // and not 1.
    return static_cast<double>(render.left.size()) / static_cast<double>(std::max<std::uint32_t>(render.sample_rate, 1));
}

} // namespace

json picture_answer(std::span<const std::uint8_t> png, std::string_view caption) {
    return json{ { "image_png", base64_encode(png) }, { "text", std::string(caption) } };
}

std::string range_text(double from_seconds, std::size_t frames, std::uint32_t sample_rate) {
    // The end is derived from the rendered frames, not from the range asked for: 96000 frames at
    // 48000 from 1.5 s read "1.5 s to 3.5 s".
    const double to = from_seconds + static_cast<double>(frames) / static_cast<double>(std::max<std::uint32_t>(sample_rate, 1));
    return fmt::format("{} s to {} s", one_decimal(from_seconds), one_decimal(to));
}

ToolResult<json> render_spectrum_run(ToolContext& context, const json& args) {
    Document& document = context.document;
    // The master stays the target when `tracks` is missing, empty or not an array, so there is at
    // least one render to draw.
    std::vector<ChainOwner> targets{ ChainOwner::master() };
    const json* tracks = member_arg(args, "tracks");
    if (tracks && tracks->is_array() && !tracks->empty()) {
        const auto& elements = tracks->get_ref<const json::array_t&>();
        auto chosen = targets_arg(elements, document.project(), k_spectrum_targets);
        if (!chosen)
            return fail(std::move(chosen.error()));
        targets = std::move(*chosen);
    }
    const auto [start, end] = range_args(document, args);
    std::vector<PreparedListening> prepared;
    for (const auto& target : targets) {
        // All targets are prepared over the same range before listening starts, so one that cannot
        // be prepared fails the whole call instead of leaving a curve out.
        auto ready = prepare_listening(document, target, start, end);
        if (!ready)
            return fail(std::move(ready.error()));
        prepared.push_back(std::move(*ready));
    }
    return listen_beside(
        context, std::move(prepared),
        [](std::vector<ListeningRender>& renders) -> ToolResult<json> {
            std::vector<SpectrumEntry> entries;
            std::string labels;
            // Taken from the first render and used for the whole picture, as every target was
            // prepared with the same start and end.
            const std::string range = render_range(renders.front());
            for (const ListeningRender& render : renders) {
                SpectrumEntry entry;
                entry.report =
                    dsp::analyze_audio_report(render.left, render.right, render.sample_rate);
                entry.name = render.label;
                if (!labels.empty())
                    labels += ", ";
                // The name has to be read here, before the entry is moved into the list on the
                // next line.
                labels += entry.name;
                entries.push_back(std::move(entry));
            }
            const auto png = plot_spectrum(entries, range);
            // The colour words follow the order of the entries, and three are enough because
            // k_spectrum_targets caps the curves. Raising that cap needs more words here.
            const std::string_view colours =
                entries.size() == 1 ? "blue" : "blue, orange and green in that order";
            return picture_answer(
                png,
                fmt::format("Spectrum of {}, {}, smoothed over a sixth of an octave, in dB under "
                            "the loudest point; {}",
                            labels, range, colours));
        });
}

ToolResult<json> render_spectrogram_run(ToolContext& context, const json& args) {
    Document& document = context.document;
    auto target = single_target(document, args);
    if (!target)
        return fail(std::move(target.error()));
    const auto [start, end] = range_args(document, args);
    auto prepared = prepare_listening(document, *target, start, end);
    if (!prepared)
        return fail(std::move(prepared.error()));
    return listen_beside(
        context, { std::move(*prepared) },
        [](std::vector<ListeningRender>& renders) -> ToolResult<json> {
            const ListeningRender& render = renders.front();
            SpectrogramGrid grid;
            grid.columns = 360;
            grid.rows = 160;
            // These limits go both into the analysis and, through the grid, to the plot, so the
            // two agree. The caption spells them out as 30 Hz to 16 kHz and must be changed along
            // with them.
            grid.low_hz = 30.0f;
            grid.high_hz = 16000.0f;
            grid.values = dsp::spectrogram_grid(render.left, render.right, render.sample_rate,
                                                grid.low_hz, grid.high_hz, grid.columns, grid.rows);
            const std::string range = render_range(render);
            // The start and length in seconds go along because the grid holds only columns: with
            // 360 of them, a 36 second render spends a tenth of a second on each.
            const auto png = plot_spectrogram(render.label, grid, range, render.from_seconds,
                                              render_seconds(render));
            return picture_answer(
                png,
                fmt::format("Spectrogram of {}, {}: time across, 30 Hz to 16 kHz up in octaves, "
                            "lighter is louder (72 dB of range)",
                            render.label, range));
        });
}

ToolResult<json> render_waveform_run(ToolContext& context, const json& args) {
    Document& document = context.document;
    auto target = single_target(document, args);
    if (!target)
        return fail(std::move(target.error()));
    const auto [start, end] = range_args(document, args);
    auto prepared = prepare_listening(document, *target, start, end);
    if (!prepared)
        return fail(std::move(prepared.error()));
    // Worked out here because the callback captures this flag by value and so does not depend on
    // `target`, a local of this function.
    const bool master = target->kind == ChainOwner::Kind::Master;
    return listen_beside(
        context, { std::move(*prepared) },
        [master](std::vector<ListeningRender>& renders) -> ToolResult<json> {
            const ListeningRender& render = renders.front();
            // 1092 is three times the 364 asked for in the loudness call below, so three waveform
            // columns fall to each loudness step. Changing one count alone breaks that ratio.
            const auto columns = dsp::waveform_columns(render.left, render.right, 1092);
            const auto loudness =
                dsp::waveform_with_loudness(render.left, render.right, render.sample_rate, 364);
            const std::string range = render_range(render);
            const auto png = plot_waveform_loudness(render.label, columns, loudness, master, range,
                                                    render.from_seconds, render_seconds(render));
            return picture_answer(png, fmt::format("Waveform of {} (blue, orange where it reaches "
                                                   "full scale) and its short-term loudness "
                                                   "(green), {}",
                                                   render.label, range));
        });
}

} // namespace orvella::ui
