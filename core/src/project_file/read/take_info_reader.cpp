/*
 * Reads the optional take record of a clip. Null gives an empty optional, while {} and [] give a
 * TakeInfo made of defaults, because no field is required.
 */
#include "project_file/read/record_readers.hpp"
#include "project_file/read/record_schema.hpp"

namespace orvella::project_file {

namespace {

// The array form may stop after any element: [3, null, 4] gives number 3, no section, rating 4,
// clipped 0 and no dropouts. For the section, null and a missing key come to the same result.
constexpr Schema<TakeInfo, 5> k_take_info{
    "TakeInfo",
    { {
        { "number", Presence::defaulted, [](TakeInfo& t, json& v) { t.number = read_u32(v); },
          [](TakeInfo& t) { t.number = 0; } },
        { "section", Presence::defaulted,
          [](TakeInfo& t, json& v) {
              t.section = read_optional(v, [](json& s) { return read_string(s); });
          },
          [](TakeInfo& t) { t.section.reset(); } },
        { "rating", Presence::defaulted, [](TakeInfo& t, json& v) { t.rating = read_u8(v); },
          [](TakeInfo& t) { t.rating = 0; } },
        { "clipped", Presence::defaulted, [](TakeInfo& t, json& v) { t.clipped = read_u64(v); },
          [](TakeInfo& t) { t.clipped = 0; } },
        { "dropouts", Presence::defaulted,
          [](TakeInfo& t, json& v) {
              t.dropouts = read_list(v, [](json& e) { return read_u64(e); });
          },
          [](TakeInfo& t) { t.dropouts.clear(); } },
    } },
};

} // namespace

std::optional<TakeInfo> read_take_info(json& v) {
    return read_optional(v, [](json& r) { return read_record(r, k_take_info); });
}

} // namespace orvella::project_file
