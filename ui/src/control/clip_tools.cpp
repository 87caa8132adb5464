/*
 * Carries out the clip edits an assistant asks for and reads their clip ids and offsets from JSON
 * arguments. Each edit checks its ids first and fails with a text while the document is still
 * untouched, then makes its whole change inside one `document.history.edit` call, however many
 * clips it covers. The answer is built afterwards from the changed project by clip_summaries,
 * except for a deletion, which gives a count. Positions and lengths are samples in the project and
 * seconds in the summaries.
 */
#include "control/clip_tools.hpp"

#include "orvella/core/numeric.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace orvella::ui {

namespace {

std::string no_clip(std::uint64_t id) {
    return "no clip " + std::to_string(id);
}

/** Each clip of the tracks' main lists by id, with the track that holds
    it; the first in project order where two share an id. Built once per
    call, so that a long list is looked up in time linear in it. */
struct ClipIndex {
    // Points into the project, so an index holds only until the next edit; clip_summaries builds
    // its own after the change.
    std::unordered_map<std::uint64_t, std::pair<const Clip*, const Track*>> clips;

    explicit ClipIndex(const Project& project) {
        for (const auto& track : project.tracks)
            for (const Clip& clip : track->clips)
                clips.try_emplace(clip.id, &clip, &track.get());
    }

    const std::pair<const Clip*, const Track*>* find(std::uint64_t id) const {
        const auto found = clips.find(id);
        return found == clips.end() ? nullptr : &found->second;
    }
};

// Goes through the ids in the order given and names the first unknown one. An empty list passes,
// so refusing that is left to clips_arg.
std::optional<std::string> first_missing(const Project& project, const std::vector<std::uint64_t>& ids) {
    const ClipIndex index(project);
    for (const auto id : ids)
        if (index.find(id) == nullptr)
            return no_clip(id);
    return std::nullopt;
}

/** to - from as a signed shift, saturating at both ends. */
std::int64_t signed_difference(std::uint64_t to, std::uint64_t from) noexcept {
    // The subtraction always runs from the larger value, so it cannot wrap: from 10 to 4 takes the
    // second branch and gives -6. A distance too large for the signed type stops at its limit.
    constexpr auto top = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (to >= from)
        return static_cast<std::int64_t>(std::min(to - from, top));
    const std::uint64_t back = from - to;
    return back > top ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(back);
}

/** Not-negative finite seconds as samples; a negative or other value counts as not given. */
std::optional<std::uint64_t> seconds_key(const json& args, std::string_view key, std::uint32_t rate) {
    const json* value = member_arg(args, key);
    if (value == nullptr || !value->is_number())
        return std::nullopt;
    const double x = value->get<double>();
    if (!std::isfinite(x) || x < 0.0)
        return std::nullopt;
    // At a rate of 48000, 1.5 seconds give 72000. Zero is accepted, which is how a fade is taken
    // away.
    return round_to_u64(x * static_cast<double>(rate));
}

// Unlike seconds_key, lets negative numbers through, since gain and pitch go below zero.
std::optional<double> finite_key(const json& args, std::string_view key) {
    const json* value = member_arg(args, key);
    if (value == nullptr || !value->is_number())
        return std::nullopt;
    const double x = value->get<double>();
    if (!std::isfinite(x))
        return std::nullopt;
    return x;
}

// The names set_clip_tool accepts. Its error text lists them by hand, so a new shape has to be
// added there too.
constexpr std::array<std::pair<std::string_view, FadeShape>, 5> k_fade_shapes{ {
    { "equal_power", FadeShape::EqualPower },
    { "linear", FadeShape::Linear },
    { "fast", FadeShape::Fast },
    { "slow", FadeShape::Slow },
    { "s_curve", FadeShape::SCurve },
} };

// Keeps the two fades from overlapping, with the fade in served first: for a length of 1000, fades
// of 700 and 600 become 700 and 300. Because fade_in is cut to the length first, the subtraction
// cannot go below zero.
void fit_fades(Clip& clip, std::uint64_t fade_in, std::uint64_t fade_out) {
    clip.fade_in = std::min(fade_in, clip.length);
    clip.fade_out = std::min(fade_out, clip.length - clip.fade_in);
}

} // namespace

// A `clips` array takes precedence over `clip`. Members that are not ids are skipped, and an array
// without one usable id fails even if `clip` is there too. A list returned from here is never
// empty, which move_clips_tool relies on.
ToolResult<std::vector<std::uint64_t>> clips_arg(const json& args) {
    if (const json* list = member_arg(args, "clips"); list != nullptr && list->is_array()) {
        std::vector<std::uint64_t> ids;
        for (const auto& member : *list)
            if (auto id = id_number(&member))
                ids.push_back(*id);
        if (ids.empty())
            return fail(std::string("no clip given"));
        return ids;
    }
    if (auto id = id_number(member_arg(args, "clip")))
        return std::vector<std::uint64_t>{ *id };
    return fail(std::string("`clips` (ids, from inspect_project with detail \"full\") is needed"));
}

// A plain number is seconds and may be negative: -0.5 at 48000 gives -24000. An object gives exact
// samples instead, as in {"samples": 100}; a fractional sample count yields nothing.
std::optional<std::int64_t> offset_arg(const json* value, std::uint32_t sample_rate) {
    if (value == nullptr)
        return std::nullopt;
    if (value->is_number())
        return saturate_i64(round_half_away(value->get<double>() * static_cast<double>(sample_rate)));
    if (const json* samples = member_arg(*value, "samples")) {
        // Asked first because an unsigned number also counts as an integer; one above the signed
        // maximum is refused instead of wrapping to a negative offset.
        if (samples->is_number_unsigned()) {
            const auto n = samples->get<std::uint64_t>();
            if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return static_cast<std::int64_t>(n);
        } else if (samples->is_number_integer()) {
            return samples->get<std::int64_t>();
        }
    }
    return std::nullopt;
}

// Follows the order of `ids` and leaves out those not found, so the list can be shorter than the
// request.
json clip_summaries(const Project& project, const std::vector<std::uint64_t>& ids) {
    json list = json::array();
    const auto seconds = [&](std::uint64_t frames) { return float_json(seconds_of(frames, project.sample_rate)); };
    const ClipIndex index(project);
    for (const auto id : ids) {
        const auto* found = index.find(id);
        if (found == nullptr)
            continue;
        const Clip* clip = found->first;
        const Track* track = found->second;
        list.push_back(json{
            { "gain_db", float_json(static_cast<double>(clip->gain_db)) },
            { "id", clip->id },
            { "length", seconds(clip->length) },
            { "muted", clip->muted },
            { "start", seconds(clip->start) },
            { "track", track ? json(track->name) : json(nullptr) },
        });
    }
    return list;
}

// `ids` must not be empty, since the first one sets the track shift. When both are given, `by`
// wins over `to`.
ToolResult<json> move_clips_tool(Document& document, const std::vector<std::uint64_t>& ids,
                                 std::optional<std::int64_t> by, std::optional<std::uint64_t> to,
                                 std::optional<std::uint64_t> track) {
    const Project& project = document.project();
    if (auto missing = first_missing(project, ids))
        return fail(std::move(*missing));
    // `to` is where the earliest clip lands, and the rest keep their distance: clips at 100 and
    // 250 with `to` 400 shift by 300, to 400 and 550.
    std::uint64_t earliest = std::numeric_limits<std::uint64_t>::max();
    for (const auto id : ids)
        earliest = std::min(earliest, project.clip(id)->start);
    std::int64_t time_shift = 0;
    if (by) {
        time_shift = *by;
    } else if (to) {
        time_shift = signed_difference(*to, earliest);
    }
    std::int64_t track_shift = 0;
    if (track) {
        const auto target = project.track_index(*track);
        if (!target)
            return fail(std::string("no such track"));
        // The track shift is measured from the first clip listed, not the earliest, and is the
        // same for the whole list: from index 1 to a target at 3, it is 2 for each clip.
        const auto own_track = project.track_of_clip(ids.front());
        const auto own = own_track ? project.track_index(*own_track) : std::nullopt;
        if (!own)
            return fail(std::string("no such clip"));
        track_shift = static_cast<std::int64_t>(*target) - static_cast<std::int64_t>(*own);
    }
    if (time_shift == 0 && track_shift == 0)
        return fail(std::string("give `by`, `to` or `track`"));
    document.history.edit("Move clips", std::nullopt,
                          [&](Project& p) { p.move_clips(ids, time_shift, track_shift); });
    return json{ { "clips", clip_summaries(document.project(), ids) } };
}

ToolResult<json> trim_clip_tool(Document& document, std::uint64_t id, std::optional<std::uint64_t> start,
                                std::optional<std::uint64_t> end) {
    if (document.project().clip(id) == nullptr)
        return fail(no_clip(id));
    if (!start && !end)
        return fail(std::string("give `start` (new start, end kept) or `end` (new end)"));
    // Both ends change in one edit, the start first, so the new end is applied to a clip whose
    // start is already trimmed.
    document.history.edit("Trim clip", std::nullopt, [&](Project& p) {
        if (start)
            p.trim_clip_start(id, *start);
        if (end)
            p.trim_clip_end(id, *end);
    });
    return json{ { "clips", clip_summaries(document.project(), { id }) },
                 { "note", "trimmed within the material the clip has" } };
}

ToolResult<json> duplicate_clips_tool(Document& document, const std::vector<std::uint64_t>& ids,
                                      std::optional<std::uint64_t> at) {
    // Checked before the ids are looked up, so an overlong list is refused without indexing the
    // project.
    if (ids.size() > k_max_duplicates_per_call)
        return fail("at most " + std::to_string(k_max_duplicates_per_call) +
                    " clips can be duplicated in one call; " + std::to_string(ids.size()) + " are listed");
    if (auto missing = first_missing(document.project(), ids))
        return fail(std::move(*missing));
    // Placed at `at` by the copy itself rather than moved there after: a move
    // would crossfade with a clip the copy covers in part instead of trimming it.
    const auto copies = document.history.edit("Duplicate clips", std::nullopt,
                                              [&](Project& p) { return p.duplicate_clips(ids, at); });
    // Describes the copies under their new ids, not the clips they came from.
    return json{ { "clips", clip_summaries(document.project(), copies) } };
}

ToolResult<json> delete_clips_tool(Document& document, const std::vector<std::uint64_t>& ids, bool ripple) {
    if (auto missing = first_missing(document.project(), ids))
        return fail(std::move(*missing));
    document.history.edit("Delete clips", std::nullopt, [&](Project& p) { p.remove_clips(ids, ripple); });
    // The clips are gone by now and cannot be summarised, so the answer is a count.
    return json{ { "deleted", ids.size() } };
}

// Reads the arguments and settles the shape before the edit begins, so an unknown shape fails with
// no clip changed. A gain, pitch or time that is not a usable number counts as not given.
ToolResult<json> set_clip_tool(Document& document, const std::vector<std::uint64_t>& ids, const json& args) {
    const Project& project = document.project();
    if (auto missing = first_missing(project, ids))
        return fail(std::move(*missing));
    const std::uint32_t rate = project.sample_rate;
    std::optional<FadeShape> shape;
    if (auto text = string_arg(args, "fade_shape")) {
        const auto found = std::find_if(k_fade_shapes.begin(), k_fade_shapes.end(),
                                        [&](const auto& entry) { return entry.first == *text; });
        if (found == k_fade_shapes.end())
            return fail("unknown fade shape " + *text + ": equal_power, linear, fast, slow, s_curve");
        shape = found->second;
    }
    const auto gain = finite_key(args, "gain_db");
    const auto fade_in = seconds_key(args, "fade_in", rate);
    const auto fade_out = seconds_key(args, "fade_out", rate);
    const auto muted = bool_arg(args, "muted");
    const auto name = string_arg(args, "name");
    const auto stretch_to = seconds_key(args, "stretch_to", rate);
    const auto pitch = finite_key(args, "pitch");

    document.history.edit("Change clips", std::nullopt, [&](Project& p) {
        for (const auto id : ids) {
            Clip* clip = p.clip_mut(id);
            if (clip == nullptr)
                continue;
            if (gain)
                clip->gain_db = static_cast<float>(std::clamp(*gain, -144.0, 24.0));
            // A fade not given keeps its length unless the other needs the space: at length 1000
            // with a fade out of 400, a new fade in of 800 leaves 200 for the fade out.
            if (fade_in || fade_out)
                fit_fades(*clip, fade_in.value_or(clip->fade_in), fade_out.value_or(clip->fade_out));
            // Comes after the fades, so those given in the same call are scaled too. MIDI clips
            // are passed over, and an empty one would make the ratio below divide by zero.
            if (stretch_to && !clip->is_midi() && clip->length > 0) {
                const double target = static_cast<double>(std::max<std::uint64_t>(*stretch_to, 16));
                const double s = clip->stretch;
                const double stretched =
                    std::clamp(target / static_cast<double>(clip->length) * s, 0.1, 10.0);
                clip->stretch = stretched;
                // The ratio after clamping, not the one asked for, so offset, length and fades
                // stay in step with the stretch. A clip of 48000 at stretch 1 asked to fill 960000
                // would need 20, gets 10, and ends 480000 long.
                const double r = stretched / s;
                clip->offset = round_to_u64(static_cast<double>(clip->offset) * r);
                clip->length = std::max<std::uint64_t>(round_to_u64(static_cast<double>(clip->length) * r), 16);
                // Has to follow the new length, against which fit_fades measures; rounding could
                // otherwise leave the fades longer together than the clip.
                fit_fades(*clip, saturate_u64(static_cast<double>(clip->fade_in) * r),
                          saturate_u64(static_cast<double>(clip->fade_out) * r));
            }
            // The separate fade-out shape is cleared, so the given shape is the only one the clip
            // holds.
            if (shape) {
                clip->fade_shape = *shape;
                clip->fade_out_shape.reset();
            }
            if (muted)
                clip->muted = *muted;
            if (name)
                clip->name = *name;
        }
        // Limited to two octaves either way. MIDI clips are left as they are, and do not make the
        // call fail.
        if (pitch) {
            const float semitones = static_cast<float>(std::clamp(*pitch, -24.0, 24.0));
            for (const auto id : ids)
                if (const Clip* seen = p.clip(id); seen != nullptr && !seen->is_midi())
                    p.clip_mut(id)->pitch = semitones;
        }
    });
    return json{ { "clips", clip_summaries(document.project(), ids) } };
}

ToolResult<json> set_crossfade_tool(Document& document, std::uint64_t left, std::uint64_t right,
                                    std::uint64_t length) {
    const Project& project = document.project();
    if (project.clip(left) == nullptr)
        return fail(no_clip(left));
    if (project.clip(right) == nullptr)
        return fail(no_clip(right));
    // The model refuses a pair that is not a junction of neighbours; the
    // refused edit changes nothing, so no step is recorded.
    Status<> made = k_ok;
    document.history.edit("Crossfade", std::nullopt, [&](Project& p) { made = p.crossfade(left, right, length); });
    // `made` was filled from inside the edit through the captured reference, so the model's own
    // reason for refusing can be passed on.
    if (!made)
        return fail(made.error().message);
    return json{ { "clips", clip_summaries(document.project(), { left, right }) } };
}

} // namespace orvella::ui
