#include "control/argument_check.hpp"

#include "orvella/core/text.hpp"
#include "orvella/ui/control/tool_catalogue.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace orvella::ui {

namespace {

// As JSON Schema has it, 4.0 is an integer: the tool's own reader then says
// whether it takes it (an id must be written 4).
bool schema_integral(const json& value) {
    if (value.is_number_integer())
        return true;
    if (!value.is_number_float())
        return false;
    const double number = value.get<double>();
    return std::isfinite(number) && std::trunc(number) == number;
}

/** A schema's "type" word, what it lets through, and that in the words of
    the answer. */
struct SchemaType {
    std::string_view word;
    bool (*fits)(const json&);
    std::string_view words;
};
constexpr SchemaType k_schema_types[] = {
    { "number", [](const json& v) { return v.is_number(); }, "a number" },
    { "integer", schema_integral, "a whole number" },
    { "boolean", [](const json& v) { return v.is_boolean(); }, "true or false" },
    { "string", [](const json& v) { return v.is_string(); }, "a text" },
    { "object", [](const json& v) { return v.is_object(); }, "an object" },
    { "array", [](const json& v) { return v.is_array(); }, "an array" },
};

/** "a, b or c" of an enum's texts. */
std::string enum_listed(const json& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0)
            out += i + 1 == values.size() ? " or " : ", ";
        out += values[i].is_string() ? values[i].get<std::string>() : values[i].dump();
    }
    return out;
}

bool enum_holds(const json& value, const json& values, bool any_case) {
    return std::any_of(values.begin(), values.end(), [&](const json& allowed) {
        if (any_case && value.is_string() && allowed.is_string())
            return equal_ignoring_ascii_case(value.get_ref<const std::string&>(), allowed.get_ref<const std::string&>());
        return value == allowed;
    });
}

/** What is wrong with one value under `schema`, as the words after the
    argument's name; none when it fits. */
std::optional<std::string> schema_value_error(const json& value, const json& schema, bool any_case) {
    if (!schema.is_object())
        return std::nullopt;
    // A listed argument of the wrong kind is told its list: the list says
    // more than "a text".
    if (const auto values = schema.find("enum"); values != schema.end() && values->is_array())
        if (!enum_holds(value, *values, any_case))
            return ": " + enum_listed(*values);
    if (const auto type = schema.find("type"); type != schema.end() && type->is_string())
        for (const SchemaType& known : k_schema_types)
            if (known.word == type->get_ref<const std::string&>() && !known.fits(value))
                return " must be " + std::string(known.words);
    return std::nullopt;
}

std::optional<std::string> schema_argument_error(std::string_view key, const json& value, const json& schema,
                                                 bool any_case) {
    const std::string name = "`" + std::string(key) + "`";
    if (auto wrong = schema_value_error(value, schema, any_case))
        return name + *wrong;
    if (!value.is_array() || !schema.is_object())
        return std::nullopt;
    if (const auto most = schema.find("maxItems"); most != schema.end() && most->is_number_integer())
        if (const auto limit = most->get<std::int64_t>();
            limit >= 0 && value.size() > static_cast<std::uint64_t>(limit))
            return name + " takes at most " + std::to_string(limit) + " items";
    if (const auto items = schema.find("items"); items != schema.end())
        for (const json& item : value)
            if (auto wrong = schema_value_error(item, *items, any_case))
                return "each of " + name + *wrong;
    return std::nullopt;
}

/** The arguments that keep matching their lists ignoring letter case, as
    their tools have always read them: Express Mix takes its window's style
    names ("Punchy") as well as the listed ones. */
struct CaseBlindArgument {
    std::string_view tool;
    std::string_view argument;
};
constexpr CaseBlindArgument k_case_blind_arguments[] = { { "express_mix", "style" } };

/** Every listed tool's "inputSchema" by name, built once from both
    catalogues; a tool listed in both has the same schema in each.  [any] */
const std::map<std::string, json, std::less<>>& catalogue_input_schemas() {
    static const auto* const table = [] {
        auto* schemas = new std::map<std::string, json, std::less<>>;
        for (const bool in_window : { false, true })
            for (const json& tool : project_tool_catalogue(in_window))
                schemas->emplace(tool["name"].get<std::string>(), tool["inputSchema"]);
        return schemas;
    }();
    return *table;
}

} // namespace

std::optional<std::string> schema_error(const json& input_schema, const json& args,
                                        std::span<const std::string_view> any_case) {
    if (!args.is_object() || !input_schema.is_object())
        return std::nullopt;
    const auto properties = input_schema.find("properties");
    if (properties == input_schema.end() || !properties->is_object())
        return std::nullopt;
    for (const auto& [key, value] : args.items()) {
        const auto schema = properties->find(key);
        if (schema == properties->end() || value.is_null())
            continue;
        const bool case_free = std::find(any_case.begin(), any_case.end(), key) != any_case.end();
        if (auto error = schema_argument_error(key, value, *schema, case_free))
            return error;
    }
    return std::nullopt;
}

std::optional<std::string> tool_argument_error(std::string_view tool, const json& args) {
    const auto& schemas = catalogue_input_schemas();
    const auto found = schemas.find(tool);
    if (found == schemas.end())
        return std::nullopt;
    std::vector<std::string_view> any_case;
    for (const CaseBlindArgument& entry : k_case_blind_arguments)
        if (entry.tool == tool)
            any_case.push_back(entry.argument);
    return schema_error(found->second, args, any_case);
}

} // namespace orvella::ui
