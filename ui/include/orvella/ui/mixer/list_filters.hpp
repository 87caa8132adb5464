#pragma once
/** Two lazy list filters other windows step through: the assistants' list
    of installed plug-ins narrowed by a query, and the crash report files of
    a folder. Each call yields the next match and moves on; nothing when the
    list is done. Caller's thread.  [any] */

#include "orvella/plugins/plugin_records.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvella::ui {

/** A walk through a list of plug-ins: where it stands and the query in
    lower case (none: every plug-in matches). */
struct PluginListFilter {
    std::size_t position = 0;
    std::optional<std::string> lowered_query{};

    /** The query is lowered once here, so that "Comp" finds "compressor"
        as the lower-cased names do.  [any] */
    explicit PluginListFilter(std::optional<std::string_view> query = std::nullopt);
};

/** The next plug-in from the filter's position on whose name or vendor,
    in lower case, holds the query (an empty query is held by every text);
    null at the end. Points into `plugins`.  [any] */
const plugins::PluginDescriptor* plugin_list_filter_next(PluginListFilter& filter,
                                                         std::span<const plugins::PluginDescriptor> plugins);

/** The path of the listing's next entry named like a crash report: a plain
    file name whose extension is exactly "txt" after a dot that is not its
    first character ("report.txt"; not ".txt" nor "x.TXT"). Entries that
    cannot be read are skipped; none once the listing is done.  [any] */
std::optional<std::filesystem::path> crash_report_files_next(std::filesystem::directory_iterator& listing);

} // namespace orvella::ui
