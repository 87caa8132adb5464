// The song-wide listening tools: sections between markers, the key, and the
// mix beside a reference recording.
#include "control/listening.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/dsp/key_detection.hpp"
#include "orvella/media/decode_file.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace orvella::ui {

namespace {

json round_tenth(float value) {
    return rounded_json(static_cast<double>(value), 10.0);
}

json round_tenth(const std::optional<float>& value) {
    return value ? round_tenth(*value) : json(nullptr);
}

/** The frame of the render where a project position falls; a position
    before the render counts as past its end. */
std::uint64_t render_frame(std::uint64_t position, std::uint64_t render_start, double ratio) {
    // The subtraction below is unsigned and would wrap for an earlier position. The largest value
    // is later cut down to the render's length by section_rows.
    if (position < render_start)
        return std::numeric_limits<std::uint64_t>::max();
    // With a 44100 Hz render of a 48000 Hz project the ratio is 0.91875, so a position 48000
    // samples after the start falls on frame 44100.
    return saturate_u64(ratio * static_cast<double>(position - render_start));
}

ToolResult<ChainOwner> track_arg_or_master(const Document& document, const json& args) {
    const json* value = member_arg(args, "track");
    // Only a missing argument means the master; one that is given but cannot be resolved comes
    // back as an error.
    if (!value)
        return ChainOwner::master();
    return resolve_track_arg(document.project(), value);
}

/** The listening render of the `track` argument (the master without one)
    over the `start`..`end` arguments. */
ToolResult<PreparedListening> prepare_target_range(Document& document, const json& args) {
    auto target = track_arg_or_master(document, args);
    if (!target)
        return fail(std::move(target.error()));
    const std::uint32_t rate = document.project().sample_rate;
    return prepare_listening(document, *target, position_arg(args, rate, "start"),
                             position_arg(args, rate, "end"));
}

} // namespace

json section_rows(const std::vector<Section>& sections, const ListeningRender& render,
                  std::uint64_t render_start, std::uint32_t project_rate) {
    // Render frames per project sample. The project rate is a divisor here and for each row's
    // start, so it must not be 0.
    const double ratio = static_cast<double>(render.sample_rate) / static_cast<double>(project_rate);
    // The shorter channel sets the limit, so neither subspan below can reach past its vector.
    const std::uint64_t length = std::min(render.left.size(), render.right.size());
    json rows = json::array();
    for (const auto& section : sections) {
        // The end is clamped to the render and the start to that end, so first never exceeds last
        // and the unsigned difference cannot wrap. In a render of 1000 frames, a section lying
        // beyond it gets 1000 for both and an empty slice. A section starting before the render is
        // also empty, even if it ends inside.
        std::uint64_t last = std::min(render_frame(section.end, render_start, ratio), length);
        const std::uint64_t first = std::min(render_frame(section.start, render_start, ratio), last);
        const auto left = std::span<const float>(render.left).subspan(first, last - first);
        const auto right = std::span<const float>(render.right).subspan(first, last - first);
        // Each row is a fresh measurement of its own slice, so loudness and peaks are not
        // influenced by the neighbouring sections.
        const dsp::AudioReport r = dsp::analyze_audio_report(left, right, render.sample_rate);
        json bands = json::object();
        // Keys are the bare band names, shorter than the ones bands_json writes with their
        // frequencies.
        for (std::size_t i = 0; i < k_listening_bands.size(); ++i)
            bands[std::string(k_listening_bands[i].name)] = round_tenth(r.bands_db_of_total[i]);
        json row = json::object();
        row["bands_db_of_total"] = std::move(bands);
        row["crest_db"] = round_tenth(r.crest_db);
        row["integrated_lufs"] = round_tenth(r.integrated_lufs);
        row["section"] = section.name;
        row["short_term_max_lufs"] = round_tenth(r.short_term_max_lufs);
        row["side_to_mid_db"] = round_tenth(r.side_to_mid_db);
        // Seconds from the start of the project, not of the render, to the millisecond: 100000 at
        // 48000 Hz gives 2.083.
        row["start"] =
            rounded_json(static_cast<double>(section.start) / static_cast<double>(project_rate), 1000.0);
        row["true_peak_dbtp"] = round_tenth(r.true_peak_dbtp);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Both limits are exclusive, so exactly 0.08f is "likely" and exactly 0.03f is uncertain, as is
// NaN. The views point at string literals and stay valid for the whole run.
std::string_view key_confidence_word(float confidence) {
    if (confidence > 0.08f)
        return "clear";
    if (confidence > 0.03f)
        return "likely";
    return "uncertain (relative major and minor, or a modal song)";
}

ToolResult<json> analyze_sections_run(ToolContext& context, const json& args) {
    Document& document = context.document;
    auto target = track_arg_or_master(document, args);
    if (!target)
        return fail(std::move(target.error()));
    auto sections = sections_from_markers(document.project());
    if (sections.empty())
        return fail(std::string("no markers: add markers where the sections start, then try again"));
    // The render must begin at the same position that section_rows later receives as render_start,
    // because that position is its frame 0. Both therefore use this one value, read before the
    // sections are moved into the callback.
    const std::uint64_t start = sections.front().start;
    auto prepared = prepare_listening(document, *target, start, sections.back().end);
    if (!prepared)
        return fail(std::move(prepared.error()));
    // Captured by value, since the callback has no document to ask for the rate.
    const std::uint32_t rate = document.project().sample_rate;
    return listen_beside(context, { std::move(*prepared) },
                         [sections = std::move(sections), start,
                          rate](std::vector<ListeningRender>& renders) -> ToolResult<json> {
                             json out = json::object();
                             out["sections"] = section_rows(sections, renders.front(), start, rate);
                             out["target"] = renders.front().label;
                             return out;
                         });
}

ToolResult<json> detect_key_run(ToolContext& context, const json& args) {
    auto prepared = prepare_target_range(context.document, args);
    if (!prepared)
        return fail(std::move(prepared.error()));
    return listen_beside(context, { std::move(*prepared) },
                         [](std::vector<ListeningRender>& renders) -> ToolResult<json> {
                             const ListeningRender& render = renders.front();
                             const auto key =
                                 dsp::detect_key(render.left, render.right, render.sample_rate);
                             // Audio without a detectable key makes the whole tool fail with this
                             // message; it does not answer with an empty key.
                             if (!key)
                                 return fail(std::string("nothing tonal in that range"));
                             json out = json::object();
                             out["confidence"] = std::string(key_confidence_word(key->confidence));
                             out["key"] = key->name;
                             out["target"] = render.label;
                             return out;
                         });
}

ToolResult<json> compare_to_reference_run(ToolContext& context, const json& args) {
    const json* path = member_arg(args, "path");
    const auto file = path_value(path);
    // Past this check path is taken to point at a string, which the get_ref below depends on.
    if (!file)
        return fail(std::string("`path` is needed"));
    // The message names the file as the assistant gave it.
    const std::string path_text = path->get_ref<const std::string&>();
    // A long reference takes as long to read as the mix to render: it is
    // read beside the window first, and measured there.
    using Measured = ToolResult<dsp::AudioReport>;
    // Works in two rounds. The file is decoded and measured first, and the continuation, which
    // gets the context back, prepares the project's render and starts the second round. A file
    // that cannot be read is thus reported before the track or range arguments are looked at, and
    // no render is prepared for it.
    return work_beside<Measured>(
        context,
        [path_text, file = *file]() -> Measured {
            auto decoded = media::decode_file(file);
            if (!decoded)
                return fail("cannot read " + path_text + ": " + decoded.error().text());
            // Has to precede the access to channels[0] below, which has no bounds check of its
            // own.
            if (decoded->channels.empty())
                return fail("cannot read " + path_text + ": the file holds no audio channel");
            const auto left = decoded->channels[0].floats();
            // A mono file gives channel 0 again; of a file with more than two channels only the
            // first two are measured.
            const auto right = decoded->channels[decoded->channels.size() > 1 ? 1 : 0].floats();
            return dsp::analyze_audio_report(left, right, decoded->sample_rate);
        },
        [args, path_text](ToolContext& c, Measured reference) -> ToolResult<json> {
            if (!reference)
                return fail(std::move(reference.error()));
            // The arguments were copied into this function because it runs after the file has been
            // read. The track and range are resolved against the document as it is at that point.
            auto prepared = prepare_target_range(c.document, args);
            if (!prepared)
                return fail(std::move(prepared.error()));
            return listen_beside(
                c, { std::move(*prepared) },
                [path_text, reference = std::move(*reference)](
                    std::vector<ListeningRender>& renders) -> ToolResult<json> {
                    const ListeningRender& render = renders.front();
                    // Reference and project may have different sample rates: each is measured at
                    // its own, and only the reports are compared.
                    const dsp::AudioReport project =
                        dsp::analyze_audio_report(render.left, render.right, render.sample_rate);
                    // The reference goes in as a and the project as b, which gives the signs the
                    // note describes: a reference at -10 LUFS and a project at -14 yield -4, so
                    // the project is quieter.
                    json out = compare_reports(reference, project, "reference", render.label);
                    out["note"] =
                        "b_minus_a: positive means the project has more of it than the reference";
                    // Only the loudness group of this answer is kept. The master flag and the
                    // start of 0.0 affect just the notes, the start time and the short-term text,
                    // all of which are dropped.
                    json reference_answer = analyze_audio_tool(reference, path_text, true, 0.0);
                    out["reference"] = reference_answer.contains("loudness")
                                           ? reference_answer["loudness"]
                                           : json(nullptr);
                    return out;
                });
        });
}

} // namespace orvella::ui
