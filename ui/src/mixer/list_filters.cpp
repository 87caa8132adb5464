/*
 * Two searches that hand out one match per call and keep their place in an object of the caller's,
 * the filter's position or the directory iterator itself. The caller repeats the call until it
 * gets a null pointer or an empty optional.
 */
#include "orvella/ui/mixer/list_filters.hpp"

#include <orvella/editors/text/text_case.hpp>

#include <system_error>

namespace orvella::ui {

PluginListFilter::PluginListFilter(std::optional<std::string_view> query) {
    if (query)
        lowered_query = editors::lower_case(*query);
}

const plugins::PluginDescriptor* plugin_list_filter_next(PluginListFilter& filter,
                                                         std::span<const plugins::PluginDescriptor> plugins) {
    while (filter.position < plugins.size()) {
        // The position moves on before the test, so the next call starts behind the match. It is
        // an index, so the list must stay the same between calls.
        const plugins::PluginDescriptor& plugin = plugins[filter.position++];
        if (!filter.lowered_query)
            return &plugin;
        const std::string& query = *filter.lowered_query;
        if (editors::lower_case(plugin.name).find(query) != std::string::npos ||
            editors::lower_case(plugin.vendor).find(query) != std::string::npos)
            return &plugin;
    }
    return nullptr;
}

std::optional<std::filesystem::path> crash_report_files_next(std::filesystem::directory_iterator& listing) {
    const std::filesystem::directory_iterator end;
    std::error_code error;
    while (listing != end) {
        // Copied before the step, which replaces the entry; the path is still judged when that
        // step fails.
        std::filesystem::path path = listing->path();
        listing.increment(error);
        if (error) {
            // An entry the listing cannot step past ends it.
            listing = end;
        }
        const std::filesystem::path name = path.filename();
        if (name.empty() || name == "." || name == "..")
            continue;
        const std::string text = name.string();
        const std::size_t dot = text.rfind('.');
        // "a.txt" passes; ".txt", "a.TXT" and "a.txt.bak" do not.
        if (dot != std::string::npos && dot > 0 && text.compare(dot + 1, std::string::npos, "txt") == 0)
            return path;
    }
    return std::nullopt;
}

} // namespace orvella::ui
