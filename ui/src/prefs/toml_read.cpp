/*
 * Turns the nodes of a parsed TOML document into typed values and describes those that do not fit.
 * The value functions throw a ReadFault at the first mismatch, carrying a message and a pointer to
 * the node, so the document must outlive the fault. read_record matches a table or an array
 * against a list of field rules and runs each read through Reader::field. That method tracks the
 * key path and either records the fault as a problem and carries on, or passes it outwards with
 * its key added.
 */
#include "prefs/toml_read.hpp"

#include "orvella/ui/prefs/preferences_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace orvella::ui::prefs_read {

namespace {

std::string format_f64(double x) {
    if (std::isnan(x))
        return std::signbit(x) ? "-nan" : "nan";
    if (std::isinf(x))
        return x < 0 ? "-inf" : "inf";
    // The shortest text that reads back as the same double takes at most 24 characters, so the
    // buffer is ample.
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
    std::string text(buffer, end);
    // Whole numbers come out without a point: 2 becomes 2.0, so that a message cannot confuse it
    // with an integer. A text with an exponent, such as 1e+20, is left alone.
    if (text.find_first_of(".eE") == std::string::npos)
        text += ".0";
    return text;
}

std::string tick(std::string_view s) {
    std::string t = "`";
    t += s;
    t += '`';
    return t;
}

// Gives `A` for one name, `A` or `B` for two, and one of `A`, `B`, `C` for three.
std::string variant_list(std::span<const std::string_view> names) {
    if (names.size() == 1)
        return tick(names[0]);
    if (names.size() == 2)
        return tick(names[0]) + " or " + tick(names[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += tick(names[i]);
    }
    return out;
}

template <class T>
T read_unsigned(const toml::node& v, std::string_view width) {
    const auto* i = v.as_integer();
    if (i == nullptr)
        fail_invalid_type(v, width);
    const std::int64_t x = i->get();
    // The sign is tested first because the cast makes -1 the largest 64-bit value, which the
    // second test would accept for a 64-bit T. A number out of range, such as 256 for u8, is an
    // invalid value, not an invalid type.
    if (x < 0 || static_cast<std::uint64_t>(x) > std::numeric_limits<T>::max())
        fail_invalid_value(v, width);
    return static_cast<T>(x);
}

// An empty table or array counts as no data, so a variant without data may also be written as a
// key with {} or [].
bool is_empty_unit(const toml::node& v) {
    if (const auto* t = v.as_table())
        return t->empty();
    if (const auto* a = v.as_array())
        return a->empty();
    return false;
}

} // namespace

// ---- failures ----------------------------------------------------------------

std::string describe(const toml::node& v) {
    switch (v.type()) {
    case toml::node_type::string:
        return "string \"" + v.as_string()->get() + "\"";
    case toml::node_type::integer:
        return "integer " + tick(std::to_string(v.as_integer()->get()));
    case toml::node_type::floating_point:
        return "floating point " + tick(format_f64(v.as_floating_point()->get()));
    case toml::node_type::boolean:
        return std::string("boolean ") + (v.as_boolean()->get() ? "`true`" : "`false`");
    case toml::node_type::array:
        return "sequence";
    case toml::node_type::table:
        return "map";
    default:
        // Dates, times and date-times share one word.
        return "datetime";
    }
}

// Always throws. The readers below depend on that, since they use their pointer right after the
// null check.
void fail_invalid_type(const toml::node& found, std::string_view expected) {
    std::string m = "invalid type: " + describe(found) + ", expected ";
    m += expected;
    throw ReadFault{ std::move(m), &found };
}

void fail_invalid_value(const toml::node& found, std::string_view expected) {
    std::string m = "invalid value: " + describe(found) + ", expected ";
    m += expected;
    throw ReadFault{ std::move(m), &found };
}

void fail_invalid_length(const toml::node& at, std::size_t n, std::string_view expected) {
    std::string m = "invalid length " + std::to_string(n) + ", expected ";
    m += expected;
    throw ReadFault{ std::move(m), &at };
}

// A missing key has no node of its own, so the fault points at the record that lacks it.
void fail_missing_field(const toml::node& record, std::string_view key) {
    throw ReadFault{ "missing field " + tick(key), &record };
}

void fail_unknown_variant(const toml::node& at, std::string_view name,
                          std::span<const std::string_view> names) {
    throw ReadFault{ "unknown variant " + tick(name) + ", expected " + variant_list(names), &at };
}

// ---- value forms ---------------------------------------------------------------

bool read_bool(const toml::node& v) {
    const auto* b = v.as_boolean();
    if (b == nullptr)
        fail_invalid_type(v, "a boolean");
    return b->get();
}

std::uint8_t read_u8(const toml::node& v) { return read_unsigned<std::uint8_t>(v, "u8"); }
std::uint16_t read_u16(const toml::node& v) { return read_unsigned<std::uint16_t>(v, "u16"); }
std::uint32_t read_u32(const toml::node& v) { return read_unsigned<std::uint32_t>(v, "u32"); }
std::uint64_t read_u64(const toml::node& v) { return read_unsigned<std::uint64_t>(v, "u64"); }

// Needs no range check, as TOML integers are already signed 64-bit.
std::int64_t read_i64(const toml::node& v) {
    const auto* i = v.as_integer();
    if (i == nullptr)
        fail_invalid_type(v, "i64");
    return i->get();
}

float read_f32(const toml::node& v) {
    // Whole numbers may be written without a point: 2 is read as 2.0.
    if (const auto* i = v.as_integer())
        return static_cast<float>(i->get());
    if (const auto* f = v.as_floating_point())
        return static_cast<float>(f->get());
    fail_invalid_type(v, "f32");
}

std::string read_string(const toml::node& v) {
    const auto* s = v.as_string();
    if (s == nullptr)
        fail_invalid_type(v, "a string");
    return s->get();
}

std::filesystem::path read_path(const toml::node& v) {
    const auto* s = v.as_string();
    if (s == nullptr)
        fail_invalid_type(v, "path string");
    return std::filesystem::path(s->get());
}

const toml::array& expect_array(const toml::node& v) {
    const auto* a = v.as_array();
    if (a == nullptr)
        fail_invalid_type(v, "a sequence");
    return *a;
}

// Accepts two forms: a string, which names a variant without data and leaves the payload null, or
// a table with one key, whose value is the payload. The payload points into the document.
VariantTag read_variant(const toml::node& v, std::string_view enum_name) {
    if (const auto* s = v.as_string())
        return VariantTag{ s->get(), nullptr };
    if (const auto* t = v.as_table()) {
        if (t->size() != 1)
            fail_invalid_length(v, t->size(), "a table with a single variant key");
        // Runs exactly once, as the size was checked above.
        for (const auto& [key, value] : *t)
            return VariantTag{ key.str(), &value };
    }
    fail_invalid_type(v, "enum " + std::string(enum_name));
}

// Returns the position in `names`, so the order of that list gives the result its meaning.
std::size_t read_unit_variant(const toml::node& v, std::string_view enum_name,
                              std::span<const std::string_view> names) {
    const VariantTag tag = read_variant(v, enum_name);
    const auto found = std::find(names.begin(), names.end(), tag.name);
    if (found == names.end())
        fail_unknown_variant(v, tag.name, names);
    if (tag.payload != nullptr && !is_empty_unit(*tag.payload))
        fail_invalid_type(*tag.payload, "unit variant");
    return static_cast<std::size_t>(found - names.begin());
}

std::vector<std::pair<std::string_view, const toml::node*>> entries_in_text_order(const toml::table& t) {
    std::vector<std::pair<std::string_view, const toml::node*>> out;
    out.reserve(t.size());
    for (const auto& [key, value] : t)
        out.emplace_back(key.str(), &value);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        const auto& pa = a.second->source().begin;
        const auto& pb = b.second->source().begin;
        return std::pair(pa.line, pa.column) < std::pair(pb.line, pb.column);
    });
    return out;
}

// ---- records -------------------------------------------------------------------

void Reader::field(std::string_view key, bool falls_back, const std::function<void()>& read) {
    // The key stays on the path while `read` runs, so a problem reported by a nested field gets
    // its full path.
    path_.emplace_back(key);
    try {
        read();
    } catch (ReadFault& fault) {
        path_.pop_back();
        // A fault leaving the field takes its key along. Inner fields add theirs first, hence the
        // insertion at the front: size, then window, gives window.size. While strict_ is above
        // zero, even fields that could fall back pass their faults on.
        if (!falls_back || strict_ > 0) {
            fault.keys.insert(fault.keys.begin(), std::string(key));
            throw;
        }
        // Put back for the report, which joins the path with the fault's own keys, and removed
        // again below.
        path_.emplace_back(key);
        report(fault);
    }
    path_.pop_back();
}

std::string_view Reader::line_text(std::size_t line) {
    // The text is split once, on first use. Even an empty text yields one line, so an empty list
    // means it has not been split yet.
    if (lines_.empty()) {
        std::size_t start = 0;
        // The comparison includes the end, so a text that ends in a newline gets a last empty line
        // and a position there can still be shown.
        while (start <= text_.size()) {
            std::size_t end = text_.find('\n', start);
            if (end == std::string_view::npos)
                end = text_.size();
            std::string_view l = text_.substr(start, end - start);
            if (!l.empty() && l.back() == '\r')
                l.remove_suffix(1);
            lines_.push_back(l);
            start = end + 1;
        }
    }
    return line >= 1 && line <= lines_.size() ? lines_[line - 1] : std::string_view{};
}

void Reader::report(const ReadFault& fault) {
    std::string keys;
    for (const auto& k : path_) {
        if (!keys.empty())
            keys += '.';
        keys += k;
    }
    for (const auto& k : fault.keys) {
        if (!keys.empty())
            keys += '.';
        keys += k;
    }
    const toml::source_position where =
        fault.at != nullptr ? fault.at->source().begin : toml::source_position{};
    std::string out;
    // Line numbers start at 1, so 0 means the position is unknown and the message goes without an
    // excerpt.
    if (where.line == 0) {
        out = fault.message + " in " + tick(keys);
    } else {
        const std::string number = std::to_string(where.line);
        const std::string gutter(number.size(), ' ');
        out = "TOML parse error at line " + number + ", column " + std::to_string(where.column) +
              "\n" + gutter + " |\n" + number + " | ";
        out += line_text(where.line);
        // Column 5 puts four blanks before the caret. Column 0 is handled apart because
        // subtracting from an unsigned zero would wrap round.
        out += "\n" + gutter + " | " + std::string(where.column > 0 ? where.column - 1 : 0, ' ') +
               "^\n" + fault.message + " in " + tick(keys) + "\n";
    }
    problems_.push_back(std::move(out));
}

// Reads a record from a table by key, or from an array by position in the order of `fields`.
void read_record(Reader& r, const toml::node& v, std::string_view record,
                 std::span<const FieldRule> fields, std::size_t min_elements) {
    std::vector<bool> seen(fields.size(), false);
    if (const auto* t = v.as_table()) {
        for (const auto& [key, value] : entries_in_text_order(*t)) {
            // A key that matches no rule is skipped without a problem.
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (fields[i].key != key)
                    continue;
                // Marked before the read, so a field that fails and falls back is not reported as
                // missing as well.
                seen[i] = true;
                const toml::node& node = *value;
                r.field(key, fields[i].falls_back, [&] { fields[i].read(node); });
                break;
            }
        }
        // Checked after the loop, so the fields present have been read by the time a missing one
        // throws.
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].required && !seen[i])
                fail_missing_field(v, fields[i].key);
        return;
    }
    if (const auto* a = v.as_array()) {
        // The array form goes by `min_elements` instead of the required flags. With four fields
        // and a minimum of three, two elements fail, three leave the last field unread, and a
        // fifth is ignored.
        if (a->size() < min_elements)
            fail_invalid_length(v, a->size(),
                                std::string(record) + " with " + std::to_string(fields.size()) +
                                    " elements");
        const std::size_t n = std::min(a->size(), fields.size());
        for (std::size_t i = 0; i < n; ++i) {
            const toml::node& node = *a->get(i);
            r.field(fields[i].key, fields[i].falls_back, [&] { fields[i].read(node); });
        }
        return;
    }
    fail_invalid_type(v, record);
}

} // namespace orvella::ui::prefs_read
