/*
 * Reads track groups through one table whose on/off fields share two pairs of templates. Each
 * entry needs a plain function pointer, which cannot carry the member to set, so the member is a
 * template argument and every switch gets its own function.
 */
#include "project_file/read/record_readers.hpp"
#include "project_file/read/record_schema.hpp"

namespace orvella::project_file {

namespace {

template <bool TrackGroup::*Switch>
void read_switch(TrackGroup& g, json& v) {
    g.*Switch = read_bool(v);
}
template <bool TrackGroup::*Switch, bool Default>
void default_switch(TrackGroup& g) {
    g.*Switch = Default;
}

template <bool TrackGroup::*Switch>
constexpr Field<TrackGroup> required_switch(std::string_view key) {
    // No settle function is needed: a missing required key throws before settle would be called.
    return { key, Presence::required, &read_switch<Switch> };
}
template <bool TrackGroup::*Switch, bool Default>
constexpr Field<TrackGroup> defaulted_switch(std::string_view key) {
    return { key, Presence::defaulted, &read_switch<Switch>, &default_switch<Switch, Default> };
}

// The required fields come first, so an array may stop after eight elements and take the defaults
// from "pan" on; with seven it fails at "arm". A new defaulted field belongs at the end, since one
// placed earlier would shift the positions of the array form, and the count 14 must grow with it.
constexpr Schema<TrackGroup, 14> k_track_group{
    "TrackGroup",
    { {
        { "name", Presence::required, [](TrackGroup& g, json& v) { g.name = read_string(v); } },
        { "color", Presence::required,
          [](TrackGroup& g, json& v) {
              auto rgb = read_color(v);
              g.color = Color{ rgb[0], rgb[1], rgb[2] };
          } },
        { "tracks", Presence::required,
          [](TrackGroup& g, json& v) {
              g.tracks = read_list(v, [](json& n) { return read_u64(n); });
          } },
        required_switch<&TrackGroup::active>("active"),
        required_switch<&TrackGroup::gain>("gain"),
        required_switch<&TrackGroup::mute>("mute"),
        required_switch<&TrackGroup::solo>("solo"),
        required_switch<&TrackGroup::arm>("arm"),
        defaulted_switch<&TrackGroup::pan, false>("pan"),
        defaulted_switch<&TrackGroup::sends, false>("sends"),
        defaulted_switch<&TrackGroup::fx, false>("fx"),
        defaulted_switch<&TrackGroup::automation, false>("automation"),
        defaulted_switch<&TrackGroup::polarity, false>("polarity"),
        // Clip editing is linked unless a file says otherwise.
        defaulted_switch<&TrackGroup::edit, true>("edit"),
    } },
};

} // namespace

std::vector<TrackGroup> read_track_group_list(json& v) {
    return read_list(v, [](json& e) { return read_record(e, k_track_group); });
}

} // namespace orvella::project_file
