/*
 * Builds the list of tools offered to a client that drives the application: one JSON object per
 * tool, with its name, a text and a JSON Schema of its arguments. Small helpers return schema
 * fragments by value, the catalogue functions combine them into property maps, and tool_descriptor
 * wraps a map together with the required names. project_tool_catalogue gives the whole list,
 * moving in the tools of the mix and song catalogues after its own. tool_reach works apart from
 * the descriptors and knows tools by name only, so a name has to be spelled alike in both places.
 */
#include "orvella/ui/control/tool_catalogue.hpp"

namespace orvella::ui {

namespace {

// The argument schema forms every list shares.
json of_type(std::string_view word) {
    // The braces make an object, not an array: json reads a list of pairs that start with a string
    // as keys and values. of_type("string") gives {"type": "string"}.
    return json{ { "type", word } };
}
json string_schema() {
    return of_type("string");
}
json number_schema() {
    return of_type("number");
}
// JSON Schema's "integer" refuses 2.5 where "number" takes it: clip ids and time signature figures
// use this one, decibels and bpm the other.
json integer_schema() {
    return of_type("integer");
}
json boolean_schema() {
    return of_type("boolean");
}
// The keys inside are left open, so an object with any keys passes a schema check; what they may
// be is told in a tool's text.
json object_schema() {
    return of_type("object");
}
// Without "items", elements of any shape pass. write_midi_clip and write_automation depend on
// this, because a note or a point may be an object or a plain array; items_of is for lists of one
// kind.
json array_schema() {
    return of_type("array");
}
// Narrows a schema to a fixed set of words, kept in the order given. one_of(string_schema(), {
// "add", "clear" }) gives {"type": "string", "enum": ["add", "clear"]}.
json one_of(json schema, std::initializer_list<std::string_view> values) {
    json listed = json::array();
    for (const auto value : values)
        listed.push_back(value);
    schema["enum"] = std::move(listed);
    return schema;
}
// items_of(integer_schema()) passes [4, 9] and refuses [4, "9"]. An empty list passes too, as no
// minimum is set.
json items_of(json items) {
    json schema = array_schema();
    schema["items"] = std::move(items);
    return schema;
}
// The limit itself is allowed: with 3, a list of three passes and one of four does not. "maxItems"
// acts on arrays only, so the schema handed in should come from array_schema or items_of.
json at_most(json schema, int items) {
    schema["maxItems"] = items;
    return schema;
}
// Keeps the type, so the value is still checked, and replaces a description that is already there.
json described(json schema, std::string_view text) {
    schema["description"] = text;
    return schema;
}
// Only a description: the value may take several JSON shapes.
json described(std::string_view text) {
    return json{ { "description", text } };
}
// With no "type", a string, a number and an object all pass. add_insert relies on this, as its
// `track` may also be {"clip": id}.
json track_schema() {
    return described("track id or name, or \"master\"");
}
// Checks no more than position_schema does: -1.5 passes either one, but this text tells the client
// that a negative value is meant. `by` of move_clips uses it.
json signed_position_schema() {
    return described("signed seconds, or {\"samples\": n}");
}
// An empty schema accepts every JSON value, null included. set_routing needs that, since null is a
// real answer there and a "string" type would refuse it.
json any_schema() {
    return json::object();
}
json insert_id_schema() {
    return described(integer_schema(), "insert id, from inspect_project");
}
// A dose in percent: any number is taken and held to 0..100, so the schema
// gives the range in words, not as bounds a client would refuse 250 by.
json dose_schema() {
    return described(number_schema(), "0 to 100");
}
// Puts `start` and `end` beside a tool's own arguments. Both stay optional unless the tool also
// lists them as required, as delete_range and consolidate do. Entries of the same name already in
// the map are overwritten. The map must be an object or null, because indexing an array by a key
// throws.
json range_properties(json properties) {
    properties["start"] = position_schema();
    properties["end"] = position_schema();
    return properties;
}

// `path` is not in the required list: it is needed for the first save only, a condition this flat
// schema has no place for, so the text states it.
json save_project_tool() {
    return tool_descriptor("save_project", "Save the project, to `path` (a .kesto file) the first time.",
                           json{ { "path", string_schema() } }, {});
}

} // namespace

// Finds the name by exact, case-sensitive match. A name without a row counts as
// ToolReach::Changes: "detect_key" stops at Reads, while "set_track" runs through the table and
// gets the default. A new tool that only reads therefore needs its own row, or it is reported as
// changing things.
ToolReach tool_reach(std::string_view name) {
    // Beside the descriptors, which the protocol keeps to three keys.
    struct Reach {
        // A view is enough, as the rows point at string literals, which live as long as the
        // program.
        std::string_view name;
        ToolReach reach;
    };
    // Built at compile time and shared by all calls. The order of the rows has no effect as long
    // as a name appears once.
    static constexpr Reach k_reaches[] = {
        { "inspect_project", ToolReach::Reads },   { "list_effects", ToolReach::Reads },
        { "render_spectrum", ToolReach::Reads },   { "render_spectrogram", ToolReach::Reads },
        { "render_waveform", ToolReach::Reads },   { "analyze_audio", ToolReach::Reads },
        { "compare_audio", ToolReach::Reads },     { "read_midi_clip", ToolReach::Reads },
        { "list_presets", ToolReach::Reads },      { "list_chains", ToolReach::Reads },
        { "read_automation", ToolReach::Reads },   { "list_plugins", ToolReach::Reads },
        { "plugin_params", ToolReach::Reads },     { "sections", ToolReach::Reads },
        { "analyze_sections", ToolReach::Reads },  { "detect_key", ToolReach::Reads },
        { "compare_to_reference", ToolReach::Reads }, { "list_actions", ToolReach::Reads },
        { "transport", ToolReach::Beside },        { "export_mix", ToolReach::Exports },
    };
    for (const Reach& known : k_reaches)
        if (known.name == name)
            return known.reach;
    return ToolReach::Changes;
}

// Stands outside the unnamed namespace, so the header can offer it to other sources;
// range_properties above also relies on that declaration, as it calls this before the definition.
json position_schema() {
    return described("seconds, or {\"samples\": n}");
}

// Wraps the parts into the form a client reads. The names in `required` have to match keys of
// `properties`; nothing compares the two here. For add_marker the result has `at` and `name` as
// properties and ["at"] as required.
json tool_descriptor(std::string_view name, std::string_view description, json properties,
                     const std::vector<std::string_view>& required) {
    // An explicit array, so a tool with no required argument gets [] and not null, which JSON
    // Schema does not allow there.
    json names = json::array();
    for (const auto argument : required)
        names.push_back(argument);
    // A json that was never filled is null, but "properties" must be an object. Anything else that
    // is not an object is dropped the same way, leaving a tool without listed arguments.
    if (!properties.is_object())
        properties = json::object();
    // The strings are copied into the json, so the views passed in need not outlive the call. The
    // two local values are moved, as nothing uses them afterwards.
    return json{
        { "name", name },
        { "description", description },
        { "inputSchema", json{ { "type", "object" }, { "properties", std::move(properties) }, { "required", std::move(names) } } },
    };
}

// Tools for presets, chains, automation, routing, console colour and plugins. The list holds 15
// tools with a window and 14 without, the difference being plugin_params at its end.
std::vector<json> mix_tool_catalogue(bool in_window) {
    std::vector<json> tools;
    // Room for the longer form of the list. This is capacity only: a sixteenth tool would still
    // fit, at the cost of a reallocation.
    tools.reserve(15);
    // The argument's text points to list_effects, which another catalogue supplies. Descriptions
    // name other tools in several places, so renaming a tool means searching the texts as well.
    tools.push_back(tool_descriptor(
        "list_presets",
        "Presets of a built-in effect or instrument (factory and the user's): e.g. the synth's sounds, the drum "
        "machine's kits.",
        json{ { "effect", described(string_schema(), "effect id, from list_effects") } }, { "effect" }));
    // An insert is addressed by track and id together, here and in save_preset, set_sidechain,
    // set_insert, remove_insert and plugin_params, so both are required in each of them.
    tools.push_back(tool_descriptor("load_preset", "Load a preset by name into an insert (one undo step).",
                                    json{ { "track", track_schema() }, { "insert", insert_id_schema() }, { "name", string_schema() } },
                                    { "track", "insert", "name" }));
    tools.push_back(tool_descriptor("save_preset", "Save an insert's settings as a user preset of its effect.",
                                    json{ { "track", track_schema() }, { "insert", insert_id_schema() }, { "name", string_schema() } },
                                    { "track", "insert", "name" }));
    tools.push_back(tool_descriptor("list_chains", "Saved effect chains (factory and the user's) with their effects.",
                                    json::object(), {}));
    tools.push_back(tool_descriptor("add_chain", "Add a saved chain's effects at the end of a track's inserts.",
                                    json{ { "track", track_schema() }, { "name", string_schema() } }, { "track", "name" }));
    tools.push_back(tool_descriptor(
        "read_automation",
        "The automation lanes of a track (or the master): what each controls and its points [seconds, value, shape, "
        "bend?].",
        json{ { "track", track_schema() } }, { "track" }));
    // Only the lane is required: `clear` needs no points, and `mode` has a default. `target` is
    // untyped, being either a word such as "pan" or an object such as {"send": track}. By the rule
    // in the text, `replace` with points at 2 and 6 seconds clears the lane from 2 to 6 and leaves
    // the rest.
    tools.push_back(tool_descriptor(
        "write_automation",
        "Write automation points on a lane: `replace` (default) clears the lane between the first and last point "
        "given, `add` keeps it, `clear` empties the lane. Points: [seconds, value, shape?, bend?] or {at, value, "
        "shape, bend}; shape is linear (default), step or smooth; bend (-1 to 1) curves a linear shape to the next "
        "point, rising late above 0 and early below. The lane is shown and switched on.",
        json{ { "track", track_schema() },
              { "target", described("\"gain\" (dB), \"pan\" (-1 to 1), \"mute\" (0/1), {\"send\": track} (dB), or "
                                    "{\"insert\": id, \"param\": name} (the parameter's own unit; plugins: parameter "
                                    "number)") },
              { "points", array_schema() },
              { "mode", one_of(string_schema(), { "replace", "add", "clear" }) } },
        { "track", "target" }));
    // Only the two tracks are required, so a call may carry just the setting it changes, for
    // example `mute` alone.
    tools.push_back(tool_descriptor(
        "set_send", "Change a send between two tracks: level (dB), pre-fader, mute; or remove it.",
        json{ { "from", track_schema() },
              { "to", track_schema() },
              { "gain_db", number_schema() },
              { "pre_fader", boolean_schema() },
              { "mute", boolean_schema() },
              { "remove", boolean_schema() } },
        { "from", "to" }));
    // null means the master for `parent` and none for `vca` and `group`, so these three go without
    // a type. `to_master` has no such case and keeps its own.
    tools.push_back(tool_descriptor(
        "set_routing",
        "Route a track: to a bus, under which it shows (`parent`, null for the master), under a VCA (`vca`, null for "
        "none), into a group (`group` index from inspect, null for none), feeding the master or not (`to_master`).",
        json{ { "track", track_schema() },
              { "parent", any_schema() },
              { "vca", any_schema() },
              { "group", any_schema() },
              { "to_master", boolean_schema() } },
        { "track" }));
    tools.push_back(tool_descriptor(
        "set_sidechain",
        "Feed an insert's sidechain (a compressor ducking under the kick) from another track, or none.",
        json{ { "track", track_schema() }, { "insert", insert_id_schema() }, { "source", described("track, or null") } },
        { "track", "insert" }));
    // Nothing is required: leaving `track` out addresses the project, and `off` may come alone.
    // `amount` is a bare number, its range told in the text only.
    tools.push_back(tool_descriptor(
        "set_console",
        "The console colour of the project (track omitted, or \"master\") or of one track: model clean, iron "
        "(British Warm), imperial (British Bright), discrete (American Punch) or velvet (Nashville), amount 0-100; "
        "`off` switches every console colour off.",
        json{ { "track", track_schema() },
              { "model", one_of(string_schema(), { "clean", "iron", "imperial", "discrete", "velvet", "none" }) },
              { "amount", number_schema() },
              { "off", boolean_schema() } },
        {}));
    // All arguments are optional, and the text gives an omission its meaning: the value last
    // applied stays. The keys of `instruments` are track names, which cannot be listed beforehand,
    // so it is an open object and the words allowed as values stand in the text.
    tools.push_back(tool_descriptor(
        "express_mix",
        "Express Mix: measures the tracks (all the audio tracks unless `tracks`), cleans them up and brings them out "
        "by instrument, and applies it in one undo step. Doses 0-100: `clean`, `bring_out`, `balance` (faders toward "
        "a balanced mix), `depth` (how much reverb), `ambience` (0-25 studio, 25-50 natural, 50-75 live, 75-100 "
        "spatial, the size growing within each), `wide`; `style` transparent, warm, clean, punchy or big at "
        "`intensity` (it brings its console color, its depth, ambience and width unless given); `buses` groups "
        "families into buses; `headroom` keeps room on the master (with a Kesto-Master, maximizer or limiter there, "
        "its input is lowered to -6 dBFS peaks and the effect raised as much; without one, the mix is only lowered "
        "when it would clip); `instruments` names what tracks are where their names do not tell ({\"Track\": "
        "\"backing_vocals\"}: vocal_male, vocal_female, backing_vocals, whistling, kick, snare, toms, hihat, "
        "overheads, drums, bass, electric_guitar, acoustic_guitar, keys, synth, strings, brass, hand_drums, cajon, "
        "shaker, tambourine, cowbell, claps, other). What is left out stays as last applied.",
        json{ { "tracks", array_schema() },
              { "clean", dose_schema() },
              { "bring_out", dose_schema() },
              { "balance", dose_schema() },
              { "depth", dose_schema() },
              { "ambience", dose_schema() },
              { "wide", dose_schema() },
              { "style", one_of(string_schema(), { "transparent", "warm", "clean", "punchy", "big" }) },
              { "intensity", dose_schema() },
              { "buses", boolean_schema() },
              { "headroom", boolean_schema() },
              { "instruments", object_schema() } },
        {}));
    // `name` goes with save and recall but not with list. The schema does not tie one argument to
    // another, so only `action` is required.
    tools.push_back(tool_descriptor(
        "snapshot", "Mix snapshots: `save` the console as it is under a name, `recall` one, `list` them.",
        json{ { "action", one_of(string_schema(), { "save", "recall", "list" }) }, { "name", string_schema() } },
        { "action" }));
    tools.push_back(tool_descriptor(
        "list_plugins",
        "Third-party plugins installed (CLAP, VST3, VST2, LV2, AU): their key for add_insert, name, vendor, "
        "instrument or effect.",
        json{ { "filter", string_schema() } }, {}));
    // Without a window the tool is left out of the list, so a client is not offered it. The
    // parameter number it reports is also what `target` of write_automation takes for a plugin.
    if (in_window) {
        tools.push_back(tool_descriptor(
            "plugin_params",
            "The parameters of a third-party plugin insert, with their number, range, current value and the text the "
            "plugin shows for it; set them with set_insert, by number.",
            json{ { "track", track_schema() }, { "insert", insert_id_schema() }, { "filter", string_schema() } },
            { "track", "insert" }));
    }
    return tools;
}

// Tools for playback, markers, tempo, MIDI edits and listening to the song. There is no in_window
// flag, as the list is the same either way. Sections are described as the stretches between
// markers, so an edit through set_marker also bears on what `sections` and analyze_sections are
// about.
std::vector<json> song_tool_catalogue() {
    std::vector<json> tools;
    // The number of tools below; raise it when adding one to keep the list to a single allocation.
    tools.reserve(8);
    // One flat schema serves five actions: `at` goes with locate, `start` and `end` with loop.
    // That pairing is in the text only, so {"action": "loop"} alone passes the schema.
    tools.push_back(tool_descriptor(
        "transport",
        "Play, stop, move the playhead, or set the loop: action play, stop, locate (`at`), loop (`start`, `end`: "
        "plays that stretch over and over) or loop_off.",
        range_properties(json{ { "action", one_of(string_schema(), { "play", "stop", "locate", "loop", "loop_off" }) },
                               { "at", position_schema() } }),
        { "action" }));
    tools.push_back(tool_descriptor(
        "sections", "The song's sections: its markers, each from its place to the next (or the end), in seconds and bars.",
        json::object(), {}));
    // `marker` picks the marker and `name` is what it will be called, two roles easily swapped:
    // {"marker": "Verse", "name": "Chorus"} renames Verse to Chorus.
    tools.push_back(tool_descriptor(
        "set_marker",
        "Rename, move or delete a marker (by id or name); markers name the sections (Intro, Verse, Chorus\u2026).",
        json{ { "marker", described("id or name") },
              { "name", string_schema() },
              { "at", position_schema() },
              { "delete", boolean_schema() } },
        { "marker" }));
    // Both lists are bare arrays, so the shape of their elements is told in words only. Bars count
    // from 0, which makes the third bar number 2.
    tools.push_back(tool_descriptor(
        "set_tempo_map",
        "Tempo and time signature changes over the song: tempos [{beat, bpm}] (beat 0 first), signatures [{bar "
        "(0-based), numerator, denominator}]. Clips keep their place in seconds.",
        json{ { "tempos", array_schema() }, { "signatures", array_schema() } }, { "tempos" }));
    // Several transforms may come in one call, and only `clips` is required. `transpose` is whole
    // semitones, while `quantize` is a number of beats: with a quarter note as the beat, a
    // sixteenth is 1 / 4 = 0.25.
    tools.push_back(tool_descriptor(
        "transform_midi",
        "Transform the notes of MIDI clips: quantize (grid in beats, e.g. 0.25 for sixteenths; strength 0-1; swing "
        "0-1 delays the off-beats), transpose (semitones), velocity {scale, add, set}, humanize {timing_ms, "
        "velocity}, length {set (beats) or scale}. One undo step.",
        json{ { "clips", items_of(integer_schema()) },
              { "quantize", number_schema() },
              { "strength", number_schema() },
              { "swing", number_schema() },
              { "transpose", integer_schema() },
              { "velocity", object_schema() },
              { "humanize", object_schema() },
              { "length", object_schema() } },
        { "clips" }));
    tools.push_back(tool_descriptor(
        "analyze_sections",
        "Loudness, peaks and frequency balance of each section (between markers) of a track or the master: how the "
        "song builds and where it drops.",
        json{ { "track", track_schema() } }, {}));
    tools.push_back(tool_descriptor(
        "detect_key",
        "The most likely key of a track or the master (or a stretch of it), from the pitches it plays.",
        range_properties(json{ { "track", track_schema() } }), {}));
    // `path` is a recording to read, unlike in export_mix, where it is the file to write.
    tools.push_back(tool_descriptor(
        "compare_to_reference",
        "Compare the master (or a track) with a reference recording (an audio file): loudness, peaks, dynamics, "
        "stereo width and balance per band, in figures to match.",
        range_properties(json{ { "path", string_schema() }, { "track", track_schema() } }), { "path" }));
    return tools;
}

// Builds the full list anew on each call: its own tools, mixing, song, the ones that differ by
// window, and save_project last. With a window that is 37 + 15 + 8 + 3 + 1 = 64 tools, without one
// 37 + 14 + 8 + 2 + 1 = 62. Duplicate names are not looked for, so a new tool's name must differ
// from those in all three catalogues.
std::vector<json> project_tool_catalogue(bool in_window) {
    std::vector<json> tools;
    // Matches the count with a window, the larger of the two.
    tools.reserve(64);
    // Appends to `tools` by reference, so the order of the calls below is the order of the list.
    const auto add = [&](std::string_view name, std::string_view description, json properties,
                         const std::vector<std::string_view>& required) {
        tools.push_back(tool_descriptor(name, description, std::move(properties), required));
    };
    // Makes a new map of `track`, `start` and `end` per call, which `add` can move from. The
    // required list settles which are optional: heal asks for `track`, consolidate for all three,
    // analyze_audio for none.
    const auto track_range = [] { return range_properties(json{ { "track", track_schema() } }); };

    add("inspect_project", "The project as JSON: tempo, tracks (clips, inserts, sends, level), master, markers.",
        json{ { "detail", one_of(string_schema(), { "summary", "full" }) } }, {});
    add("list_effects", "Built-in effects and instruments with their parameters (id, range, default).", json::object(), {});
    // A single file still comes as a list, ["a.wav"]; a bare string fails the schema.
    add("import_audio",
        "Import audio files (WAV, AIFF, FLAC, MP3, OGG, AAC/M4A, ALAC, CAF, audio of MP4/MOV/WebM), each on a new "
        "track, or on `track` at `at`.",
        json{ { "paths", items_of(string_schema()) }, { "track", track_schema() }, { "at", position_schema() } },
        { "paths" });
    add("add_track",
        "Add a track: audio, instrument (MIDI with the built-in synth), bus (tracks are routed to it, sends feed it) "
        "or vca.",
        json{ { "name", string_schema() }, { "kind", one_of(string_schema(), { "audio", "instrument", "bus", "vca" }) } },
        {});
    add("set_track", "Change a track's name, level (dB), pan (-1 to 1), mute or solo.",
        json{ { "track", track_schema() },
              { "name", string_schema() },
              { "gain_db", number_schema() },
              { "pan", number_schema() },
              { "mute", boolean_schema() },
              { "solo", boolean_schema() } },
        { "track" });
    add("delete_track", "Delete a track.", json{ { "track", track_schema() } }, { "track" });
    add("add_insert",
        "Add a built-in effect (see list_effects) at the end of a track's inserts, with optional parameters. Returns "
        "its id. `track` may be {\"clip\": id}: the clip's own effects, played on it alone.",
        json{ { "track", track_schema() }, { "effect", string_schema() }, { "params", object_schema() } },
        { "track", "effect" });
    // `params` and `bypass` are both optional, so one can be changed without the other.
    add("set_insert", "Change an insert's parameters or bypass it.",
        json{ { "track", track_schema() },
              { "insert", integer_schema() },
              { "params", object_schema() },
              { "bypass", boolean_schema() } },
        { "track", "insert" });
    add("remove_insert", "Remove an insert.", json{ { "track", track_schema() }, { "insert", integer_schema() } },
        { "track", "insert" });
    add("add_send", "Send a track to another (a bus).", json{ { "from", track_schema() }, { "to", track_schema() } },
        { "from", "to" });
    add("set_tempo", "Set a constant tempo and time signature.",
        json{ { "bpm", number_schema() }, { "numerator", integer_schema() }, { "denominator", integer_schema() } },
        { "bpm" });
    add("add_marker", "Add a marker.", json{ { "at", position_schema() }, { "name", string_schema() } }, { "at" });
    add("split", "Split the clips under a position (on one track, or all).",
        json{ { "at", position_schema() }, { "track", track_schema() } }, { "at" });
    // `start` and `end` are required while `tracks` is not, so a call has to give its stretch in
    // full.
    add("delete_range", "Remove what tracks play between two positions; `ripple` closes the gap.",
        range_properties(json{ { "tracks", array_schema() }, { "ripple", boolean_schema() } }), { "start", "end" });
    // Times are in milliseconds here, as the suffixes say, where positions in other tools are in
    // seconds.
    add("strip_silence", "Remove (or keep only, or cut at) the silences of a track's clips.",
        json{ { "track", track_schema() },
              { "threshold_db", number_schema() },
              { "min_silence_ms", number_schema() },
              { "pad_before_ms", number_schema() },
              { "pad_after_ms", number_schema() },
              { "mode", one_of(string_schema(), { "strip", "extract", "separate" }) } },
        { "track" });
    add("heal", "Join clips of a track cut from the same audio that are still in place.", track_range(), { "track" });
    add("consolidate", "Render what a track plays between two positions to one new clip.", track_range(),
        { "track", "start", "end" });
    // `process` is an open string and not a one_of, because it may hold an effect id besides the
    // two fixed words. `peak_db` belongs to "normalize", `params` to an effect.
    add("process_clips",
        "Render a track's clips through a process: \"normalize\" (to peak_db), \"reverse\", or a built-in effect id "
        "with params.",
        json{ { "track", track_schema() },
              { "process", string_schema() },
              { "params", object_schema() },
              { "peak_db", number_schema() },
              { "tail", boolean_schema() } },
        { "track", "process" });
    // The format names stand in the text and not in an "enum", so the schema passes other words
    // too. This is the one tool that tool_reach reports as Exports.
    add("export_mix",
        "Render the mix (and stems) to a file: wav16, wav24, wav32, flac16, flac24, mp3 or opus; optional loudness "
        "(LUFS) or peak (dB) normalization.",
        json{ { "path", string_schema() },
              { "format", string_schema() },
              { "lufs", number_schema() },
              { "peak_db", number_schema() },
              { "stems", boolean_schema() } },
        { "path" });
    add("undo", "Undo the last change.", json::object(), {});
    add("redo", "Redo the last undone change.", json::object(), {});
    // `by` is a distance, `to` a place for the earliest clip. With clips at 4 and 10 seconds, `by`
    // 2 and `to` 6 both bring the earliest to 6.
    add("move_clips",
        "Move clips (audio or MIDI) by `by` seconds (negative goes earlier), or so the earliest starts at `to`, "
        "and/or onto another `track`. As on the timeline, a clip moved over another covers it (the part underneath "
        "goes; undo brings it back) and clips that come to overlap crossfade.",
        json{ { "clips", items_of(integer_schema()) },
              { "by", signed_position_schema() },
              { "to", position_schema() },
              { "track", track_schema() } },
        { "clips" });
    // Here `start` and `end` are new edges of the clip, not a stretch to work on. Only the clip is
    // required, so either edge can be moved alone.
    add("trim_clip",
        "Trim a clip: `start` moves its start (its end stays), `end` moves its end, within the material it has.",
        range_properties(json{ { "clip", integer_schema() } }), { "clip" });
    add("duplicate_clips", "Duplicate clips right after themselves, or starting at `at`.",
        json{ { "clips", items_of(integer_schema()) }, { "at", position_schema() } }, { "clips" });
    add("delete_clips", "Delete clips; `ripple` pulls the later clips of their tracks back by the gap.",
        json{ { "clips", items_of(integer_schema()) }, { "ripple", boolean_schema() } }, { "clips" });
    // `stretch_to` is a length and not a factor: 6 makes a clip of 4 seconds one and a half times
    // as long. `pitch` is a number, so the schema takes half a semitone, which `transpose` of
    // transform_midi refuses.
    add("set_clip",
        "Change clips: gain_db, fade_in and fade_out (seconds), fade_shape (equal_power, linear, fast, slow, "
        "s_curve), muted, name, stretch_to (new length in seconds, audio stretched without changing its pitch), "
        "pitch (semitones, audio).",
        json{ { "clips", items_of(integer_schema()) },
              { "gain_db", number_schema() },
              { "fade_in", number_schema() },
              { "fade_out", number_schema() },
              { "fade_shape", one_of(string_schema(), { "equal_power", "linear", "fast", "slow", "s_curve" }) },
              { "muted", boolean_schema() },
              { "name", string_schema() },
              { "stretch_to", number_schema() },
              { "pitch", number_schema() } },
        { "clips" });
    // 0 is a length with a meaning of its own, so `length` is required and its absence cannot be
    // mistaken for removal.
    add("set_crossfade",
        "Set the crossfade between two neighbouring clips of a track (`left` then `right`) to `length` seconds; 0 "
        "removes it.",
        json{ { "left", integer_schema() }, { "right", integer_schema() }, { "length", number_schema() } },
        { "left", "right", "length" });
    add("read_midi_clip",
        "The notes of a MIDI clip, in beats from the clip's start (the clip's place and length too); on a "
        "Kesto-Drums track, which key plays which drum. Clip ids are in inspect_project with detail \"full\".",
        json{ { "clip", integer_schema() } }, { "clip" });
    // `notes` stays without an item schema because a note has two shapes. {"beat": 1, "key": 60}
    // is C4 one beat after the clip's start, with length 0.25 and velocity 100 by default; [1,
    // 0.25, 60, 100] is the same note as an array.
    add("write_midi_clip",
        "Write the notes of a MIDI clip: `replace` (the default) swaps the notes it shows for these, `add` keeps "
        "them. Each note: {beat (from the clip's start), length (beats, default 0.25), key (60 = C4; drums: see "
        "read_midi_clip), velocity (1-127, default 100), probability (percent, optional)}, or [beat, length, key, "
        "velocity] as read_midi_clip gives. The clip lengthens to its last note. One undo step.",
        json{ { "clip", integer_schema() },
              { "notes", array_schema() },
              { "mode", one_of(string_schema(), { "replace", "add" }) } },
        { "clip", "notes" });
    add("add_midi_clip",
        "Add a MIDI clip on a track at `at`, `bars` long (default 4), with notes as in write_midi_clip (optional).",
        json{ { "track", track_schema() },
              { "at", position_schema() },
              { "bars", number_schema() },
              { "notes", array_schema() } },
        { "track", "at" });
    add("export_midi_file", "Write the notes of a track (or of every track) to a standard MIDI file at `path`.",
        json{ { "path", string_schema() }, { "track", track_schema() } }, { "path" });
    add("import_midi_file",
        "Import a standard MIDI file: one instrument track per track of the file, at the playhead.",
        json{ { "path", string_schema() } }, { "path" });
    add("analyze_audio",
        "Listen to a track (alone, after its effects) or the master (the mix), rendered offline: loudness (LUFS, "
        "true peak, range), dynamics over time, stereo image, share of energy per frequency band, resonances, "
        "rhythm, and notes on problems. Use it before and after changing the mix.",
        track_range(), {});
    // Built from the inside out: the track text describes an element, at_most limits the list to
    // three, and the outer text describes the list itself, so neither description replaces the
    // other.
    add("render_spectrum",
        "A picture of the frequency spectrum (20 Hz to 20 kHz) of up to three tracks or the master, rendered "
        "offline, drawn over each other: see which frequencies dominate, where sounds overlap, resonances.",
        range_properties(json{ { "tracks", described(at_most(items_of(track_schema()), 3), "default: the master") } }),
        {});
    add("render_spectrogram",
        "A picture of how the frequencies of a track or the master change over time (lighter is louder).",
        track_range(), {});
    add("render_waveform",
        "A picture of the waveform of a track or the master (clipping in orange) above its short-term loudness over "
        "time.",
        track_range(), {});
    // Both sides are required, so comparing with the master means naming it, for example `b` as
    // "master".
    add("compare_audio",
        "Compare two tracks (or a track and the master), each rendered offline: differences of loudness, peaks and "
        "frequency balance, and the frequency ranges where they compete (masking).",
        range_properties(json{ { "a", track_schema() }, { "b", track_schema() } }), { "a", "b" });

    // The returned vector lives until the loop ends, so its elements can be moved out instead of
    // copied. The flag is handed on because plugin_params depends on it.
    for (auto& tool : mix_tool_catalogue(in_window))
        tools.push_back(std::move(tool));
    for (auto& tool : song_tool_catalogue())
        tools.push_back(std::move(tool));

    // A client gets one group or the other: showing things and running menu commands with a
    // window, starting and opening projects without one.
    if (in_window) {
        add("show",
            "Show something in the window: select tracks and clips, and zoom the timeline on a stretch (`start`, "
            "`end`) or on the clips.",
            range_properties(json{ { "tracks", array_schema() }, { "clips", items_of(integer_schema()) } }), {});
        add("list_actions", "Commands of the menus and shortcuts, by name.", json::object(), {});
        add("run_action", "Run a menu command by name, as if chosen in the menu (see list_actions).",
            json{ { "name", string_schema() } }, { "name" });
    } else {
        add("new_project", "Start an empty project.",
            json{ { "name", string_schema() }, { "sample_rate", integer_schema() } }, {});
        add("open_project", "Open a .kesto project.", json{ { "path", string_schema() } }, { "path" });
    }
    // Outside both branches, so saving is offered in either case.
    tools.push_back(save_project_tool());
    return tools;
}

} // namespace orvella::ui
