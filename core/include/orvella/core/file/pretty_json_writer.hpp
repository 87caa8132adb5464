#pragma once
/** The pretty JSON text of the project file: two spaces of indentation per
    depth, one member per line, 32-bit floats as their shortest text ("65.0",
    "0.1"), and the console record written by its own writer. The writer owns
    its output text; one writer per file being written, on that thread.  [any] */

#include "orvella/core/console.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace orvella::file {

class PrettyJsonWriter {
public:
    /** A writer whose current object's members stand at `depth`. */
    explicit PrettyJsonWriter(int depth = 0) : depth_(depth) { has_member_.push_back(false); }

    const std::string& text() const noexcept { return out_; }
    std::string take_text() { return std::move(out_); }

    /** Writes "{" and enters the new object.  [any] */
    void begin_object();
    /** Writes the separator, indentation and "key": of a new member.  [any] */
    void begin_member(std::string_view key);
    /** Appends raw JSON text as the value of the member just begun.  [any] */
    void raw(std::string_view json_text) { out_ += json_text; }

    friend void write_json_f32_field(PrettyJsonWriter& w, std::string_view key, float value);
    friend void write_json_end_object(PrettyJsonWriter& w);

private:
    void indent();

    std::string out_;
    int depth_;
    std::vector<bool> has_member_; // per open object: whether it has a member yet
};

/** One member whose value is a 32-bit float: the shortest text that reads
    back as the same float, a whole number with ".0". A value that is not
    finite is written so that the file still loads: an infinity as the
    largest float of its sign, a NaN as 0.0.  [any] */
void write_json_f32_field(PrettyJsonWriter& w, std::string_view key, float value);

/** Closes the current object: its closing brace on a line of its own at the
    outer depth when it had members, right after "{" when it had none.  [any] */
void write_json_end_object(PrettyJsonWriter& w);

/** Writes a console record as the value of a member already begun: its
    "model" by name, then its "amount".  [any] */
void ser_console(PrettyJsonWriter& w, ConsoleModel model, float amount);

} // namespace orvella::file
