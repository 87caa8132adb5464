// The plug-in tools: the installed plug-ins of other makers as the scan found
// them, and the parameters of one running in an insert.
#include "control/mix_tools.hpp"

#include "orvella/editors/text/text_case.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/ui/mixer/list_filters.hpp"

namespace orvella::ui {

namespace {

// Null both without an engine object and when that object holds no handle, so callers test a
// single pointer before they reach for plug-ins.
engine::Engine* engine_of(Document& document) {
    return document.engine ? document.engine->handle() : nullptr;
}

/** What plugin_params_list asks of a loaded plug-in, from its instance. */
class InstanceParams final : public PluginParamReader {
public:
    explicit InstanceParams(plugins::PluginInstance& instance) : instance_(instance) {}
    std::optional<double> param_value(std::uint32_t id) const override { return instance_.param_value(id); }
    std::optional<std::string> value_text(std::uint32_t id, double value) const override {
        return instance_.value_text(id, value);
    }

private:
    // Borrowed, not owned: a reader must not outlive the instance it was built from.
    // plugin_params_tool keeps it as a local for one call.
    plugins::PluginInstance& instance_;
};

} // namespace

json list_plugins_json(const plugins::Database* database, const std::optional<std::string>& lowered_filter) {
    json list = json::array();
    if (database == nullptr)
        return list;
    // The cap holds while walking, so a large scan builds no more than it answers.
    for (const auto& [path, entry] : database->files) {
        if (!entry.result)
            continue;
        // A new filter for each file, because it carries the walk's position from one
        // plugin_list_filter_next call to the next. Carried over, that position would be applied
        // to another file's result.
        PluginListFilter filter;
        filter.lowered_query = lowered_filter;
        // The size is tested before the next plug-in is fetched. With 299 listed and three matches
        // in this file, one is added and the loop ends at 300.
        while (list.size() < k_listed_plugins_limit) {
            const plugins::PluginDescriptor* plugin = plugin_list_filter_next(filter, *entry.result);
            if (plugin == nullptr)
                break;
            list.push_back(json{ { "instrument", plugin->instrument },
                                 { "key", plugin->key() },
                                 { "name", plugin->name },
                                 { "vendor", plugin->vendor } });
        }
        // The inner loop ends both at the end of a file and at the cap; only the cap may stop the
        // walk over the files.
        if (list.size() >= k_listed_plugins_limit)
            break;
    }
    return list;
}

ToolResult<json> list_plugins_tool(ToolContext& context, const json& args) {
    std::optional<std::string> filter = string_arg(args, "filter");
    if (filter)
        filter = editors::lower_case(*filter);
    const engine::Engine* engine = engine_of(context.document);
    // Without an engine there is no scan to read, and the null database gives an empty array
    // rather than an error.
    return list_plugins_json(engine != nullptr ? &engine->plugins.scan_database : nullptr, filter);
}

ToolResult<json> plugin_params_tool(ToolContext& context, const json& args) {
    Document& document = context.document;
    auto ref = insert_ref_arg(document.project(), args);
    if (!ref)
        return fail(std::move(ref).error());
    const Insert* insert = document.project().insert(ref->owner, ref->insert);
    // A copy of the values kept in the project, empty when the insert is not found. They go to
    // plugin_params_list beside the reader, which asks the running instance instead.
    const std::map<std::string, float> stored = insert != nullptr ? insert->params : std::map<std::string, float>{};
    std::optional<std::string> filter = string_arg(args, "filter");
    if (filter)
        filter = editors::lower_case(*filter);
    engine::Engine* engine = engine_of(document);
    // Null for lack of an engine as well as for an insert with no running plug-in; both end in the
    // same refusal below.
    plugins::PluginInstance* instance = engine != nullptr ? engine->plugin_instance(ref->owner, ref->insert) : nullptr;
    if (instance == nullptr)
        return fail("not a loaded third-party plugin (built-in effects: see list_effects)");
    std::vector<PluginParamInfo> params;
    for (plugins::ParamDesc& desc : instance->params())
        params.push_back(PluginParamInfo{ desc.id, std::move(desc.name), desc.min, desc.max, desc.hidden });
    const InstanceParams reader(*instance);
    // The view points into `filter`, which lives until the call returns. Without a filter an empty
    // optional is passed, which differs from a filter of no characters.
    return plugin_params_list(params, stored, reader,
                              filter ? std::optional<std::string_view>(*filter) : std::nullopt, k_listed_params_limit);
}

} // namespace orvella::ui
