/*
 * Turns note lists given in beats into MIDI clip notes stored in samples, and turns stored notes
 * back into beats. Input is checked in full before an edit opens, so a bad note leaves the project
 * as it was. Both writing paths then go through place_notes, which uses the project's tempo map,
 * and change the project inside one history edit. Stored note starts count from the clip's
 * material, not from the timeline, so reading and writing both convert through material_start.
 */
#include "control/midi_tools.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/dsp/drums.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::ui {

namespace {

constexpr const char* k_notes_needed = "`notes` is needed: [{beat, length, key, velocity}]";

// A row that ends early gives null, just as an absent key does in an object, so callers treat both
// forms alike.
const json* row_member(const json& member, std::size_t index, std::string_view key) {
    if (member.is_array())
        return index < member.size() ? &member[index] : nullptr;
    return member_arg(member, key);
}

// Rounds to thousandths, so a third of a beat reads 0.333. JSON has no NaN or infinity, hence the
// null.
json beats_json(double beats) {
    if (!std::isfinite(beats))
        return nullptr;
    return round_half_away(beats * 1000.0) / 1000.0;
}

void sort_notes(NoteList& notes) {
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        return a.start != b.start ? a.start < b.start : a.key < b.key;
    });
}

// The timeline place where a note start of 0 falls. A clip at 48000 with offset 12000 gives 36000,
// so its note stored at 12000 sounds right at the clip's start.
std::uint64_t material_start(const Clip& clip) {
    return saturating_sub(clip.start, clip.offset);
}

// Holds a copy of the clip, so the old offset and length stay readable while an edit changes the
// project.
struct FoundClip {
    Clip clip;
    std::uint64_t track;
};

ToolResult<FoundClip> find_midi_clip(const Project& project, std::uint64_t id) {
    const Clip* clip = project.clip(id);
    const auto track = project.track_of_clip(id);
    if (clip == nullptr || !track)
        return fail(std::string("no such clip (see inspect_project with detail full)"));
    if (!clip->is_midi())
        return fail(std::string("this clip is audio, not MIDI"));
    return FoundClip{ *clip, *track };
}

// A clip without notes gives an empty list. Sorting matters to callers: they take the channel from
// front(), the earliest and, among equals, lowest note.
NoteList sorted_notes(const Clip& clip) {
    NoteList notes = clip.notes ? NoteList(**clip.notes) : NoteList{};
    sort_notes(notes);
    return notes;
}

} // namespace

// Beat and key must be valid or the note fails; a missing or non-numeric length or velocity falls
// back to its default.
ToolResult<NoteInput> read_note_input(const json& member) {
    if (!member.is_object() && !member.is_array())
        return fail(std::string("each note needs a `beat` of 0 or more"));
    NoteInput note;
    const json* beat = row_member(member, 0, "beat");
    // The finite test is needed beside the sign test, as NaN < 0.0 is false and would pass.
    if (beat == nullptr || !beat->is_number() || !std::isfinite(beat->get<double>()) || beat->get<double>() < 0.0)
        return fail(std::string("each note needs a `beat` of 0 or more"));
    // Turns -0.0, which passes the check above, into plain 0.0.
    note.beat = beat->get<double>() == 0.0 ? 0.0 : beat->get<double>();
    if (const json* length = row_member(member, 1, "length"); length != nullptr && length->is_number())
        note.length = std::max(length->get<double>(), 1.0 / 64.0);
    const json* key = row_member(member, 2, "key");
    // Written as a negated range so that NaN fails too. Fractions pass and are cut below: 60.9
    // becomes key 60.
    if (key == nullptr || !key->is_number() || !(key->get<double>() >= 0.0 && key->get<double>() <= 127.0))
        return fail(std::string("each note needs a `key` from 0 to 127"));
    note.key = static_cast<std::uint8_t>(key->get<double>());
    const json* velocity = row_member(member, 3, "velocity");
    const double v = velocity != nullptr && velocity->is_number() ? velocity->get<double>() : 100.0;
    // NaN is handled first because clamp would let it through, and casting it to an integer is
    // undefined.
    note.velocity = static_cast<std::uint8_t>(std::isnan(v) ? 1.0 : std::clamp(v, 1.0, 127.0));
    // Only the object form names these two. A probability of 0 is raised to 1 and a channel of 20
    // lowered to 15; with no channel given, place_notes fills in its default.
    if (member.is_object()) {
        if (auto p = id_number(member_arg(member, "probability")))
            note.probability = static_cast<std::uint8_t>(std::clamp<std::uint64_t>(*p, 1, 100));
        if (auto c = id_number(member_arg(member, "channel")))
            note.channel = static_cast<std::uint8_t>(std::min<std::uint64_t>(*c, 15));
    }
    return note;
}

// An empty array is valid and gives an empty list; only null or a non-array fails here.
ToolResult<std::vector<NoteInput>> midi_notes_arg(const json* value) {
    if (value == nullptr || !value->is_array())
        return fail(std::string(k_notes_needed));
    std::vector<NoteInput> notes;
    notes.reserve(value->size());
    for (const auto& member : *value) {
        auto note = read_note_input(member);
        if (!note)
            return fail(note.error());
        notes.push_back(*note);
    }
    return notes;
}

// At a steady 120 quarter notes a minute and 48000 Hz, a beat is 24000 samples. With the anchor at
// 48000 (beat 2) and the material at 36000, beat 1.5 lands on 84000 and is stored as 48000.
NoteList place_notes(const Project& project, std::uint64_t anchor, std::uint64_t material_start,
                     const std::vector<NoteInput>& inputs, std::uint8_t default_channel) {
    const auto rate = project.sample_rate;
    const double anchor_beat = project.tempo.sample_to_beat(anchor, rate);
    NoteList notes;
    notes.reserve(inputs.size());
    for (const auto& input : inputs) {
        const std::uint64_t s = project.tempo.beat_to_sample(rate, anchor_beat + input.beat);
        // The end is converted on its own rather than scaled from the length, so a note that
        // crosses a tempo change still lasts its beats.
        const std::uint64_t e = project.tempo.beat_to_sample(rate, anchor_beat + input.beat + input.length);
        Note note;
        note.start = saturating_sub(s, material_start);
        // At least one sample long, even when both ends round to the same place.
        note.length = std::max<std::uint64_t>(saturating_sub(e, s), 1);
        note.key = input.key;
        note.velocity = input.velocity;
        note.probability = input.probability;
        note.channel = input.channel.value_or(default_channel);
        notes.push_back(note);
    }
    return notes;
}

// Also empty when the track doesn't exist. add_midi_clip_tool uses the mere presence of a map to
// choose the channel.
std::optional<json> track_drum_map(const Project& project, std::uint64_t track_id) {
    if (project.track(track_id) == nullptr)
        return std::nullopt;
    const auto chain = flatten_inserts(project.inserts(ChainOwner::track(track_id)));
    if (std::none_of(chain.begin(), chain.end(), [](const Insert* insert) { return insert->effect == "drums"; }))
        return std::nullopt;
    json map = json::array();
    for (const auto& pad : dsp::drum_pads)
        map.push_back(json{ { "drum", std::string(pad.name) }, { "key", pad.key } });
    return map;
}

ToolResult<json> read_midi_clip_tool(Document& document, std::uint64_t clip_id) {
    const Project& project = document.project();
    auto found = find_midi_clip(project, clip_id);
    if (!found)
        return fail(found.error());
    const Clip& clip = found->clip;
    const auto rate = project.sample_rate;
    const auto beat_at = [&](std::uint64_t sample) { return project.tempo.sample_to_beat(sample, rate); };
    const double start_beat = beat_at(clip.start);
    const std::uint64_t origin = material_start(clip);
    const std::uint64_t end = saturating_add(clip.start, clip.length);
    const NoteList notes = sorted_notes(clip);
    json rows = json::array();
    for (const auto& note : notes) {
        const std::uint64_t at = saturating_add(origin, note.start);
        // Only the start decides: a note that begins before the clip's window is left out even if
        // it rings into it, while one that begins inside keeps its full length past the end.
        if (at < clip.start || at >= end)
            continue;
        const double beat = beat_at(at);
        json row = json::array({ beats_json(beat - start_beat),
                                 beats_json(beat_at(saturating_add(at, note.length)) - beat), note.key,
                                 note.velocity });
        if (note.probability <= 99)
            row.push_back(json{ { "probability", note.probability } });
        rows.push_back(std::move(row));
    }
    const Track* track = project.track(found->track);
    json answer{
        { "channel", notes.empty() ? 0 : notes.front().channel },
        { "clip", clip_id },
        { "length_beats", beats_json(beat_at(end) - start_beat) },
        { "notes", std::move(rows) },
        { "notes_format", "[beat from the clip's start, length in beats, key (60 = C4), velocity 1-127]" },
        { "starts_at_beat", beats_json(start_beat) },
        { "track", track ? json(track->name) : json(nullptr) },
    };
    if (auto map = track_drum_map(project, found->track))
        answer["drum_map"] = std::move(*map);
    return answer;
}

ToolResult<json> write_midi_clip_tool(Document& document, std::uint64_t clip_id, const json* notes, bool add) {
    auto inputs = midi_notes_arg(notes);
    if (!inputs)
        return fail(inputs.error());
    const Project& project = document.project();
    auto found = find_midi_clip(project, clip_id);
    if (!found)
        return fail(found.error());
    const Clip& clip = found->clip;
    const NoteList stored = sorted_notes(clip);
    // Read before anything is erased, so replacing the notes keeps the clip's channel.
    const std::uint8_t channel = stored.empty() ? 0 : stored.front().channel;
    const NoteList placed = place_notes(project, clip.start, material_start(clip), *inputs, channel);
    // The window in material samples, to match stored starts: offset 12000 and length 96000 cover
    // 12000 up to, but not including, 108000.
    const std::uint64_t window_end = saturating_add(clip.offset, clip.length);
    document.history.edit(add ? "Add notes" : "Replace notes", std::nullopt, [&](Project& p) {
        Clip* target = p.clip_mut(clip_id);
        if (target == nullptr || !target->notes)
            return;
        NoteList next = **target->notes;
        // Replacing erases only what starts inside the window; notes trimmed out of view stay. An
        // empty input list therefore clears just the visible part.
        if (!add)
            std::erase_if(next, [&](const Note& n) { return n.start >= clip.offset && n.start < window_end; });
        next.insert(next.end(), placed.begin(), placed.end());
        sort_notes(next);
        if (next != **target->notes)
            notes_make_mut(*target->notes) = std::move(next);
        p.fit_midi_clip_to_notes(clip_id);
    });
    return json{ { "clip", clip_id }, { "notes_written", inputs->size() } };
}

ToolResult<json> add_midi_clip_tool(Document& document, std::uint64_t track_id, std::uint64_t at,
                                    const json* notes, double bars) {
    const Project& project = document.project();
    const Track* track = project.track(track_id);
    if (track == nullptr)
        return fail(std::string("no such track"));
    if (track->kind != TrackKind::Audio)
        return fail(std::string("MIDI clips go on audio or instrument tracks"));
    // Without `notes` the list stays empty and an empty clip is made.
    std::vector<NoteInput> inputs;
    if (notes != nullptr) {
        auto read = midi_notes_arg(notes);
        if (!read)
            return fail(read.error());
        inputs = std::move(*read);
    }
    const auto rate = project.sample_rate;
    const double at_beat = project.tempo.sample_to_beat(at, rate);
    const TimeSignature signature = project.tempo.signature_at(at_beat);
    // Beats are quarter notes, so 6/8 gives 6 * 4 / 8 = 3 a bar. The floor of 1 avoids dividing by
    // zero.
    const double beats_per_bar =
        static_cast<double>(signature.numerator) * 4.0 / static_cast<double>(std::max<std::uint32_t>(signature.denominator, 1));
    // At least a quarter of a bar; NaN gets its own test because std::max would return it. Two
    // bars of 6/8 span 6 beats.
    const double span = (std::isnan(bars) ? 0.25 : std::max(bars, 0.25)) * beats_per_bar;
    const std::uint64_t length = saturating_sub(project.tempo.beat_to_sample(rate, at_beat + span), at);
    // Channels count from 0, so 9 is the tenth, the General MIDI drum channel.
    const std::uint8_t channel = track_drum_map(project, track_id) ? 9 : 0;
    // Anchor and material start are the same place, so note starts count from the new clip's
    // start.
    NoteList placed = place_notes(project, at, at, inputs, channel);
    const auto id = document.history.edit("Add MIDI clip", std::nullopt, [&](Project& p) {
        auto made = p.add_midi_clip(track_id, at, length, std::move(placed));
        if (made)
            p.fit_midi_clip_to_notes(*made);
        return made;
    });
    if (!id)
        return fail(std::string("the clip could not be added"));
    return json{ { "clip", *id }, { "notes_written", inputs.size() } };
}

} // namespace orvella::ui
