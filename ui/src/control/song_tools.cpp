// The song tools' entry, the transport, the sections between markers, the
// markers and the tempo map.
#include "orvella/ui/control/song_tools.hpp"

#include "control/listening.hpp"
#include "orvella/core/numeric.hpp"
#include "orvella/core/text.hpp"
#include "orvella/ui/edits/tool_edits.hpp"
#include "orvella/ui/menus/menu_bar.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::ui {

namespace {

using SongTool = ToolResult<json> (*)(ToolContext&, const json&);

/** Seconds to the millisecond; null for a rate of 0. */
json seconds_json(std::uint64_t position, std::uint32_t sample_rate) {
    // Dividing doubles by a rate of 0 gives infinity or NaN and does not trap, and the check below
    // turns both into null. 1000 frames at 44100 Hz are 22.676 ms, rounded to 23, so 0.023.
    const double value =
        round_half_away(static_cast<double>(position) / static_cast<double>(sample_rate) * 1000.0) /
        1000.0;
    return std::isfinite(value) ? json(value) : json(nullptr);
}

/** Bars from 1 at four quarter notes a bar, whatever the signature, to two
    decimals: what an assistant counts with, not the bar lines drawn. */
json bar_json(const TempoMap& tempo, std::uint64_t position, std::uint32_t sample_rate) {
    // Beat 0 is bar 1.0, beat 4 is bar 2.0 and beat 6 is bar 2.5. In a song in 3/4 these numbers
    // therefore drift away from the drawn bars.
    const double beat = tempo.sample_to_beat(position, sample_rate);
    const double value = round_half_away((beat * 0.25 + 1.0) * 100.0) / 100.0;
    return std::isfinite(value) ? json(value) : json(nullptr);
}

/** The transport as the action leaves it: `play_sent` when the action was
    play or stop, whose command the audio thread cannot have taken yet, so
    the engine's remembered flag stands for it (the shared flag still gave
    the state before the action); `placed` where a locate or a loop put the
    playhead, which the audio side's position shows only once it has taken
    the seek. Heard only in the window while its stream runs. */
json transport_state(const ToolContext& context, bool play_sent,
                     std::optional<std::uint64_t> placed) {
    const Document& document = context.document;
    const std::uint32_t rate = document.project().sample_rate;
    bool playing = document.transport.playing;
    std::uint64_t position = document.transport.position;
    // Without an engine the document's own transport values stand. With one, the position is asked
    // for at the project's rate, because seconds_json divides by that rate below.
    if (document.engine) {
        const TransportView remembered = document.engine->transport();
        playing = play_sent ? remembered.playing : document.engine->playing_now();
        position = playhead_at_project_rate(remembered, rate);
    }
    json state = json::object();
    state["heard"] = context.in_window && context.stream_running;
    state["playing"] = playing;
    state["position"] = seconds_json(placed.value_or(position), rate);
    return state;
}

// With no engine nothing is sent, and transport_state then answers from the document's transport.
void send_play_state(Document& document, bool play) {
    if (!document.engine)
        return;
    // The flag first: the answer reads it while no stream takes the command.
    document.engine->set_playing(play);
    document.engine->send_transport(play ? TransportCommand::Play : TransportCommand::Stop);
}

void seek(Document& document, std::uint64_t position) {
    if (document.engine)
        document.engine->seek(position);
}

// Each action checks its own arguments before it does anything, and all that succeed meet at
// transport_state. Play, stop and locate act on the engine only, while loop and loop_off go
// through the history. A missing action equals none of the words and ends at the refusal that
// lists them.
ToolResult<json> transport_tool(ToolContext& context, const json& args) {
    Document& document = context.document;
    const std::uint32_t rate = document.project().sample_rate;
    const auto action = string_arg(args, "action");
    const bool play_sent = action == "play" || action == "stop";
    std::optional<std::uint64_t> placed;
    if (action == "play") {
        // A window without a stream plays nothing: the transport would
        // stand still at "playing" and nobody hear it.
        if (context.in_window && !context.stream_running)
            return fail(std::string(k_no_audio_device_text));
        send_play_state(document, true);
    } else if (action == "stop") {
        send_play_state(document, false);
    } else if (action == "locate") {
        const auto at = position_arg(args, rate, "at");
        if (!at)
            return fail(std::string("`at` is needed"));
        seek(document, *at);
        placed = *at;
    } else if (action == "loop") {
        const auto start = position_arg(args, rate, "start");
        if (!start)
            return fail(std::string("`start` is needed"));
        const auto end = position_arg(args, rate, "end");
        if (!end)
            return fail(std::string("`end` is needed"));
        // The comparison is made in samples, after rounding. At 48000 Hz, 1.0 s and 1.000005 s
        // both become sample 48000, so the loop would be empty and is refused.
        if (*end <= *start)
            return fail(std::string("`end` must come after `start`"));
        // The playhead moves to the loop's start, and `placed` reports that position before the
        // audio side has taken the seek.
        edit_set_loop(document.history, *start, *end);
        seek(document, *start);
        placed = *start;
    } else if (action == "loop_off") {
        edit_loop_off(document.history);
    } else {
        return fail(std::string("`action`: play, stop, locate, loop or loop_off"));
    }
    return transport_state(context, play_sent, placed);
}

// A project without markers is no error: the answer carries a note and an empty "sections" array,
// which is made as an array so that it does not read as null.
ToolResult<json> sections_tool(ToolContext& context, const json&) {
    const Project& project = context.document.project();
    const auto sections = sections_from_markers(project);
    json out = json::object();
    if (sections.empty())
        out["note"] = "no markers: add_marker names where sections start";
    json rows = json::array();
    for (const auto& section : sections) {
        json row = json::object();
        // The pair holds where the section starts and where it stops. A section from beat 16 to
        // beat 32 gives [5.0, 9.0], and the next one starts at 9.0 again.
        row["bars"] = json::array({ bar_json(project.tempo, section.start, project.sample_rate),
                                    bar_json(project.tempo, section.end, project.sample_rate) });
        row["end"] = seconds_json(section.end, project.sample_rate);
        row["marker"] = section.marker;
        row["name"] = section.name;
        row["start"] = seconds_json(section.start, project.sample_rate);
        rows.push_back(std::move(row));
    }
    out["sections"] = std::move(rows);
    return out;
}

// A string is always taken as a name, so "3" finds a marker called 3 and not the one with id 3. Of
// several markers with the same name the first in the list wins. The result is an index and not a
// pointer, because the edit works on the Project it is handed.
std::optional<std::size_t> find_marker(const std::vector<Marker>& markers, const json& wanted) {
    const auto it = [&] {
        if (wanted.is_string()) {
            const auto& name = wanted.get_ref<const std::string&>();
            return std::find_if(markers.begin(), markers.end(),
                                [&](const Marker& m) { return equal_ignoring_ascii_case(m.name, name); });
        }
        const auto id = id_number(&wanted);
        if (!id)
            return markers.end();
        return std::find_if(markers.begin(), markers.end(),
                            [&](const Marker& m) { return m.id == *id; });
    }();
    if (it == markers.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - markers.begin());
}

ToolResult<json> set_marker_tool(ToolContext& context, const json& args) {
    Document& document = context.document;
    const json* wanted = member_arg(args, "marker");
    if (!wanted)
        return fail(std::string("`marker` is needed"));
    const auto index = find_marker(document.project().markers, *wanted);
    // By default dump throws on text that is not valid UTF-8; with `replace` the bad bytes become
    // replacement characters and the message can still be made.
    if (!index)
        return fail("no marker " + wanted->dump(-1, ' ', false, json::error_handler_t::replace));
    const auto name = string_arg(args, "name");
    const auto at = position_arg(args, document.project().sample_rate, "at");
    const json* remove = member_arg(args, "delete");
    // Only a true boolean deletes. The number 1 or the text "true" counts as no deletion, and the
    // call goes on as a change of name or position.
    const bool removing = remove != nullptr && remove->is_boolean() && remove->get<bool>();
    const std::uint64_t id = document.project().markers[*index].id;
    // The index was found before the edit, so it is only good while the order of the markers is
    // unchanged. Deleting goes by id, leaves the others in order and returns early, ignoring
    // `name` and `at`.
    document.history.edit("Marker", std::nullopt, [&](Project& p) {
        if (removing) {
            p.remove_marker(id);
            return;
        }
        Marker& marker = p.markers[*index];
        if (name)
            marker.name = *name;
        if (at)
            marker.position = *at;
        // Sorting comes last, since afterwards `marker` may refer to a different marker. The list
        // is kept by position and then by id: of two markers at sample 48000 with ids 7 and 3, the
        // one with id 3 comes first.
        std::stable_sort(p.markers.begin(), p.markers.end(), [](const Marker& a, const Marker& b) {
            return a.position != b.position ? a.position < b.position : a.id < b.id;
        });
    });
    return json("ok");
}

/** An unsigned integer member's value, else none. */
std::optional<std::uint64_t> unsigned_member(const json& element, std::string_view key) {
    return id_number(member_arg(element, key));
}

// Members that are missing or not unsigned integers keep the defaults, bar 0 and 4/4. The
// numerator is clamped while still 64 bits wide: 0 becomes 1 and 40 becomes 32. The denominator is
// not clamped, and set_tempo_map_tool checks it afterwards with known_denominator.
TimeSignature signature_of(const json& element) {
    TimeSignature signature{ 0, 4, 4 };
    if (const auto bar = unsigned_member(element, "bar"))
        signature.bar = static_cast<std::uint32_t>(*bar);
    if (const auto numerator = unsigned_member(element, "numerator"))
        signature.numerator =
            static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*numerator, 1, 32));
    if (const auto denominator = unsigned_member(element, "denominator"))
        signature.denominator = static_cast<std::uint32_t>(*denominator);
    return signature;
}

// Zero fails here as well, so no signature reaches the tempo map with a denominator of 0.
bool known_denominator(std::uint32_t d) {
    return d == 1 || d == 2 || d == 4 || d == 8 || d == 16;
}

// The new map is built completely before edit_tempo_map is called, so a single bad element refuses
// the whole call and leaves the old map as it was.
ToolResult<json> set_tempo_map_tool(ToolContext& context, const json& args) {
    Document& document = context.document;
    const json* tempos = member_arg(args, "tempos");
    if (!tempos || !tempos->is_array())
        return fail(std::string("`tempos` is needed"));
    std::vector<TempoPoint> points;
    points.reserve(tempos->size());
    for (const json& element : *tempos) {
        const json* beat = member_arg(element, "beat");
        // The comparison is written as a negated >= so that NaN is refused too: every comparison
        // with NaN is false, and a test for `< 0.0` would let it through. The tempo below is
        // checked the same way, with 10 and 999 themselves allowed.
        if (!beat || !beat->is_number() || !(beat->get<double>() >= 0.0))
            return fail(std::string("each tempo needs a `beat`"));
        const json* bpm = member_arg(element, "bpm");
        if (!bpm || !bpm->is_number() ||
            !(bpm->get<double>() >= 10.0 && bpm->get<double>() <= 999.0))
            return fail(std::string("each tempo needs a `bpm` from 10 to 999"));
        points.push_back({ beat->get<double>(), bpm->get<double>() });
    }
    std::vector<TimeSignature> signatures;
    if (const json* given = member_arg(args, "signatures"); given && given->is_array()) {
        for (const json& element : *given) {
            const TimeSignature signature = signature_of(element);
            if (!known_denominator(signature.denominator))
                return fail(std::string("a `denominator` is 1, 2, 4, 8 or 16"));
            signatures.push_back(signature);
        }
    }
    // No signatures, an empty list or something that is not a list all keep the project's present
    // signatures, so a call that gives only tempos does not reset them to 4/4.
    if (signatures.empty())
        signatures = document.project().tempo.signatures();
    // An empty array passes the loop above without complaint and has to be refused here.
    if (points.empty())
        return fail(std::string("`tempos` is empty"));
    edit_tempo_map(document.history, TempoMap(std::move(points), std::move(signatures)));
    return json("ok");
}

// transform_midi_tool takes the document and not the context; this gives it the signature the
// table needs.
ToolResult<json> transform_midi_call(ToolContext& context, const json& args) {
    return transform_midi_tool(context.document, args);
}

struct SongToolEntry {
    std::string_view name;
    SongTool run;
};

// The last three are listening functions that reach the table through settled<>, which gives them
// the plain SongTool form. The others are called directly.
constexpr SongToolEntry k_song_tools[] = {
    { "transport", transport_tool },
    { "sections", sections_tool },
    { "set_marker", set_marker_tool },
    { "set_tempo_map", set_tempo_map_tool },
    { "transform_midi", transform_midi_call },
    { "analyze_sections", settled<analyze_sections_run> },
    { "detect_key", settled<detect_key_run> },
    { "compare_to_reference", settled<compare_to_reference_run> },
};

} // namespace

std::vector<Section> sections_from_markers(const Project& project) {
    std::vector<const Marker*> markers;
    markers.reserve(project.markers.size());
    for (const Marker& marker : project.markers)
        markers.push_back(&marker);
    // Pointers are sorted, so the project's own list keeps its order and no marker is copied for
    // it. They are only good while project.markers is unchanged. Markers at the same position stay
    // in list order.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const Marker* a, const Marker* b) { return a->position < b->position; });
    const std::uint64_t song_end = project.end();
    std::vector<Section> sections;
    sections.reserve(markers.size());
    for (std::size_t i = 0; i < markers.size(); ++i) {
        // A section runs to the next marker, the last one to the song's end. Markers at 0 and
        // 96000 in a song of 240000 samples give 0 to 96000 and 96000 to 240000. A last marker at
        // 300000, beyond the end, gets 300000 for both through the std::max, so no section ends
        // before it starts. What lies before the first marker belongs to no section.
        const std::uint64_t next = i + 1 < markers.size() ? markers[i + 1]->position : song_end;
        sections.push_back({ markers[i]->id, markers[i]->name, markers[i]->position,
                             std::max(markers[i]->position, next) });
    }
    return sections;
}

// Unlike run_silence_tool, an unknown name is answered with a failure and not with none, so the
// result cannot be used to try the next family of tools.
ToolResult<json> run_song_tool(ToolContext& context, std::string_view name, const json& args) {
    for (const auto& tool : k_song_tools)
        if (tool.name == name)
            return tool.run(context, args);
    return fail(std::string());
}

} // namespace orvella::ui
