/*
 * Parses JSON text into a nlohmann tree, refuses nesting past a limit, and reports each failure as
 * a JsonFault with a line and column. The library's parser sends events to a builder, which counts
 * the depth and passes them on to the library's tree builder; a false return stops the parse. The
 * builder keeps the reason, and parse then picks either the depth fault, placed by a second scan
 * of the text, or the library's own message taken apart. The two entry points differ only in
 * whether objects keep the order of their keys.
 */
#include "orvella/core/json/bounded_json.hpp"

#include "json/json_places.hpp"

#include <cstdio>
#include <utility>

namespace orvella::json_text {

namespace {

// The library's own tree builder, with the depth counted on the way in: a
// refusal stops the parse at the first bracket past the limit, so no deeper
// value is ever built.
template <class Json>
class BoundedBuilder {
public:
    using number_integer_t = typename Json::number_integer_t;
    using number_unsigned_t = typename Json::number_unsigned_t;
    using number_float_t = typename Json::number_float_t;
    using string_t = typename Json::string_t;
    using binary_t = typename Json::binary_t;

    BoundedBuilder(Json& root, std::size_t limit) : dom_(root, false), limit_(limit) {}

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& text) { return dom_.number_float(v, text); }
    bool string(string_t& v) { return dom_.string(v); }
    bool binary(binary_t& v) { return dom_.binary(v); }
    // enter() runs first, so a refused bracket never reaches dom_.
    bool start_object(std::size_t n) { return enter() && dom_.start_object(n); }
    bool key(string_t& k) { return dom_.key(k); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return enter() && dom_.start_array(n); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }

    // Syntax errors and numbers out of range alike arrive here, as the
    // exception the library would have thrown.
    bool parse_error(std::size_t offset, const std::string&, const nlohmann::detail::exception& e) {
        // Copied, because the exception need not outlive this call.
        error_ = e.what();
        offset_ = offset;
        return false;
    }

    bool too_deep() const noexcept { return too_deep_; }
    const std::string& error() const noexcept { return error_; }
    std::size_t offset() const noexcept { return offset_; }

private:
    // The test comes before the count: with a limit of 2, "[[" passes and a third bracket is
    // refused. A limit of 0 still lets a bare number or string through.
    bool enter() {
        if (depth_ >= limit_) {
            too_deep_ = true;
            return false;
        }
        ++depth_;
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::size_t limit_;
    std::size_t depth_ = 0;
    bool too_deep_ = false;
    std::string error_;
    std::size_t offset_ = 0;
};

// The library words its faults "[json.exception.parse_error.101] parse error
// at line 1, column 2: syntax error while parsing value - ..." or
// "[json.exception.out_of_range.406] number overflow parsing '1e400'"; the
// place is taken from the text when it has one, else from the offset.
JsonFault library_fault(std::string what, std::string_view text, std::size_t offset) {
    JsonFault fault;
    const LineColumn at = line_column(text, offset);
    fault.line = at.line;
    fault.column = at.column;
    const std::string_view whole = what;
    const auto place = whole.find("at line ");
    unsigned long line = 0, column = 0;
    if (place != std::string_view::npos
        && std::sscanf(what.c_str() + place, "at line %lu, column %lu", &line, &column) == 2) {
        fault.line = line;
        fault.column = column;
        const auto colon = whole.find(": ", place);
        fault.description = colon == std::string_view::npos ? "syntax error" : std::string(whole.substr(colon + 2));
    } else {
        // Without a place only the bracketed tag is cut, which leaves "number overflow parsing
        // '1e400'".
        const auto tag = whole.find("] ");
        fault.description = std::string(tag == std::string_view::npos ? whole : whole.substr(tag + 2));
    }
    // Moved last, since whole is a view into what and the description is copied from it above.
    fault.message = std::move(what);
    return fault;
}

template <class Json>
Result<Json, JsonFault> parse(std::string_view text, std::size_t depth_limit) {
    Json root;
    BoundedBuilder<Json> builder(root, depth_limit);
    bool parsed = false;
    try {
        parsed = Json::sax_parse(text, &builder);
    } catch (const nlohmann::json::exception& e) {
        // Not expected from a builder that never throws; still a refusal.
        return fail(library_fault(e.what(), text, text.size()));
    }
    if (parsed)
        return root;
    // Tested before error(), which is empty here: a refusal by enter() ends the parse without a
    // parse_error event.
    if (builder.too_deep()) {
        JsonFault fault;
        const LineColumn at = line_column(text, offset_of_excess_depth(text, depth_limit) + 1);
        fault.description = "recursion limit exceeded";
        fault.line = at.line;
        fault.column = at.column;
        fault.message = fault.placed();
        return fail(std::move(fault));
    }
    return fail(library_fault(builder.error(), text, builder.offset()));
}

} // namespace

std::string JsonFault::placed() const {
    return description + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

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

std::size_t offset_of_excess_depth(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // The byte after a backslash is skipped, so an escaped quote does not end the string.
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
            // An unmatched closing bracket is ignored; depth is unsigned and would wrap below 0.
            if (depth > 0)
                --depth;
        }
    }
    return text.size();
}

Result<nlohmann::json, JsonFault> parse_bounded(std::string_view text, std::size_t depth_limit) {
    return parse<nlohmann::json>(text, depth_limit);
}

Result<nlohmann::ordered_json, JsonFault> parse_bounded_ordered(std::string_view text, std::size_t depth_limit) {
    return parse<nlohmann::ordered_json>(text, depth_limit);
}

} // namespace orvella::json_text
