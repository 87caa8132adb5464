/*
 * Turns a track, a clip's track or the master into a JSON description of how it sounds. A range is
 * first resolved against the document into a PreparedListening; listen_beside then finishes the
 * renders in order and passes them to an answer callback that works only from them and from values
 * captured beforehand. The reports come from dsp::analyze_audio_report, and their figures go
 * through rounding helpers that turn absent or non-finite numbers into JSON null. The two tools at
 * the end share this path and differ in how many renders they prepare and what they build from the
 * reports.
 */
#include "control/listening.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"
#include "orvella/ui/document/render_jobs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella::ui {

namespace {

json round1(double value) {
    return rounded_json(value, 10.0);
}

// An absent measurement and a non-finite one both come out as null, so a reader of the JSON cannot
// tell them apart.
json round1(const std::optional<float>& value) {
    return value ? round1(static_cast<double>(*value)) : json(nullptr);
}

/** Whole Hz, rounded in single precision; null when not finite. */
json whole_hz(float hz) {
    // Casting NaN, an infinity or any value outside the integer's range is undefined behaviour, so
    // the finite check has to come before the cast.
    if (!std::isfinite(hz))
        return nullptr;
    return static_cast<std::int64_t>(std::round(hz));
}

// Latest clip end over all tracks, in project samples. It is 0 for a project without clips, which
// prepare_listening then widens to a single sample.
std::uint64_t project_end(const Project& project) {
    std::uint64_t end = 0;
    for (const auto& track : project.tracks)
        for (const auto& clip : track->clips)
            end = std::max(end, clip.start + clip.length);
    return end;
}

/** The value with `decimals` decimals, halves away from zero. */
std::string fixed(double value, int decimals) {
    // Scaling first lets the rounding happen on whole numbers: -14.25 with one decimal becomes
    // -142.5, then -143, and prints as -14.3. The formatter then only prints a value that is
    // already rounded.
    const double scale = std::pow(10.0, decimals);
    return fmt::format("{:.{}f}", round_half_away(value * scale) / scale, decimals);
}

// Curve times count from the start of the render, so from_seconds moves them to project time. A
// point at 3.0 s in a range starting at 10 s reads as "13.0s" followed by its level.
std::string short_term_text(const dsp::AudioReport& report, double from_seconds) {
    std::string out;
    for (const auto& [time, lufs] : report.loudness_curve) {
        if (!out.empty())
            out += ", ";
        out += fixed(time + from_seconds, 1) + "s " + fixed(static_cast<double>(lufs), 1);
    }
    return out;
}

// Notes are appended in the order of the checks below. A report without integrated loudness counts
// as silent and gets that single note, which also means the value can be dereferenced further down
// without another test.
std::vector<std::string> report_notes(const dsp::AudioReport& r, bool master) {
    if (!r.integrated_lufs)
        return { "silent: nothing plays in this range" };
    std::vector<std::string> notes;
    if (r.clipped_samples > 0)
        notes.push_back(fmt::format("{} samples at full scale: the signal clips", r.clipped_samples));
    if (r.true_peak_dbtp > -1.0f)
        notes.push_back(fmt::format("true peak {} dBTP, above -1 dBTP: may distort once encoded (MP3, AAC)",
                                    fixed(r.true_peak_dbtp, 1)));
    // Widened to double for the text, while the threshold below compares the original float.
    const double integrated = *r.integrated_lufs;
    // Asked of the master only, since a single track is not what gets published. The note starts
    // above -12 although it is worded around -14, so a mix at -13 gets none; one at -9 is told
    // about 5 dB.
    if (master && *r.integrated_lufs > -12.0f)
        notes.push_back(fmt::format("{} LUFS integrated: streaming services normalising around {} LUFS will "
                                    "turn it down by about {} dB",
                                    fixed(integrated, 1), -14, fixed(integrated + 14.0, 0)));
    if (r.crest_db < 8.0f)
        notes.push_back(
            fmt::format("crest factor {} dB: heavily compressed or limited", fixed(r.crest_db, 1)));
    if (r.correlation && *r.correlation < 0.0f)
        notes.push_back(fmt::format("correlation {}: out-of-phase content, it will thin out in mono",
                                    fixed(*r.correlation, 2)));
    // Both branches test that the value is present, so a report without it gets neither note, and
    // values from -35 to -3 dB count as ordinary width.
    if (r.side_to_mid_db && *r.side_to_mid_db > -3.0f)
        notes.push_back(fmt::format("side {} dB against mid: very wide, check mono compatibility",
                                    fixed(*r.side_to_mid_db, 1)));
    else if (r.side_to_mid_db && *r.side_to_mid_db < -35.0f)
        notes.emplace_back("practically mono");
    // The magnitude decides whether there is a note and the sign decides the side: 2.0 reads as
    // louder on the left, -2.0 as louder on the right.
    const float balance = std::fabs(r.left_minus_right_db);
    if (balance > 1.5f)
        notes.push_back(fmt::format("{} dB louder on the {}", fixed(balance, 1),
                                    r.left_minus_right_db > 0.0f ? "left" : "right"));
    const float sub = r.bands_db_of_total[0];
    if (sub > -8.0f) {
        // The band value is a power ratio in dB, hence the division by 10: -3 dB gives 10^-0.3,
        // about 0.50, so the note says 50%.
        const float share = std::pow(10.0f, sub / 10.0f) * 100.0f;
        notes.push_back(fmt::format("{}% of the energy below 60 Hz", fixed(share, 0)));
    }
    // Takes the first two in the order the report lists them; with one or none the smaller size
    // ends the loop before an index runs past the vector.
    for (std::size_t i = 0; i < std::min<std::size_t>(2, r.resonances.size()); ++i)
        notes.push_back(fmt::format("resonance near {} Hz, {} dB above its octave", fixed(r.resonances[i].first, 0),
                                    fixed(r.resonances[i].second, 0)));
    return notes;
}

/** b minus a in single precision, to 0.1. */
json difference(float a, float b) {
    // Two equal infinities, such as two levels of minus infinity, subtract to NaN, which round1
    // turns into null.
    return round1(static_cast<double>(b - a));
}

// One absent side is enough for null; the other side's value is not reported as if it were a
// difference.
json difference(const std::optional<float>& a, const std::optional<float>& b) {
    return a && b ? difference(*a, *b) : json(nullptr);
}

/** The level of each third-octave band and the level 12 dB under the loudest. */
std::pair<std::vector<float>, float> band_levels(const dsp::AudioReport& report) {
    std::vector<float> levels;
    // Starting floor for the search. With no usable band it stays, and the returned threshold is
    // -212.
    float highest = -200.0f;
    for (const auto& [hz, share] : report.third_octaves) {
        // A share is relative to the report's own total, so adding the RMS level makes bands of
        // two reports comparable: a share of -10 dB at -20 dBFS RMS is a level of -30.
        const float level = share + report.rms_dbfs;
        levels.push_back(level);
        // A NaN level stays in the list, so indexes still match third_octaves, but has no say in
        // the loudest one.
        if (!std::isnan(level))
            highest = std::max(highest, level);
    }
    return { std::move(levels), highest - 12.0f };
}

std::optional<std::uint64_t> start_arg(const Document& document, const json& args) {
    return position_arg(args, document.project().sample_rate, "start");
}

} // namespace

ToolResult<PreparedListening> prepare_listening(Document& document, const ChainOwner& target,
                                                std::optional<std::uint64_t> start,
                                                std::optional<std::uint64_t> end) {
    const Project& project = document.project();
    // Left empty for the master; a track or clip target fills it in below or the function fails.
    std::optional<std::uint64_t> track_id;
    std::string label = "master";
    if (target.kind == ChainOwner::Kind::Track) {
        const Track* track = project.track(target.id);
        if (!track)
            return fail(std::string("no such track"));
        track_id = track->id;
        label = track->name;
    } else if (target.kind == ChainOwner::Kind::Clip) {
        // A clip is not rendered by itself: the search finds the track holding it, and that
        // track's id and name are used, so its other clips in the range are part of the render
        // too.
        const Track* holder = nullptr;
        for (const auto& track : project.tracks) {
            const bool holds = std::any_of(track->clips.begin(), track->clips.end(),
                                           [&](const Clip& clip) { return clip.id == target.id; });
            if (holds) {
                holder = &track.get();
                break;
            }
        }
        if (!holder)
            return fail(std::string("no such clip"));
        track_id = holder->id;
        label = holder->name;
    }
    const std::uint64_t from = start.value_or(0);
    // The default end is the same for every target, because it looks at the clips of the whole
    // project and not just those of the chosen track.
    std::uint64_t to = end ? *end : project_end(project);
    // Keeps the range from being empty or reversed: start 48000 with end 48000 becomes 48000 to
    // 48001. At the largest 64-bit value adding one would wrap to 0, so the end stays equal to the
    // start there.
    if (to <= from)
        to = from == std::numeric_limits<std::uint64_t>::max() ? from : from + 1;
    const std::uint32_t project_rate = project.sample_rate;
    auto render = prepare_range_render(document, track_id, from, to);
    if (!render)
        return fail(std::move(render.error()));
    PreparedListening out;
    // Shared ownership keeps PreparedListening copyable, which callers need when they pass it in a
    // braced list, as a vector copies from such a list. Copies therefore refer to one and the same
    // render.
    out.render = std::shared_ptr<engine::Render>(std::move(*render));
    out.label = std::move(label);
    // Uses the project's rate, because the range is in project samples: 96000 at 48000 Hz is 2.0
    // seconds. The rendered audio may carry another rate.
    out.from_seconds = static_cast<double>(from) / static_cast<double>(project_rate);
    return out;
}

// The const covers the pointer, not the render behind it, which is handed on as mutable. Do not
// finish two copies of one PreparedListening at the same time.
ToolResult<ListeningRender> finish_listening(const PreparedListening& prepared) {
    auto rendered = render_to_end(*prepared.render);
    if (!rendered)
        return fail(std::move(rendered.error()));
    if (rendered->left.empty())
        return fail(std::string("nothing was rendered"));
    ListeningRender out;
    out.left = std::move(rendered->left);
    out.right = std::move(rendered->right);
    out.label = prepared.label;
    out.from_seconds = prepared.from_seconds;
    // Taken from the rendered audio and not from the project; code that maps project positions to
    // frames has to convert between the two.
    out.sample_rate = rendered->sample_rate;
    return out;
}

ToolResult<ListeningRender> render_for_listening(Document& document, const ChainOwner& target,
                                                 std::optional<std::uint64_t> start,
                                                 std::optional<std::uint64_t> end) {
    auto prepared = prepare_listening(document, target, start, end);
    if (!prepared)
        return fail(std::move(prepared.error()));
    return finish_listening(*prepared);
}

LabelledReport report_of(const ListeningRender& render) {
    LabelledReport out;
    out.report = dsp::analyze_audio_report(render.left, render.right, render.sample_rate);
    out.label = render.label;
    return out;
}

ToolResult<json> listen_beside(ToolContext& context, std::vector<PreparedListening> targets,
                               ListeningAnswer answer) {
    // The first function does the work and has no access to the context, while the second receives
    // the context back and is the place where the document may be read.
    return work_beside<ToolResult<json>>(
        context,
        [targets = std::move(targets), answer = std::move(answer)]() -> ToolResult<json> {
            std::vector<ListeningRender> renders;
            renders.reserve(targets.size());
            for (const PreparedListening& target : targets) {
                // The first failing render ends the work: later targets are not rendered and the
                // answer is not called.
                auto render = finish_listening(target);
                if (!render)
                    return fail(std::move(render.error()));
                renders.push_back(std::move(*render));
            }
            return answer(renders);
        },
        [](ToolContext& c, ToolResult<json> answered) {
            // Only a successful answer is a JSON value that can take the extra information; an
            // error passes through as it is.
            if (answered)
                note_unloaded_sources(c.document, *answered);
            return answered;
        });
}

json rounded_json(double value, double scale) {
    // With scale 10, -14.26 becomes -142.6, then -143, then -14.3. Testing the result instead of
    // the input also catches a product that overflowed.
    const double rounded = round_half_away(value * scale) / scale;
    if (!std::isfinite(rounded))
        return nullptr;
    return rounded;
}

json bands_json(const std::array<float, 7>& values) {
    json out = json::object();
    // The loop runs over the band table while indexing values without a bounds check, so the table
    // must not grow past the seven entries of the array.
    for (std::size_t i = 0; i < k_listening_bands.size(); ++i) {
        const auto& band = k_listening_bands[i];
        out[fmt::format("{} {}-{} Hz", band.name, band.low_hz, band.high_hz)] =
            round1(static_cast<double>(values[i]));
    }
    return out;
}

json analyze_audio_tool(const dsp::AudioReport& r, std::string_view label, bool master, double from_seconds) {
    json loudness = {
        { "clipped_samples", r.clipped_samples },
        { "crest_db", round1(static_cast<double>(r.crest_db)) },
        { "integrated_lufs", round1(r.integrated_lufs) },
        { "range_lu", round1(r.range_lu) },
        { "rms_dbfs", round1(static_cast<double>(r.rms_dbfs)) },
        { "sample_peak_dbfs", round1(static_cast<double>(r.sample_peak_dbfs)) },
        { "short_term_max_lufs", round1(r.short_term_max_lufs) },
        { "true_peak_dbtp", round1(static_cast<double>(r.true_peak_dbtp)) },
    };
    // Correlation lies between -1 and 1, where tenths are too coarse: 0.97 would read as 1.0. It
    // therefore keeps two decimals.
    json stereo = {
        { "correlation", r.correlation ? rounded_json(static_cast<double>(*r.correlation), 100.0) : json(nullptr) },
        { "left_minus_right_db", round1(static_cast<double>(r.left_minus_right_db)) },
        { "side_to_mid_db", round1(r.side_to_mid_db) },
    };
    // Lists every resonance of the report, whereas the notes mention two at most.
    json resonances = json::array();
    for (const auto& [hz, prominence] : r.resonances)
        resonances.push_back({ { "db_above_octave", round1(static_cast<double>(prominence)) }, { "hz", whole_hz(hz) } });
    json spectrum = {
        { "bands_db_of_total", bands_json(r.bands_db_of_total) },
        { "resonances", std::move(resonances) },
        { "tilt_db_per_octave", round1(r.tilt_db_per_octave) },
    };
    json rhythm = {
        { "bpm", r.tempo_bpm ? round1(static_cast<double>(static_cast<float>(*r.tempo_bpm))) : json(nullptr) },
        { "onsets_per_second", rounded_json(static_cast<double>(r.onsets_per_second), 100.0) },
    };
    json out = json::object();
    out["dynamics"] = json{ { "short_term_lufs", short_term_text(r, from_seconds) } };
    out["from"] = rounded_json(static_cast<double>(static_cast<float>(from_seconds)), 100.0);
    out["loudness"] = std::move(loudness);
    out["notes"] = report_notes(r, master);
    out["rhythm"] = std::move(rhythm);
    out["seconds"] = rounded_json(static_cast<double>(static_cast<float>(r.seconds)), 100.0);
    out["spectrum"] = std::move(spectrum);
    out["stereo"] = std::move(stereo);
    out["target"] = std::string(label);
    return out;
}

json compare_reports(const dsp::AudioReport& a, const dsp::AudioReport& b, std::string_view label_a,
                     std::string_view label_b) {
    std::array<float, 7> band_differences{};
    for (std::size_t i = 0; i < band_differences.size(); ++i)
        band_differences[i] = b.bands_db_of_total[i] - a.bands_db_of_total[i];
    json b_minus_a = {
        { "bands_db_of_total", bands_json(band_differences) },
        { "crest_db", difference(a.crest_db, b.crest_db) },
        { "integrated_lu", difference(a.integrated_lufs, b.integrated_lufs) },
        { "range_lu", difference(a.range_lu, b.range_lu) },
        { "true_peak_db", difference(a.true_peak_dbtp, b.true_peak_dbtp) },
    };

    const auto [levels_a, threshold_a] = band_levels(a);
    const auto [levels_b, threshold_b] = band_levels(b);
    std::vector<std::pair<float, float>> ranges;
    // Bands are paired by index and the frequency is read from a alone, so both reports must list
    // the same bands in the same order.
    for (std::size_t i = 0; i < levels_a.size() && i < levels_b.size(); ++i) {
        // A band has to lie within 12 dB of the loudest band in both reports, each against its own
        // threshold; a band that matters in only one of them is no competition.
        const bool loud = levels_b[i] > threshold_b && levels_a[i] > threshold_a;
        // Levels of -30 and -35 compete, -30 and -37 do not. The negated test also skips a NaN
        // difference, since no comparison with NaN is true.
        if (!loud || !(std::fabs(levels_a[i] - levels_b[i]) <= 6.0f))
            continue;
        const float f = a.third_octaves[i].first;
        // Neighbouring third-octave bands lie about 0.33 octaves apart and are merged; one skipped
        // band makes it 0.67 and opens a new range. Bands at 100, 125 and 200 Hz give 100-125 and
        // 200-200. This relies on ascending frequencies.
        if (!ranges.empty() && std::log2(f / ranges.back().second) < 0.4f)
            ranges.back().second = f;
        else
            ranges.emplace_back(f, f);
    }
    json competing = json::array();
    for (const auto& [low, high] : ranges)
        competing.push_back(json::array({ whole_hz(low), whole_hz(high) }));

    json out = json::object();
    out["a"] = std::string(label_a);
    out["b"] = std::string(label_b);
    out["b_minus_a"] = std::move(b_minus_a);
    out["competing_hz"] = std::move(competing);
    return out;
}

ToolResult<json> analyze_audio_run(ToolContext& context, const json& args) {
    Document& document = context.document;
    const json* track_value = member_arg(args, "track");
    ChainOwner target = ChainOwner::master();
    if (track_value) {
        auto resolved = resolve_track_arg(document.project(), track_value);
        if (!resolved)
            return fail(std::move(resolved.error()));
        target = *resolved;
    }
    const auto start = start_arg(document, args);
    const auto end = position_arg(args, document.project().sample_rate, "end");
    auto prepared = prepare_listening(document, target, start, end);
    if (!prepared)
        return fail(std::move(prepared.error()));
    const Project& project = document.project();
    const double from_seconds =
        start ? static_cast<double>(*start) / static_cast<double>(project.sample_rate) : 0.0;
    const bool master = target.kind == ChainOwner::Kind::Master;
    std::string soloed;
    // Names are gathered now because the callback has no document to read them from.
    for (const auto& track : project.tracks) {
        if (!track->solo)
            continue;
        if (!soloed.empty())
            soloed += ", ";
        soloed += track->name;
    }
    return listen_beside(
        context, { std::move(*prepared) },
        [master, from_seconds, soloed](std::vector<ListeningRender>& renders) -> ToolResult<json> {
            const LabelledReport measured = report_of(renders.front());
            json answer = analyze_audio_tool(measured.report, measured.label, master, from_seconds);
            // Soloing matters to the master only here, so a track's answer stays without this
            // line. The append works because notes was built from a vector and is thus a JSON
            // array.
            if (master && !soloed.empty())
                answer["notes"].push_back("only the soloed tracks are heard: " + soloed);
            return answer;
        });
}

ToolResult<json> compare_audio_run(ToolContext& context, const json& args) {
    Document& document = context.document;
    auto a = resolve_track_arg(document.project(), member_arg(args, "a"));
    if (!a)
        return fail(std::move(a.error()));
    auto b = resolve_track_arg(document.project(), member_arg(args, "b"));
    if (!b)
        return fail(std::move(b.error()));
    const auto start = start_arg(document, args);
    const auto end = position_arg(args, document.project().sample_rate, "end");
    std::vector<PreparedListening> targets;
    // Both targets get the same start and end, and the order fixes the meaning of the result:
    // renders[0] is a and renders[1] is b, so swapping them would flip the sign of every
    // difference.
    for (const ChainOwner& target : { *a, *b }) {
        auto prepared = prepare_listening(document, target, start, end);
        if (!prepared)
            return fail(std::move(prepared.error()));
        targets.push_back(std::move(*prepared));
    }
    return listen_beside(
        context, std::move(targets), [](std::vector<ListeningRender>& renders) -> ToolResult<json> {
            const LabelledReport first = report_of(renders[0]);
            const LabelledReport second = report_of(renders[1]);
            return compare_reports(first.report, second.report, first.label, second.label);
        });
}

} // namespace orvella::ui
