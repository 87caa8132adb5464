/*
 * Parses JSON text into a tree, with a limit on nesting, a count of repeated keys and failures
 * worded with a line and column. The parser drives the builder through events, a stack of open
 * containers decides where each value lands, and an event that returns false stops the parse.
 * After a failure the entry function tells the depth refusal, whose position takes a second scan
 * of the text, from the parser's own error, which is reworded.
 */
#include "orvella/core/file/json_tree.hpp"

#include <string>
#include <utility>
#include <vector>

namespace orvella::file {
namespace {

using json = nlohmann::json;

// Builds the tree from parser events. nlohmann's own DOM builder would keep
// "-0" as the integer 0 and has no depth limit, hence this small one.
class TreeBuilder {
public:
    // Holds a reference to the root, which must outlive the builder.
    TreeBuilder(json& root, std::size_t depth_limit) : root_(root), depth_limit_(depth_limit) {}

    bool null() { return put(json(nullptr)); }
    bool boolean(bool v) { return put(json(v)); }
    // The lexer makes every literal with a minus sign a signed integer, so
    // zero here can only have been written "-0".
    bool number_integer(json::number_integer_t v) {
        return v == 0 ? put(json(-0.0)) : put(json(v));
    }
    bool number_unsigned(json::number_unsigned_t v) { return put(json(v)); }
    bool number_float(json::number_float_t v, const json::string_t&) { return put(json(v)); }
    bool string(json::string_t& v) { return put(json(std::move(v))); }
    // JSON text has no binary values; the parser's event interface still requires this member.
    bool binary(json::binary_t&) { return false; }

    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() {
        stack_.pop_back();
        return true;
    }
    bool end_array() {
        stack_.pop_back();
        return true;
    }

    // A repeated key keeps its one entry and the last value wins, since the slot is pointed at the
    // existing member. Each repeat counts once: {"a":1,"a":2,"a":3} leaves a as 3 and adds 2 to
    // the count.
    bool key(json::string_t& k) {
        auto& members = stack_.back()->get_ref<json::object_t&>();
        auto [it, inserted] = members.try_emplace(std::move(k));
        if (!inserted) {
            ++duplicates_;
            it->second = nullptr;
        }
        slot_ = &it->second;
        return true;
    }

    // Keeps the message and byte offset for the caller to word later, as the builder has no access
    // to the text.
    bool parse_error(std::size_t offset, const std::string&, const nlohmann::detail::exception& e) {
        error_ = e.what();
        error_offset_ = offset;
        return false;
    }

    bool too_deep() const { return too_deep_; }
    const std::string& error() const { return error_; }
    std::size_t error_offset() const { return error_offset_; }
    std::size_t duplicates() const { return duplicates_; }

private:
    bool put(json&& v) {
        place(std::move(v));
        return true;
    }

    // Stores a value as the root, as the next array item or in the slot of the latest key, and
    // returns its address in the tree so that a container can be filled in place.
    json* place(json&& v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        json& parent = *stack_.back();
        if (parent.is_array()) {
            auto& items = parent.get_ref<json::array_t&>();
            items.push_back(std::move(v));
            return &items.back();
        }
        *slot_ = std::move(v);
        return slot_;
    }

    bool open(json&& container) {
        // The size is tested before the push, so a limit of 2 allows [[1]] and refuses the third
        // bracket of [[[1]]].
        if (stack_.size() >= depth_limit_) {
            too_deep_ = true;
            return false;
        }
        stack_.push_back(place(std::move(container)));
        return true;
    }

    json& root_;
    std::size_t depth_limit_;
    // The open containers, outermost first. The pointers stay valid because an array can grow only
    // while it is innermost, when no pointer to one of its items is on the stack, and object
    // members do not move when others are added.
    std::vector<json*> stack_;
    // Set by each key and used by the value right after it. A nested object overwrites it, which
    // does no harm, as the outer object gets a new key before its next value.
    json* slot_ = nullptr;
    std::size_t duplicates_ = 0;
    bool too_deep_ = false;
    std::string error_;
    std::size_t error_offset_ = 0;
};

struct LineColumn {
    std::size_t line = 1;
    std::size_t column = 0;
};

LineColumn line_column(std::string_view text, std::size_t offset) {
    LineColumn at;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++at.line;
            at.column = 0;
        } else {
            ++at.column;
        }
    }
    return at;
}

// Where the nesting first goes past the limit: the byte offset of the opening
// bracket, found by a scan that skips strings. Only run after a refusal.
std::size_t offset_of_excess_depth(std::string_view text, std::size_t limit) {
    // Has to count as the builder does, objects and arrays alike, or the reported position would
    // not be the bracket that was refused.
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Brackets inside strings do not nest. The byte after a backslash is skipped so that an
        // escaped quote does not end the string.
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return i;
        } else if (c == ']' || c == '}') {
            if (depth > 0)
                --depth;
        }
    }
    return text.size();
}

// nlohmann words its errors "[json.exception.parse_error.101] parse error at
// line 3, column 7: syntax error while parsing value - ..."; the loader shows
// "{what} at line {l} column {c}" like every other position it reports.
std::string reword_parse_error(std::string what, std::string_view text, std::size_t offset) {
    // Each prefix is cut only if present, so a message in another form, such as a number overflow
    // without "parse error", keeps its wording.
    if (what.rfind("[json.exception.", 0) == 0) {
        if (std::size_t close = what.find("] "); close != std::string::npos)
            what.erase(0, close + 2);
    }
    if (what.rfind("parse error", 0) == 0) {
        if (std::size_t colon = what.find(": "); colon != std::string::npos)
            what.erase(0, colon + 2);
    }
    LineColumn at = line_column(text, offset);
    return what + " at line " + std::to_string(at.line) + " column " + std::to_string(at.column);
}

} // namespace

Result<json> parse_json_tree(std::string_view text, JsonParseReport* report,
                             std::size_t depth_limit) {
    json root;
    TreeBuilder builder(root, depth_limit);
    bool ok = false;
    try {
        ok = json::sax_parse(text, &builder);
    } catch (const nlohmann::json::exception& e) {
        // An exception caught here brings no byte offset, so the end of the text is given as the
        // position.
        return fail(reword_parse_error(e.what(), text, text.size()));
    }
    if (!ok) {
        if (builder.too_deep()) {
            // The scan returns the bracket's index; adding one makes the count include the bracket
            // itself. With a limit of 1, "[[" gives index 1 and column 2.
            LineColumn at = line_column(text, offset_of_excess_depth(text, depth_limit) + 1);
            return fail("recursion limit exceeded at line " + std::to_string(at.line) + " column " +
                        std::to_string(at.column));
        }
        return fail(reword_parse_error(builder.error(), text, builder.error_offset()));
    }
    // The report may be null, and is written only when the parse succeeds.
    if (report)
        report->duplicate_keys = builder.duplicates();
    return root;
}

} // namespace orvella::file
