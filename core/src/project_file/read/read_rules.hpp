#pragma once
// The rules every project-file reader follows: the failure texts, the value
// forms (integers of a width, floats, texts, lists, pairs, colours, maps) and
// the keys of maps written as numbers. Inside the readers a failure is thrown
// as ReadError and travels up unchanged; the public readers turn it into a
// Result at their edge. Values are taken from the tree, texts moved out.  [any]

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::project_file {

using json = nlohmann::json;

/** The one failure of the readers: the message the user sees. */
struct ReadError {
    std::string message;
};

/** How a failure describes what it found. Values that the audio edit reader
    copied out of an entry word a null as "unit value" and a too long array
    as "{n} elements in sequence"; everything else uses the tree wording. */
enum class Wording { tree, buffered };

// ---- message texts -------------------------------------------------------

/** The shortest text that reads back as x: whole numbers keep ".0", very large
    and very small magnitudes take an exponent ("1e39", "1.5e-7"). */
std::string format_float(double x);
/** The same for a 32-bit float, by its own shortest digits ("0.1", "65.0"). */
std::string format_f32(float x);

/** What a failure says it found: "null", "boolean `true`", "integer `7`",
    "floating point `4.0`", "string \"a\"", "sequence" or "map". */
std::string describe(const json& v, Wording wording = Wording::tree);

[[noreturn]] void fail_invalid_type(const json& found, std::string_view expected,
                                    Wording wording = Wording::tree);
[[noreturn]] void fail_invalid_type_text(std::string_view unexpected, std::string_view expected);
[[noreturn]] void fail_invalid_value(std::string_view unexpected, std::string_view expected);
[[noreturn]] void fail_invalid_length(std::size_t n, std::string_view expected);
[[noreturn]] void fail_missing_field(std::string_view key);
[[noreturn]] void fail_unknown_variant(std::string_view name,
                                       std::span<const std::string_view> names);
[[noreturn]] void fail_custom(std::string message);

/** "`a`", "`a` or `b`", "one of `a`, `b`, `c`". */
std::string variant_list(std::span<const std::string_view> names);

/** The expected text of a too long array. */
std::string too_long_text(std::size_t keys, Wording wording);

// ---- value forms ---------------------------------------------------------

bool read_bool(const json& v, Wording wording = Wording::tree);
std::uint8_t read_u8(const json& v, Wording wording = Wording::tree);
std::uint16_t read_u16(const json& v, Wording wording = Wording::tree);
std::uint32_t read_u32(const json& v, Wording wording = Wording::tree);
std::uint64_t read_u64(const json& v, Wording wording = Wording::tree);
float read_f32(const json& v, Wording wording = Wording::tree);
double read_f64(const json& v, Wording wording = Wording::tree);
/** Moves the text out of the tree. */
std::string read_string(json& v, Wording wording = Wording::tree);
/** A file path: a text kept as written (expected text "path string"). */
std::string read_path_text(json& v, Wording wording = Wording::tree);

/** A fixed-size tuple given as an array: the elements present are read
    before a short array is refused (invalid length with their count and
    `expected`), a long one is refused after the N elements were read. */
template <std::size_t N, class F>
void read_tuple(json& v, std::string_view expected, F&& element) {
    if (!v.is_array())
        fail_invalid_type(v, expected);
    auto& items = v.get_ref<json::array_t&>();
    for (std::size_t i = 0; i < N; ++i) {
        if (i >= items.size())
            fail_invalid_length(i, expected);
        element(i, items[i]);
    }
    if (items.size() > N)
        fail_invalid_length(items.size(), "fewer elements in array");
}

/** A pair given as a two-element array, [first, second], each element read
    by its own reader (expected text "a tuple of size 2"). */
template <class First, class Second>
auto read_pair(json& v, First&& first, Second&& second)
    -> std::pair<decltype(first(v)), decltype(second(v))> {
    std::pair<decltype(first(v)), decltype(second(v))> pair{};
    read_tuple<2>(v, "a tuple of size 2", [&](std::size_t i, json& item) {
        if (i == 0)
            pair.first = first(item);
        else
            pair.second = second(item);
    });
    return pair;
}

/** A pair of unsigned 64-bit integers, [first, second]. */
std::pair<std::uint64_t, std::uint64_t> read_u64_pair(json& v);
/** Three integers 0 to 255: red, green, blue. */
std::array<std::uint8_t, 3> read_color(json& v);

/** The elements of a JSON array (expected text "a sequence"). */
json::array_t& expect_array(json& v, Wording wording = Wording::tree);
/** The members of a JSON object (expected text "a map"). */
json::object_t& expect_object(json& v, Wording wording = Wording::tree);

/** A list: every element read by `element`, in order. */
template <class F>
auto read_list(json& v, F&& element, Wording wording = Wording::tree) {
    auto& items = expect_array(v, wording);
    std::vector<decltype(element(items.front()))> out;
    out.reserve(items.size());
    for (json& item : items)
        out.push_back(element(item));
    return out;
}

/** Null is absent; anything else is read by `inner`. */
template <class F>
auto read_optional(json& v, F&& inner) -> std::optional<decltype(inner(v))> {
    if (v.is_null())
        return std::nullopt;
    return inner(v);
}

/** A map with text keys, in key order, each value read by `value`. */
template <class F>
auto read_text_map(json& v, F&& value) {
    std::map<std::string, decltype(value(v))> out;
    for (auto& [key, item] : expect_object(v))
        out.emplace_hint(out.end(), key, value(item));
    return out;
}

/** Turns the key of a map written as numbers into its number: the decimal
    digits of an unsigned integer no larger than `max`, nothing around them.
    `width` names the width in messages ("u64", "u8"). Failures inside the
    number say where in the key they happened ("... at line 1 column 3"). */
std::uint64_t parse_number_map_key(std::string_view key, std::uint64_t max, std::string_view width);

/** A map keyed by 64-bit numbers: keys visited in text order, result in number order. */
template <class F>
auto read_number_map(json& v, F&& value, std::uint64_t max = UINT64_MAX,
                     std::string_view width = "u64") {
    std::map<std::uint64_t, decltype(value(v))> out;
    for (auto& [key, item] : expect_object(v)) {
        std::uint64_t id = parse_number_map_key(key, max, width);
        out.insert_or_assign(id, value(item));
    }
    return out;
}

} // namespace orvella::project_file
