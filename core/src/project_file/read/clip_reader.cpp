/*
 * Reads clips with all they carry: notes, controller points, fades, variations, takes, inserts,
 * automation and audio edits. The clip table is the hub, and its entries hand nested values to
 * readers here or in the sibling readers, which return whole values to store. Notes and controller
 * points are wrapped in Shared and are optional, so a clip can lack the list altogether.
 */
#include "project_file/read/enum_readers.hpp"
#include "project_file/read/record_readers.hpp"
#include "project_file/read/record_schema.hpp"

namespace orvella::project_file {

namespace {

// The first four keys have no default, so a note must hold them. One with start 0, length 480, key
// 60 and velocity 100 gets channel 0, probability 100 and is not muted.
constexpr Schema<Note, 7> k_note{
    "Note",
    { {
        { "start", Presence::required, [](Note& n, json& v) { n.start = read_u64(v); } },
        { "length", Presence::required, [](Note& n, json& v) { n.length = read_u64(v); } },
        { "key", Presence::required, [](Note& n, json& v) { n.key = read_u8(v); } },
        { "velocity", Presence::required, [](Note& n, json& v) { n.velocity = read_u8(v); } },
        { "channel", Presence::defaulted, [](Note& n, json& v) { n.channel = read_u8(v); },
          [](Note& n) { n.channel = 0; } },
        // The writer leaves out a probability of 100, so that is what a missing one means.
        { "probability", Presence::defaulted, [](Note& n, json& v) { n.probability = read_u8(v); },
          [](Note& n) { n.probability = 100; } },
        { "muted", Presence::defaulted, [](Note& n, json& v) { n.muted = read_bool(v); },
          [](Note& n) { n.muted = false; } },
    } },
};

// The controller number is read as sixteen bits wide, while the channel takes eight. A point
// without a channel belongs to channel 0.
constexpr Schema<ControlPoint, 4> k_control_point{
    "ControlPoint",
    { {
        { "time", Presence::required, [](ControlPoint& p, json& v) { p.time = read_u64(v); } },
        { "controller", Presence::required,
          [](ControlPoint& p, json& v) { p.controller = read_u16(v); } },
        { "value", Presence::required, [](ControlPoint& p, json& v) { p.value = read_f32(v); } },
        { "channel", Presence::defaulted, [](ControlPoint& p, json& v) { p.channel = read_u8(v); },
          [](ControlPoint& p) { p.channel = 0; } },
    } },
};

// Null gives no shape, the same result as leaving the key out, so a file can say either way that
// the fade-out has no shape of its own.
std::optional<FadeShape> read_optional_fade(json& v) {
    return read_optional(v, [](json& s) { return read_enum<FadeShape>(s); });
}

// Keys from "id" to "gain_db" must be present; the rest each set their own default. A clip with
// just the required keys has no fades, an EqualPower fade shape, no separate fade-out shape,
// stretch 1.0 and pitch 0. Stretch defaults to 1.0 and not 0, since it is a factor, while pitch
// and the fade lengths are neutral at 0. Optional members are reset and lists are cleared, so the
// default functions leave nothing of an earlier value behind.
constexpr Schema<Clip, 22> k_clip{
    "Clip",
    { {
        { "id", Presence::required, [](Clip& c, json& v) { c.id = read_u64(v); } },
        { "source", Presence::required, [](Clip& c, json& v) { c.source = read_u64(v); } },
        { "name", Presence::required, [](Clip& c, json& v) { c.name = read_string(v); } },
        { "start", Presence::required, [](Clip& c, json& v) { c.start = read_u64(v); } },
        { "offset", Presence::required, [](Clip& c, json& v) { c.offset = read_u64(v); } },
        { "length", Presence::required, [](Clip& c, json& v) { c.length = read_u64(v); } },
        { "gain_db", Presence::required, [](Clip& c, json& v) { c.gain_db = read_f32(v); } },
        { "fade_in", Presence::defaulted, [](Clip& c, json& v) { c.fade_in = read_u64(v); },
          [](Clip& c) { c.fade_in = 0; } },
        { "fade_out", Presence::defaulted, [](Clip& c, json& v) { c.fade_out = read_u64(v); },
          [](Clip& c) { c.fade_out = 0; } },
        { "fade_shape", Presence::defaulted,
          [](Clip& c, json& v) { c.fade_shape = read_enum<FadeShape>(v); },
          [](Clip& c) { c.fade_shape = FadeShape::EqualPower; } },
        { "fade_out_shape", Presence::defaulted,
          [](Clip& c, json& v) { c.fade_out_shape = read_optional_fade(v); },
          [](Clip& c) { c.fade_out_shape.reset(); } },
        { "muted", Presence::defaulted, [](Clip& c, json& v) { c.muted = read_bool(v); },
          [](Clip& c) { c.muted = false; } },
        { "stretch", Presence::defaulted, [](Clip& c, json& v) { c.stretch = read_f64(v); },
          [](Clip& c) { c.stretch = 1.0; } },
        { "pitch", Presence::defaulted, [](Clip& c, json& v) { c.pitch = read_f32(v); },
          [](Clip& c) { c.pitch = 0.0f; } },
        // Absent and empty differ: a clip with a note list, even an empty one, is a MIDI clip.
        { "controls", Presence::defaulted,
          [](Clip& c, json& v) { c.controls = read_control_point_list(v); },
          [](Clip& c) { c.controls.reset(); } },
        { "notes", Presence::defaulted, [](Clip& c, json& v) { c.notes = read_note_list(v); },
          [](Clip& c) { c.notes.reset(); } },
        { "variations", Presence::defaulted,
          [](Clip& c, json& v) { c.variations = read_list(v, [](json& n) { return read_u8(n); }); },
          [](Clip& c) { c.variations.clear(); } },
        { "variation_names", Presence::defaulted,
          [](Clip& c, json& v) {
              // Emplacing into a map doesn't replace an existing key, so names left in the map
              // would win over those just read. Clearing first makes the result depend on the file
              // alone.
              c.variation_names.clear();
              // JSON object keys are text, so the numbers are parsed from it. The UINT8_MAX bound
              // is what makes the cast below lossless: without it 256 would turn into 0 and clash
              // with the real 0. The parsed map comes in ascending order, so the end is the right
              // hint for each insertion, and its names can be moved out because the map is a
              // temporary that ends with the loop.
              for (auto& [number, name] : read_number_map(
                       v, [](json& s) { return read_string(s); }, UINT8_MAX, "u8"))
                  c.variation_names.emplace_hint(
                      c.variation_names.end(), static_cast<std::uint8_t>(number), std::move(name));
          },
          [](Clip& c) { c.variation_names.clear(); } },
        { "take", Presence::defaulted, [](Clip& c, json& v) { c.take = read_take_info(v); },
          [](Clip& c) { c.take.reset(); } },
        { "inserts", Presence::defaulted,
          [](Clip& c, json& v) { c.inserts = read_inserts_value(v); },
          [](Clip& c) { c.inserts.clear(); } },
        { "automation", Presence::defaulted,
          [](Clip& c, json& v) { c.automation = read_automation_lane_list(v); },
          [](Clip& c) { c.automation.clear(); } },
        { "edits", Presence::defaulted, [](Clip& c, json& v) { c.edits = read_audio_edits(v); },
          [](Clip& c) { c.edits.reset(); } },
    } },
};

} // namespace

// Each array element must be a clip record; the table decides what a missing key means.
std::vector<Clip> read_clip_list(json& v) {
    return read_list(v, [](json& e) { return read_record(e, k_clip); });
}

// Null gives no list, just as a missing "notes" key does, while [] gives a list that is present
// and empty. Code that changes this must keep the two apart, since the kind of clip depends on it.
std::optional<Shared<NoteList>> read_note_list(json& v) {
    if (v.is_null())
        return std::nullopt;
    // The list is read in full before it is wrapped, so the Shared object starts out complete.
    return Shared<NoteList>(read_list(v, [](json& e) { return read_record(e, k_note); }));
}

// Follows the same rule as the note list: null means no controller list, and an empty array means
// one with no points.
std::optional<Shared<ControlList>> read_control_point_list(json& v) {
    if (v.is_null())
        return std::nullopt;
    return Shared<ControlList>(
        read_list(v, [](json& e) { return read_record(e, k_control_point); }));
}

} // namespace orvella::project_file
