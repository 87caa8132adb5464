#include "control/argument_check.hpp"

#include "orvella/ui/control/tool_catalogue.hpp"

#include <cstdint>
#include <map>

namespace orvella::ui {

namespace {

/** What is wrong with one argument under its `schema`, in the words the
    assistant is answered; none when it fits. Only the number of items is
    judged: every other form is the reader's (see the header). */
std::optional<std::string> schema_argument_error(std::string_view key, const json& value, const json& schema) {
    if (!value.is_array() || !schema.is_object())
        return std::nullopt;
    const auto most = schema.find("maxItems");
    if (most == schema.end() || !most->is_number_integer())
        return std::nullopt;
    const auto limit = most->get<std::int64_t>();
    if (limit < 0 || value.size() <= static_cast<std::uint64_t>(limit))
        return std::nullopt;
    return "`" + std::string(key) + "` takes at most " + std::to_string(limit) + " items";
}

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

std::optional<std::string> schema_error(const json& input_schema, const json& args) {
    if (!args.is_object() || !input_schema.is_object())
        return std::nullopt;
    const auto properties = input_schema.find("properties");
    if (properties == input_schema.end() || !properties->is_object())
        return std::nullopt;
    for (const auto& [key, value] : args.items()) {
        const auto schema = properties->find(key);
        if (schema == properties->end() || value.is_null())
            continue;
        if (auto error = schema_argument_error(key, value, *schema))
            return error;
    }
    return std::nullopt;
}

std::optional<std::string> tool_argument_error(std::string_view tool, const json& args) {
    const auto& schemas = catalogue_input_schemas();
    const auto found = schemas.find(tool);
    if (found == schemas.end())
        return std::nullopt;
    return schema_error(found->second, args);
}

} // namespace orvella::ui
