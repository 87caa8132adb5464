#include "orvella/ui/control/tool_catalogue.hpp"

namespace orvella::ui {

json tool_descriptor(std::string_view name, std::string_view description, json properties,
                     const std::vector<std::string_view>& required) {
    json names = json::array();
    for (const auto& argument : required)
        names.push_back(argument);
    if (!properties.is_object())
        properties = json::object();
    return json{
        { "name", name },
        { "description", description },
        { "inputSchema", json{ { "type", "object" }, { "properties", std::move(properties) }, { "required", std::move(names) } } },
    };
}

std::vector<json> project_tool_catalogue(bool) {
    return {
        tool_descriptor("inspect_project",
                        "The project as JSON: tempo, tracks (clips, inserts, sends, level), master, markers.",
                        json{ { "detail", json{ { "type", "string" }, { "enum", json::array({ "summary", "full" }) } } } },
                        {}),
        tool_descriptor("list_effects", "Built-in effects and instruments with their parameters (id, range, default).",
                        json::object(), {}),
    };
}

} // namespace orvella::ui
