/*
 * Turns plug-in descriptors, parameter descriptions and formats into compact JSON and back, and
 * builds and splits the "format:id" keys. The readers share one `json::Cursor` and report bad
 * input by throwing; `read_whole` turns that into a failed result for the public functions, while
 * those in namespace `json` work on a caller's cursor and let the fault through. Field tables,
 * matched by position with the switch statements, drive both the object and the array form.
 */
#include "orvella/plugins/plugin_records.hpp"

#include "plugin_records_json.hpp"

#include "orvella/core/json/json_writer.hpp"
#include "orvella/core/text.hpp"

#include <array>
#include <cmath>

namespace orvella::plugins {

namespace {

// Both tables are indexed by the numeric value of `Format`, so their order must follow the enum
// and each other. Index 2, for example, is "lv2" in a key and "Lv2" in JSON.
constexpr std::array<std::string_view, 5> k_key_words{ "clap", "vst3", "lv2", "au", "vst2" };
constexpr std::array<std::string_view, 5> k_json_words{ "Clap", "Vst3", "Lv2", "Au", "Vst2" };

std::string unknown_variant(std::string_view word) {
    std::string m = "unknown variant `" + std::string(word) + "`, expected one of ";
    for (std::size_t i = 0; i < k_json_words.size(); ++i) {
        if (i > 0)
            m += ", ";
        m += '`';
        m += k_json_words[i];
        m += '`';
    }
    return m;
}

// Takes the format either as a plain string, "Lv2", or as an object with that word as its one key
// and null as the value, {"Lv2": null}.
Format read_format_in(json::Cursor& c) {
    auto by_word = [&](const std::string& word) {
        for (std::size_t i = 0; i < k_json_words.size(); ++i)
            if (k_json_words[i] == word)
                return static_cast<Format>(i);
        c.fail(unknown_variant(word));
    };
    char next = c.peek();
    if (next == '"')
        return by_word(c.read_string("enum Format"));
    if (next == '{') {
        c.expect('{', "an object");
        std::string word;
        if (!c.first_key(word))
            c.fail("expected value");
        Format f = by_word(word);
        // In JSON only null starts with 'n', so one peeked character is enough to turn away other
        // values.
        if (c.peek() != 'n')
            c.fail_type("unit");
        c.describe_next();
        // A second key is an error: {"Lv2": null, "Au": null} does not name one format.
        if (c.next_key(word))
            c.fail("expected `}`");
        return f;
    }
    c.fail_type("enum Format");
}

std::vector<std::string> read_tags(json::Cursor& c) {
    // Peeking first reports a value of another kind as a wrong type rather than as a missing
    // bracket.
    if (c.peek() != '[')
        c.fail_type("a sequence");
    c.expect('[', "a list");
    std::vector<std::string> tags;
    for (bool more = c.first_element(); more; more = c.next_element())
        tags.push_back(c.read_string("a string"));
    return tags;
}

/** Fields by index; the same order serves the object and the array form. */
void read_descriptor_field(json::Cursor& c, std::size_t index, PluginDescriptor& d) {
    // The numbers are positions in `k_descriptor_fields`. `read_record` passes no index past the
    // table, so the default case stands for 7, the tags.
    switch (index) {
    case 0: d.format = read_format_in(c); break;
    case 1: d.id = c.read_string("a string"); break;
    case 2: d.name = c.read_string("a string"); break;
    case 3: d.vendor = c.read_string("a string"); break;
    case 4: d.version = c.read_string("a string"); break;
    case 5: d.path = std::filesystem::path(c.read_string("path string")); break;
    case 6: d.instrument = c.read_bool("a boolean"); break;
    default: d.tags = read_tags(c); break;
    }
}

void read_param_field(json::Cursor& c, std::size_t index, ParamDesc& p) {
    switch (index) {
    case 0: p.id = c.read_u32(); break;
    case 1: p.name = c.read_string("a string"); break;
    case 2: p.module = c.read_string("a string"); break;
    // The three numbers may be null because `write_param_desc` writes null for values JSON cannot
    // hold.
    case 3: p.min = c.read_f64_or_null(); break;
    case 4: p.max = c.read_f64_or_null(); break;
    case 5: p.default_value = c.read_f64_or_null(); break;
    case 6: p.stepped = c.read_bool("a boolean"); break;
    case 7: p.hidden = c.read_bool("a boolean"); break;
    default: p.read_only = c.read_bool("a boolean"); break;
    }
}

// A position here is the field's case number and also its place in the array form, so table and
// switch must change together. Fields that may be left out have to stay last, since `read_record`
// counts the required ones from the front.
constexpr std::array<std::string_view, 8> k_descriptor_fields{ "format", "id",   "name",       "vendor",
                                                               "version", "path", "instrument", "tags" };
constexpr std::array<std::string_view, 9> k_param_fields{ "id",      "name",    "module", "min",      "max",
                                                          "default", "stepped", "hidden", "read_only" };

/** One record in object or array form. `required` fields must appear;
    the rest (trailing ones only) may be left out. */
template <class Record, std::size_t N, class ReadField>
Record read_record(json::Cursor& c, const std::array<std::string_view, N>& fields, std::size_t required,
                   std::string_view struct_name, ReadField read_field) {
    Record r{};
    char next = c.peek();
    if (next == '{') {
        c.expect('{', "an object");
        std::array<bool, N> seen{};
        std::string key;
        for (bool more = c.first_key(key); more; more = c.next_key(key)) {
            std::size_t index = N;
            for (std::size_t i = 0; i < N; ++i)
                if (fields[i] == key)
                    index = i;
            // Unknown keys are skipped with their values, so a record with extra fields still
            // loads. They are not checked for repeats; only known fields are.
            if (index == N) {
                c.skip_value();
                continue;
            }
            if (seen[index])
                c.fail("duplicate field `" + key + "`");
            seen[index] = true;
            read_field(c, index, r);
        }
        // Names the first missing field in table order. An optional field that is absent keeps the
        // value it got from `Record{}`.
        for (std::size_t i = 0; i < required; ++i)
            if (!seen[i])
                c.fail("missing field `" + std::string(fields[i]) + "`");
        return r;
    }
    if (next == '[') {
        c.expect('[', "a list");
        std::string expected = std::string(struct_name) + " with " + std::to_string(N) + " elements";
        std::size_t count = 0;
        for (bool more = c.first_element(); more; more = c.next_element()) {
            // Counts the surplus so that the message gives the true length: for 8 fields and 10
            // elements, `total` starts at 8, rises to 9 and 10, and "invalid length 10" is
            // reported.
            if (count == N) {
                std::size_t total = N;
                do {
                    c.skip_value();
                    ++total;
                } while (c.next_element());
                c.fail("invalid length " + std::to_string(total) + ", expected fewer elements in array");
            }
            read_field(c, count, r);
            ++count;
        }
        // The text names the full number of fields even where fewer are enough: 5 elements for a
        // descriptor give "invalid length 5, expected struct PluginDescriptor with 8 elements".
        if (count < required)
            c.fail("invalid length " + std::to_string(count) + ", expected " + expected);
        return r;
    }
    c.fail_type(struct_name);
}

// The first 7 of the 8 fields are required, so a descriptor without `tags` is read with an empty
// list.
PluginDescriptor read_descriptor(json::Cursor& c) {
    return read_record<PluginDescriptor>(c, k_descriptor_fields, 7, "struct PluginDescriptor",
                                         read_descriptor_field);
}

ParamDesc read_param(json::Cursor& c) {
    return read_record<ParamDesc>(c, k_param_fields, 9, "struct ParamDesc", read_param_field);
}

// Calls `finish` once the value is read, which the nested readers never do, so they can also run
// in the middle of a larger document. Only `JsonFault` becomes a failed result; other exceptions
// pass through.
template <class F>
auto read_whole(std::string_view text, F&& read) -> Result<decltype(read(std::declval<json::Cursor&>()))> {
    try {
        json::Cursor c(text);
        auto value = read(c);
        c.finish();
        return value;
    } catch (const json::JsonFault& fault) {
        return fail(fault.message);
    }
}

// The path is checked before anything is written, so a failure leaves the writer as it was. The
// check is needed because a native file name can be any bytes, while JSON text must be valid
// UTF-8.
Status<> write_descriptor(project_file::JsonWriter& w, const PluginDescriptor& d) {
    std::string path = d.path.native();
    if (!is_valid_utf8(path))
        return fail("path contains invalid UTF-8 characters");
    w.begin_object();
    w.key("format");
    w.string(format_json_word(d.format));
    w.key("id");
    w.string(d.id);
    w.key("name");
    w.string(d.name);
    w.key("vendor");
    w.string(d.vendor);
    w.key("version");
    w.string(d.version);
    w.key("path");
    w.string(path);
    w.key("instrument");
    w.boolean(d.instrument);
    w.key("tags");
    w.begin_array();
    for (const auto& tag : d.tags)
        w.string(tag);
    w.end_array();
    w.end_object();
    return k_ok;
}

// JSON has no form for infinity or NaN, so both become null and cannot be told apart when read
// back.
void f64_or_null(project_file::JsonWriter& w, double v) {
    if (std::isfinite(v))
        w.f64(v);
    else
        w.null();
}

} // namespace

// The index is not checked: `format` must be one of the five values in the table.
std::string_view format_as_str(Format format) noexcept { return k_key_words[static_cast<std::size_t>(format)]; }

std::string_view format_json_word(Format format) noexcept {
    return k_json_words[static_cast<std::size_t>(format)];
}

// Matches the key words exactly, with case: "lv2" is found, "Lv2" is not.
std::optional<Format> parse_format(std::string_view word) noexcept {
    for (std::size_t i = 0; i < k_key_words.size(); ++i)
        if (k_key_words[i] == word)
            return static_cast<Format>(i);
    return std::nullopt;
}

std::string PluginDescriptor::key() const {
    std::string k(format_as_str(format));
    k += ':';
    k += id;
    return k;
}

// Splits at the first colon, so the id may hold more of them: "lv2:urn:x" gives the id "urn:x". An
// empty id is accepted, an unknown format word is not.
std::optional<std::pair<Format, std::string>> parse_plugin_key(std::string_view key) {
    auto colon = key.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    auto format = parse_format(key.substr(0, colon));
    if (!format)
        return std::nullopt;
    return std::pair{ *format, std::string(key.substr(colon + 1)) };
}

std::string unsupported_format_text(Format format) {
    std::string upper(format_as_str(format));
    // Shifts ASCII letters only and needs no locale; digits stay, so "vst3" becomes "VST3".
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return upper + " plugins are not supported yet";
}

Result<std::string> write_plugin_descriptor(const PluginDescriptor& descriptor) {
    project_file::JsonWriter w(project_file::JsonWriter::Layout::compact);
    if (auto s = write_descriptor(w, descriptor); !s)
        return fail(s.error());
    return w.take();
}

// One descriptor with an unwritable path fails the whole list, and the text built so far is
// dropped.
Result<std::string> write_plugin_descriptors(std::span<const PluginDescriptor> descriptors) {
    project_file::JsonWriter w(project_file::JsonWriter::Layout::compact);
    w.begin_array();
    for (const auto& d : descriptors)
        if (auto s = write_descriptor(w, d); !s)
            return fail(s.error());
    w.end_array();
    return w.take();
}

// Returns a plain string because no path is involved, the one part that makes writing a descriptor
// fail.
std::string write_param_desc(const ParamDesc& p) {
    project_file::JsonWriter w(project_file::JsonWriter::Layout::compact);
    w.begin_object();
    w.key("id");
    w.u64(p.id);
    w.key("name");
    w.string(p.name);
    w.key("module");
    w.string(p.module);
    w.key("min");
    f64_or_null(w, p.min);
    w.key("max");
    f64_or_null(w, p.max);
    w.key("default");
    f64_or_null(w, p.default_value);
    w.key("stepped");
    w.boolean(p.stepped);
    w.key("hidden");
    w.boolean(p.hidden);
    w.key("read_only");
    w.boolean(p.read_only);
    w.end_object();
    return w.take();
}

// The result includes the quotes, so it is a complete JSON text that `read_format` takes back.
std::string write_format(Format format) {
    std::string out;
    project_file::append_json_string(out, format_json_word(format));
    return out;
}

Result<PluginDescriptor> read_plugin_descriptor(std::string_view text) { return read_whole(text, read_descriptor); }

// Elements may mix the object and the array form, as each goes through `read_descriptor`. One bad
// element fails the whole list.
Result<std::vector<PluginDescriptor>> read_plugin_descriptors(std::string_view text) {
    return read_whole(text, [](json::Cursor& c) {
        if (c.peek() != '[')
            c.fail_type("a sequence");
        c.expect('[', "a list");
        std::vector<PluginDescriptor> out;
        for (bool more = c.first_element(); more; more = c.next_element())
            out.push_back(read_descriptor(c));
        return out;
    });
}

Result<ParamDesc> read_param_desc(std::string_view text) { return read_whole(text, read_param); }

Result<Format> read_format(std::string_view text) { return read_whole(text, read_format_in); }

namespace json {
// These let other readers and writers embed a record in their own document. A reader here throws
// `JsonFault` on bad input, so the caller has to catch it and to finish the cursor itself.
PluginDescriptor read_descriptor_value(Cursor& c) { return read_descriptor(c); }
ParamDesc read_param_value(Cursor& c) { return read_param(c); }
Format read_format_value(Cursor& c) { return read_format_in(c); }
Status<> write_descriptor_value(project_file::JsonWriter& w, const PluginDescriptor& d) {
    return write_descriptor(w, d);
}
} // namespace json

} // namespace orvella::plugins
