/*
 * Turns a project and the list of built-in effects into JSON, reading the document without
 * changing it. inspect_project_json walks the tracks once, gathering their objects and the song's
 * end together, and leaves each track to track_json, which calls clip_json and inserts_json; the
 * master's chain goes through the same inserts_json. The `full` flag travels down this path and
 * decides whether clips and parameter values are spelled out. Positions are kept in frames and
 * leave as seconds through seconds_of, while float_json turns gains and parameter values that are
 * not finite into null.
 */
#include "orvella/ui/control/project_inspection.hpp"

#include "orvella/core/enum_names.hpp"
#include "orvella/core/text.hpp"
#include "orvella/dsp/processor_registry.hpp"

#include <algorithm>
#include <cctype>

namespace orvella::ui {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF, which bytes above 127 become where char is signed.
std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Only the front of the chain counts: an instrument in second place leaves the track "audio". The
// built-in registry is asked first, and the lookup decides for every effect it does not mark as an
// instrument. An empty lookup is allowed and means no.
bool first_insert_is_instrument(const Track& track, const PluginInstrumentLookup& plugin_is_instrument) {
    if (track.inserts.empty())
        return false;
    const std::string& effect = track.inserts.front().effect;
    if (const auto* descriptor = dsp::find_descriptor(effect); descriptor && descriptor->instrument)
        return true;
    return plugin_is_instrument && plugin_is_instrument(effect);
}

// "instrument" is derived here and not stored in the model, which knows such a track as Audio. A
// bus or VCA keeps its kind whatever its first insert is.
std::string_view track_kind_text(const Track& track, const PluginInstrumentLookup& plugin_is_instrument) {
    switch (track.kind) {
    case TrackKind::Vca: return "vca";
    case TrackKind::Bus: return "bus";
    case TrackKind::Audio: break;
    }
    return first_insert_is_instrument(track, plugin_is_instrument) ? "instrument" : "audio";
}

json clip_json(const Clip& clip, std::uint32_t rate) {
    json object{
        { "id", clip.id },
        { "name", clip.name },
        { "start", seconds_of(clip.start, rate) },
        { "length", seconds_of(clip.length, rate) },
        { "gain_db", float_json(clip.gain_db) },
        { "fade_in", seconds_of(clip.fade_in, rate) },
        { "fade_out", seconds_of(clip.fade_out, rate) },
        { "muted", clip.muted },
        { "midi", clip.notes.has_value() },
    };
    // The key is left out for a clip without inserts. Parameters are always included, since clips
    // are only listed in a full inspection.
    if (!clip.inserts.empty())
        object["inserts"] = inserts_json(clip.inserts, true);
    return object;
}

json track_json(const Track& track, std::uint32_t rate, bool full, const PluginInstrumentLookup& plugin_is_instrument) {
    json sends = json::array();
    for (const auto& send : track.sends)
        sends.push_back(json{ { "to", send.target }, { "gain_db", float_json(send.gain_db) } });
    json object{
        { "id", track.id },
        { "name", track.name },
        { "kind", track_kind_text(track, plugin_is_instrument) },
        { "gain_db", float_json(track.gain_db) },
        { "pan", float_json(track.pan) },
        { "mute", track.mute },
        { "solo", track.solo },
        { "parent", track.parent ? json(*track.parent) : json(nullptr) },
        { "clips", track.clips.size() },
        { "inserts", inserts_json(track.inserts, full) },
        { "sends", std::move(sends) },
    };
    if (track.prepared)
        object["express_mix"] = track.prepared->instrument;
    if (full) {
        // The same key changes its type: the short form holds the number of clips, 3 for example,
        // and the full form overwrites it with an array of three objects. A reader must know which
        // form it asked for.
        json clips = json::array();
        for (const auto& clip : track.clips)
            clips.push_back(clip_json(clip, rate));
        object["clips"] = std::move(clips);
    }
    return object;
}

} // namespace

json inserts_json(const std::vector<Insert>& chain, bool full) {
    json list = json::array();
    for (const auto& insert : chain) {
        json object{ { "id", insert.id }, { "effect", insert.effect }, { "bypass", insert.bypass } };
        if (full) {
            // Starting from an object makes an insert without parameters read {} and not null.
            json params = json::object();
            for (const auto& [key, value] : insert.params)
                params[key] = float_json(value);
            object["params"] = std::move(params);
        }
        list.push_back(std::move(object));
    }
    return list;
}

json inspect_project_json(const Document& document, bool full, const PluginInstrumentLookup& plugin_is_instrument) {
    const Project& project = document.project();
    const std::uint32_t rate = project.sample_rate;

    std::uint64_t end = 0;
    json tracks = json::array();
    for (const auto& track : project.tracks) {
        // Muted clips count towards the length too. A clip that starts at frame 96000 and lasts
        // 48000 ends at 144000, which is 3.0 s at 48000 Hz; without clips the length stays 0.
        for (const auto& clip : track->clips)
            end = std::max(end, clip.start + clip.length);
        tracks.push_back(track_json(*track, rate, full, plugin_is_instrument));
    }

    json markers = json::array();
    for (const auto& marker : project.markers)
        markers.push_back(json{ { "id", marker.id }, { "name", marker.name }, { "at", seconds_of(marker.position, rate) } });

    json groups = json::array();
    for (std::size_t i = 0; i < project.groups.size(); ++i)
        groups.push_back(json{ { "index", i }, { "name", project.groups[i].name } });

    // Only the first tempo and the first signature are reported, so later changes in the song do
    // not show. Without any tempo 120 is given, without a signature null.
    const auto& tempos = project.tempo.tempos();
    const auto& signatures = project.tempo.signatures();
    const History& history = document.history;

    // A range that is switched off stays in the project but reads as null here, the same as no
    // range at all.
    json loop = nullptr;
    if (project.loop_range && !project.loop_off)
        loop = json::array({ seconds_of(project.loop_range->first, rate), seconds_of(project.loop_range->second, rate) });

    // A file name need not be valid UTF-8, and the JSON library throws when it writes a string
    // that is not, hence utf8_lossy for the path. "can_undo" is not a flag: it holds the label of
    // the newest undo step, or null when there is none.
    return json{
        { "name", project.name },
        { "file", document.path ? json(utf8_lossy(document.path->native())) : json(nullptr) },
        { "sample_rate", rate },
        { "tempo", tempos.empty() ? 120.0 : tempos.front().bpm },
        { "signature", signatures.empty() ? json(nullptr)
                                          : json(std::to_string(signatures.front().numerator) + "/" +
                                                 std::to_string(signatures.front().denominator)) },
        { "length", seconds_of(end, rate) },
        { "tracks", std::move(tracks) },
        { "master", json{ { "gain_db", float_json(project.master.gain_db) },
                          { "inserts", inserts_json(project.master.inserts, full) } } },
        { "markers", std::move(markers) },
        { "groups", std::move(groups) },
        { "console", json{ { "model", lower_ascii(enum_name(project.console.model)) },
                           { "amount", float_json(project.console.amount) },
                           { "off", project.console_off } } },
        { "loop", std::move(loop) },
        { "can_undo", history.undo_stack.empty() ? json(nullptr) : json(history.undo_stack.back().label) },
    };
}

json list_effects_json() {
    json list = json::array();
    for (const auto& descriptor : dsp::builtin_descriptors()) {
        json params = json::array();
        for (const auto& spec : descriptor.params) {
            json param{
                { "id", spec.id },
                { "name", spec.name },
                { "min", float_json(spec.min) },
                { "max", float_json(spec.max) },
                { "default", float_json(spec.default_value) },
                { "unit", spec.unit },
            };
            // Present only for parameters that have named choices, so a reader can tell these from
            // plain ranges by the key alone.
            if (!spec.choices.empty())
                param["choices"] = spec.choices;
            params.push_back(std::move(param));
        }
        list.push_back(json{
            { "id", descriptor.id },
            { "name", descriptor.name },
            { "category", descriptor.category },
            { "instrument", descriptor.instrument },
            { "description", descriptor.description },
            { "params", std::move(params) },
        });
    }
    return list;
}

} // namespace orvella::ui
