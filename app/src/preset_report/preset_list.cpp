/*
 * Turns presets into JSON text and such text back into presets. Writing walks the sorted maps and
 * emits the nested containers as it goes. Reading descends level by level: each method checks the
 * kind of the next value, steps into it and consumes it whole before its caller goes on. Syntax
 * faults and wrong shapes leave by one exception type, which the parsing entry turns into a
 * returned error. Reading from a file adds a size limit, a UTF-8 check and the path around the
 * cause.
 */
#include "preset_report/preset_list.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/json/json_writer.hpp"
#include "orvella/core/json/strict_json.hpp"
#include "orvella/core/numeric.hpp"
#include "orvella/core/text.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/presets/preset_lookups.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace orvella::app {

namespace {

// Every factory preset of every processor is a few hundred kilobytes.
constexpr std::uint64_t k_max_preset_list_bytes = std::uint64_t{ 64 } << 20;

struct ListFault {
    std::string message;
};

// The switch has no default label, so a compiler can warn when an enumerator is left without a
// wording; the return after it serves a value that matches no case. A comma with nothing after it
// is worded by what had to follow: a value in an array, a key in an object.
std::string fault_wording(strict_json::Fault fault) {
    using strict_json::Fault;
    switch (fault) {
    case Fault::EndBeforeValue:
    case Fault::EndAfterArrayOpen:
    case Fault::EndInString:
    case Fault::EndInEscape:
    case Fault::EndAfterElement:
    case Fault::EndBeforeKey:
    case Fault::EndBeforeColon:
    case Fault::EndAfterMember: return "the text ends too soon";
    case Fault::ControlInString: return "a control character in a string";
    case Fault::BadEscape:
    case Fault::LoneLowSurrogate:
    case Fault::MissingLowSurrogate:
    case Fault::BadLowSurrogate: return "an invalid escape";
    case Fault::BadUtf8: return "a string that is not UTF-8";
    case Fault::ExpectedValue:
    case Fault::BadNull:
    case Fault::BadBoolean:
    case Fault::TrailingCommaInArray: return "expected a value";
    case Fault::MissingDigits:
    case Fault::BadNumber: return "an invalid number";
    case Fault::ExpectedColon: return "expected `:`";
    case Fault::ExpectedCommaOrBrace: return "expected `,` or `}`";
    case Fault::ExpectedCommaOrBracket: return "expected `,` or `]`";
    case Fault::KeyNotString:
    case Fault::TrailingCommaInObject: return "a key must be a string";
    case Fault::TooDeep: return "nested too deep";
    case Fault::TrailingCharacters: return "trailing characters";
    }
    return "invalid JSON";
}

std::string place_text(strict_json::Place where) {
    return " at line " + std::to_string(where.line) + " column " + std::to_string(where.column());
}

/** Reads the document's shape as it goes; every fault is thrown as a
    ListFault with its place and caught in parse_preset_list. */
class ListReader final : public strict_json::Reader {
public:
    // A well-formed list nests four containers: the processors object, a preset array, one
    // preset's array and its parameters object. A limit of 8 leaves room for that and still bounds
    // the input.
    explicit ListReader(std::string_view text) : Reader(text, { .max_depth = 8, .check_utf8 = true }) {}

    PresetList document() {
        PresetList out;
        expect(strict_json::Kind::Object, "an object of processors");
        step();
        std::string id;
        // A processor given twice has its earlier list replaced, not extended, because the whole
        // vector is assigned.
        for (bool more = first_key(id); more; more = next_key(id))
            out[id] = presets();
        finish();
        return out;
    }

private:
    [[noreturn]] void raise(strict_json::Fault fault, strict_json::Place where) override {
        throw ListFault{ fault_wording(fault) + place_text(where) };
    }
    // For text that may be sound JSON but has the wrong shape, where `raise` reports faults of the
    // syntax. Both throw ListFault, so one handler catches either.
    [[noreturn]] void wrong(std::string_view expected) {
        peek();
        throw ListFault{ "expected " + std::string(expected) + place_text(here()) };
    }
    void expect(strict_json::Kind kind, std::string_view what) {
        if (next_kind() != kind)
            wrong(what);
    }

    std::vector<ReportPreset> presets() {
        expect(strict_json::Kind::Array, "an array of presets");
        step();
        std::vector<ReportPreset> list;
        for (bool more = first_element(); more; more = next_element()) {
            expect(strict_json::Kind::Array, "a preset [name, {parameters}]");
            step();
            // A preset must have exactly two elements. `[]` fails at the missing name, `["Warm"]`
            // at the missing parameters, and `["Warm", {}, 1]` at the third element.
            ReportPreset preset;
            if (!first_element())
                wrong("a preset name");
            expect(strict_json::Kind::String, "a preset name");
            string_into(preset.first);
            if (!next_element())
                wrong("the preset's parameters");
            preset.second = params();
            if (next_element())
                wrong("`]` after the parameters");
            list.push_back(std::move(preset));
        }
        return list;
    }

    std::map<std::string, float> params() {
        expect(strict_json::Kind::Object, "an object of parameters");
        step();
        std::map<std::string, float> out;
        std::string key;
        for (bool more = first_key(key); more; more = next_key(key)) {
            // null is what the dump writes for a value that is not finite:
            // no number to measure with.
            if (next_kind() != strict_json::Kind::Number)
                wrong("a number");
            out[key] = number();
        }
        return out;
    }

    // Parses as double first and narrows last. On a range error from_chars leaves `value`
    // untouched, at 0.0, so the text itself has to tell too large from too small. "1e400" has no
    // minus after the `e` and becomes infinity, then the largest float; "1e-400" has one and
    // becomes zero. The search starts at the `e`, so the minus in front of "-1e400" is not taken
    // for a small exponent.
    float number() {
        const strict_json::NumberToken token = number_token();
        double value = 0.0;
        const auto [end, error] = std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
        if (error == std::errc::result_out_of_range) {
            const auto e = token.text.find_first_of("eE");
            const bool tiny = e != std::string_view::npos && token.text.find('-', e) != std::string_view::npos;
            value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
            if (token.negative)
                value = -value;
        }
        (void)end;
        // Past the float range a value is the largest float of its sign, as
        // a project reads it: an infinity would be written back as null,
        // which no reader takes, and the range of each parameter is applied
        // where the value meets its processor.
        return saturate_to_finite(narrow_to_f32(value));
    }
};

} // namespace

// Presets of "eq" holding one named "Warm" with mix at 0.5 come out, spacing aside, as
// {"eq":[["Warm",{"mix":0.5}]]}. A preset is an array and not an object so that its name stays
// first and two presets may share a name.
std::string preset_list_text(const PresetList& presets) {
    project_file::JsonWriter writer;
    writer.begin_object();
    for (const auto& [id, list] : presets) {
        writer.key(id);
        writer.begin_array();
        for (const auto& [name, params] : list) {
            writer.begin_array();
            writer.string(name);
            writer.begin_object();
            for (const auto& [key, value] : params) {
                writer.key(key);
                if (std::isfinite(value))
                    writer.f32(value);
                else
                    writer.null();
            }
            writer.end_object();
            writer.end_array();
        }
        writer.end_array();
    }
    writer.end_object();
    return writer.take();
}

void dump_factory_presets(std::span<const std::string> effects, std::FILE* out) {
    PresetList presets;
    for (const dsp::ProcessorDescriptor& descriptor : dsp::builtin_descriptors()) {
        if (!effects.empty() && std::ranges::find(effects, descriptor.id) == effects.end())
            continue;
        // The entry is made before the table is read, so a chosen processor without factory
        // presets is still listed, with an empty array.
        auto& list = presets[descriptor.id];
        for (auto& [name, params] : editors::factory_preset_table(descriptor.id))
            list.emplace_back(std::move(name), std::move(params));
    }
    const std::string text = preset_list_text(presets) + "\n";
    std::fwrite(text.data(), 1, text.size(), out);
}

// Only ListFault is turned into an error here; another exception, such as a failed allocation,
// passes on to the caller.
Result<PresetList, ModeError> parse_preset_list(std::string_view text) {
    try {
        ListReader reader(text);
        return reader.document();
    } catch (const ListFault& fault) {
        return fail(ModeError(fault.message));
    }
}

Result<PresetList, ModeError> read_preset_list(const std::filesystem::path& path) {
    auto bytes = read_whole_file(path, k_max_preset_list_bytes);
    if (!bytes) {
        // A system error number is worded by the system's text. EFBIG is kept out of that, as is
        // an error without a number, so that the message carried by the error itself is shown,
        // which for a file over the limit tells the size allowed.
        const ProjectFileError& error = bytes.error();
        // The system's own text, as the rest of the report words it.
        const bool numbered = error.os_error != 0 && error.os_error != EFBIG;
        return fail(ModeError(numbered ? std::error_code(error.os_error, std::generic_category()).message()
                                       : error.message)
                        .within(path.string()));
    }
    const std::string& text = *bytes;
    // Checked over the whole file before parsing, so bad bytes anywhere give this one message and
    // not the reader's fault with a line and column. The reader's own check still matters to
    // callers of parse_preset_list, who skip this step.
    if (!is_valid_utf8(text))
        return fail(ModeError("stream did not contain valid UTF-8").within(path.string()));
    auto list = parse_preset_list(text);
    if (!list)
        return fail(list.error().within(path.string()));
    return list;
}

} // namespace orvella::app
