#include "orvella/core/project_file/read/json_tree.hpp"

#include "json/json_places.hpp"

#include <string>
#include <utility>
#include <vector>

namespace orvella::project_file {
namespace {

using json = nlohmann::json;
using json_text::line_column;
using json_text::LineColumn;
using json_text::offset_of_excess_depth;

// Builds the tree from parser events. nlohmann's own DOM builder would keep
// "-0" as the integer 0 and has no depth limit, hence this small one.
class TreeBuilder {
public:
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
        if (stack_.size() >= depth_limit_) {
            too_deep_ = true;
            return false;
        }
        stack_.push_back(place(std::move(container)));
        return true;
    }

    json& root_;
    std::size_t depth_limit_;
    std::vector<json*> stack_;
    json* slot_ = nullptr;
    std::size_t duplicates_ = 0;
    bool too_deep_ = false;
    std::string error_;
    std::size_t error_offset_ = 0;
};

// Where the one value at the start of `text` ends: the text is known to
// begin with a whole JSON value (the parser took it), so only its extent is
// found here, by the same token rules: a number ends where the number syntax
// does ("5-3" is 5 and then trailing text), a literal after its letters.
std::size_t end_of_value(std::string_view text) {
    std::size_t i = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") // the parser skips a byte order mark
        i = 3;
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < text.size() && is_space(text[i]))
        ++i;
    if (i >= text.size())
        return i;
    char first = text[i];
    if (first == '{' || first == '[' || first == '"') {
        std::size_t depth = 0;
        bool in_string = false;
        for (; i < text.size(); ++i) {
            char c = text[i];
            if (in_string) {
                if (c == '\\')
                    ++i;
                else if (c == '"') {
                    in_string = false;
                    if (depth == 0)
                        return i + 1;
                }
            } else if (c == '"') {
                in_string = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return i + 1;
            }
        }
        return text.size();
    }
    if (first == 't' || first == 'n')
        return i + 4;
    if (first == 'f')
        return i + 5;
    if (text[i] == '-')
        ++i;
    if (i < text.size() && text[i] == '0')
        ++i;
    else
        while (i < text.size() && is_digit(text[i]))
            ++i;
    if (i + 1 < text.size() && text[i] == '.' && is_digit(text[i + 1])) {
        ++i;
        while (i < text.size() && is_digit(text[i]))
            ++i;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && is_digit(text[j])) {
            i = j;
            while (i < text.size() && is_digit(text[i]))
                ++i;
        }
    }
    return i;
}

// nlohmann words its errors "[json.exception.parse_error.101] parse error at
// line 3, column 7: syntax error while parsing value - ..."; the loader shows
// "{what} at line {l} column {c}" like every other position it reports.
std::string reword_parse_error(std::string what, std::string_view text, std::size_t offset) {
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
        // Not strict: the parser stops after the value, and whatever follows
        // is judged here, so that it is reported where it begins.
        ok = json::sax_parse(text, &builder, json::input_format_t::json, false);
    } catch (const nlohmann::json::exception& e) {
        return fail(reword_parse_error(e.what(), text, text.size()));
    }
    if (!ok) {
        if (builder.too_deep()) {
            LineColumn at = line_column(text, offset_of_excess_depth(text, depth_limit) + 1);
            return fail("recursion limit exceeded at line " + std::to_string(at.line) + " column " +
                        std::to_string(at.column));
        }
        return fail(reword_parse_error(builder.error(), text, builder.error_offset()));
    }
    std::size_t end = end_of_value(text);
    while (end < text.size() &&
           (text[end] == ' ' || text[end] == '\t' || text[end] == '\n' || text[end] == '\r'))
        ++end;
    if (end < text.size()) {
        LineColumn at = line_column(text, end + 1);
        return fail("trailing characters at line " + std::to_string(at.line) + " column " +
                    std::to_string(at.column));
    }
    if (report)
        report->duplicate_keys = builder.duplicates();
    return root;
}

} // namespace orvella::project_file
