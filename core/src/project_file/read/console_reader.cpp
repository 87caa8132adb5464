#include "project_file/read/enum_readers.hpp"
#include "project_file/read/record_readers.hpp"
#include "project_file/read/record_schema.hpp"

namespace orvella::project_file {

namespace {

// Both keys are required: the defaults of the project's console are the
// project reader's, not the record's.
constexpr Schema<Console, 2> k_console{
    "Console",
    { {
        { "model", Presence::required,
          [](Console& c, json& v) { c.model = read_enum<ConsoleModel>(v); } },
        { "amount", Presence::required, [](Console& c, json& v) { c.amount = read_f32(v); } },
    } },
};

} // namespace

Console read_console(json& v) {
    return read_record(v, k_console);
}

std::optional<Console> read_optional_console(json& v) {
    return read_optional(v, read_console);
}

} // namespace orvella::project_file
