/*
 * Turns the JSON of a prepared strip and of its bypassed state into Prepared and Bypassed records.
 * Two constexpr tables pair a key with a function that reads its value into one field and, for
 * keys that may be missing, with a second one that sets the field for that case. read_prepared and
 * read_bypassed pass the matching table to read_record. The "bypassed" entry calls read_bypassed,
 * so one record is read nested in the other. Failures are not caught here and pass through to the
 * caller.
 */
#include "project_file/read/record_readers.hpp"
#include "project_file/read/record_schema.hpp"

namespace orvella::project_file {

namespace {

// Order and repeated ids are kept as written. An empty array gives an empty list, while null is
// refused because it is not an array. One bad element, such as -1 or 4.0, fails the whole list.
std::vector<std::uint64_t> read_ids(json& v) {
    return read_list(v, [](json& n) { return read_u64(n); });
}

// Null becomes an empty optional, which keeps "not set" apart from 0. Integers are accepted too: 3
// gives 3.0f.
std::optional<float> read_optional_f32(json& v) {
    return read_optional(v, [](json& n) { return read_f32(n); });
}

// [name, value] pairs of strip settings; a name may repeat.
std::vector<NamedValue> read_named_values(json& v) {
    // The result is a vector of pairs and not a map, because a map would merge repeated names and
    // lose their order.
    return read_list(v, [](json& e) -> NamedValue {
        // An entry needs exactly two elements: ["a", 0.5] is read, ["a"] fails with "invalid
        // length 1", and a third element is refused after the first two were read.
        return read_pair(
            e, [](json& item) { return read_string(item); },
            [](json& item) { return read_f32(item); });
    });
}

// Unlike the preparation's own "pan" and "trim", the bypassed strip's are
// plain numbers: null is refused and a missing one is 0.
constexpr Schema<Bypassed, 8> k_bypassed{
    "Bypassed",
    { {
        { "switches", Presence::defaulted,
          [](Bypassed& b, json& v) { b.switches = read_named_values(v); },
          [](Bypassed& b) { b.switches.clear(); } },
        { "inserts", Presence::defaulted, [](Bypassed& b, json& v) { b.inserts = read_ids(v); },
          [](Bypassed& b) { b.inserts.clear(); } },
        { "ride", Presence::defaulted, [](Bypassed& b, json& v) { b.ride = read_bool(v); },
          [](Bypassed& b) { b.ride = false; } },
        { "send", Presence::defaulted, [](Bypassed& b, json& v) { b.send = read_bool(v); },
          [](Bypassed& b) { b.send = false; } },
        { "pan", Presence::defaulted, [](Bypassed& b, json& v) { b.pan = read_f32(v); },
          [](Bypassed& b) { b.pan = 0.0f; } },
        { "console", Presence::defaulted,
          [](Bypassed& b, json& v) { b.console = read_optional_console(v); },
          [](Bypassed& b) { b.console.reset(); } },
        { "trim", Presence::defaulted, [](Bypassed& b, json& v) { b.trim = read_f32(v); },
          [](Bypassed& b) { b.trim = 0.0f; } },
        { "gain", Presence::defaulted, [](Bypassed& b, json& v) { b.gain = read_optional_f32(v); },
          [](Bypassed& b) { b.gain.reset(); } },
    } },
};

// The 15 in the type is the number of entries, so the two change together. Only "instrument" is
// required and has no function for a missing key. For "pan", "trim" and "gain" a null and a
// missing key both end as an empty optional, while "strip_gain" refuses null and is 0 when
// missing.
constexpr Schema<Prepared, 15> k_prepared{
    "Prepared",
    { {
        { "instrument", Presence::required,
          [](Prepared& p, json& v) { p.instrument = read_string(v); } },
        { "cleaned", Presence::defaulted, [](Prepared& p, json& v) { p.cleaned = read_bool(v); },
          [](Prepared& p) { p.cleaned = false; } },
        { "brought_out", Presence::defaulted,
          [](Prepared& p, json& v) { p.brought_out = read_bool(v); },
          [](Prepared& p) { p.brought_out = false; } },
        { "inserts", Presence::defaulted, [](Prepared& p, json& v) { p.inserts = read_ids(v); },
          [](Prepared& p) { p.inserts.clear(); } },
        { "out_inserts", Presence::defaulted,
          [](Prepared& p, json& v) { p.out_inserts = read_ids(v); },
          [](Prepared& p) { p.out_inserts.clear(); } },
        { "strip_gain", Presence::defaulted,
          [](Prepared& p, json& v) { p.strip_gain = read_f32(v); },
          [](Prepared& p) { p.strip_gain = 0.0f; } },
        { "pan", Presence::defaulted, [](Prepared& p, json& v) { p.pan = read_optional_f32(v); },
          [](Prepared& p) { p.pan.reset(); } },
        { "console_set", Presence::defaulted,
          [](Prepared& p, json& v) { p.console_set = read_bool(v); },
          [](Prepared& p) { p.console_set = false; } },
        { "console", Presence::defaulted,
          [](Prepared& p, json& v) { p.console = read_optional_console(v); },
          [](Prepared& p) { p.console.reset(); } },
        { "space", Presence::defaulted, [](Prepared& p, json& v) { p.space = read_bool(v); },
          [](Prepared& p) { p.space = false; } },
        { "trim", Presence::defaulted, [](Prepared& p, json& v) { p.trim = read_optional_f32(v); },
          [](Prepared& p) { p.trim.reset(); } },
        { "gain", Presence::defaulted, [](Prepared& p, json& v) { p.gain = read_optional_f32(v); },
          [](Prepared& p) { p.gain.reset(); } },
        { "hands", Presence::defaulted,
          [](Prepared& p, json& v) {
              // The texts are moved out of the array, so a second read of the same value would not
              // find them again.
              p.hands = read_list(v, [](json& s) { return read_string(s); });
          },
          [](Prepared& p) { p.hands.clear(); } },
        { "strip", Presence::defaulted,
          [](Prepared& p, json& v) { p.strip = read_named_values(v); },
          [](Prepared& p) { p.strip.clear(); } },
        { "bypassed", Presence::defaulted,
          [](Prepared& p, json& v) { p.bypassed = read_bypassed(v); },
          [](Prepared& p) { p.bypassed.reset(); } },
    } },
};

} // namespace

std::optional<Prepared> read_prepared(json& v) {
    return read_optional(v, [](json& r) { return read_record(r, k_prepared); });
}

// The table for Prepared reaches this through its declaration in the header. Null means there is
// no bypassed state, the same result as a missing "bypassed" key.
std::optional<Bypassed> read_bypassed(json& v) {
    return read_optional(v, [](json& r) { return read_record(r, k_bypassed); });
}

} // namespace orvella::project_file
