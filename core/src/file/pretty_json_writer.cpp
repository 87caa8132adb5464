#include "orvella/core/file/pretty_json_writer.hpp"

#include "file/read_rules.hpp"
#include "orvella/core/enum_names.hpp"

#include <cmath>
#include <limits>

namespace orvella::file {

void PrettyJsonWriter::indent() {
    out_.append(static_cast<std::size_t>(2 * depth_), ' ');
}

void PrettyJsonWriter::begin_object() {
    out_ += '{';
    ++depth_;
    has_member_.push_back(false);
}

void PrettyJsonWriter::begin_member(std::string_view key) {
    out_ += has_member_.back() ? ",\n" : "\n";
    indent();
    out_ += json(std::string(key)).dump();
    out_ += ": ";
    has_member_.back() = true;
}

// JSON has no text for an infinity or a NaN, and a null would make the saved
// file refuse to load ("invalid type: null, expected f32"). An infinity (a
// file's 1e39 reads as one) is written as the largest float of its sign, a
// NaN as 0, so that whatever is saved loads again.
void write_json_f32_field(PrettyJsonWriter& w, std::string_view key, float value) {
    w.begin_member(key);
    if (std::isnan(value))
        value = 0.0f;
    else if (std::isinf(value))
        value = std::copysign(std::numeric_limits<float>::max(), value);
    w.out_ += format_f32(value);
}

void write_json_end_object(PrettyJsonWriter& w) {
    --w.depth_;
    bool had_members = w.has_member_.back();
    w.has_member_.pop_back();
    if (had_members) {
        w.out_ += '\n';
        w.indent();
    }
    w.out_ += '}';
}

void ser_console(PrettyJsonWriter& w, ConsoleModel model, float amount) {
    w.begin_object();
    w.begin_member("model");
    w.raw(json(std::string(enum_name(model))).dump());
    write_json_f32_field(w, "amount", amount);
    write_json_end_object(w);
}

} // namespace orvella::file
