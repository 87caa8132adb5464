/*
 * Carries out the program modes that scan, list, look up and host plug-ins, reporting failures as
 * ModeError values. Listing goes from the preferences through a scan that is started and then
 * joined to a sorted table; showing parameters goes from the user's query through the stored
 * database to a loaded instance. The table rows and the look-up results are pointers into a
 * Database, so that database must stay alive and unchanged while they are used.
 */
#include "plugin_modes.hpp"

#include "app_paths.hpp"
#include "plugin_setup.hpp"
#include "prefs/preferences_store.hpp"
#include "orvella/editors/text/text_case.hpp"
#include "orvella/plugins/plugin_host_child.hpp"
#include "orvella/plugins/plugin_loading.hpp"
#include "orvella/plugins/plugin_records.hpp"
#include "orvella/plugins/plugin_scanner.hpp"
#include "orvella/core/text.hpp"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace orvella::app {

namespace {

// The length is passed along, so the view needs no terminating zero, and a percent sign in a
// plug-in name prints as it is.
void write_text(std::FILE* out, std::string_view text) { std::fwrite(text.data(), 1, text.size(), out); }

/** Padded with blanks to `width` Unicode scalar values; never cut. */
std::string padded(std::string_view text, std::size_t width, bool right_aligned = false) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "é" takes two bytes but
    // counts once, so at width 5 it gets four blanks.
    const auto scalars = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    // The comparison protects the unsigned subtraction, which would wrap round to a huge count for
    // a text longer than the column.
    const std::string blanks(scalars < width ? width - scalars : 0, ' ');
    return right_aligned ? blanks + std::string(text) : std::string(text) + blanks;
}

// Changes ASCII letters alone, so the result does not depend on the locale.
std::string display_name(plugins::Format format) {
    std::string name(plugins::format_as_str(format));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return name;
}

// Three decimals, so 0.5 gives "0.500"; snprintf cuts a text that would not fit the buffer.
std::string fixed3(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    return buffer;
}

} // namespace

void write_plugin_list(const plugins::Database& database, std::FILE* out) {
    // The lower-case keys are made once per plug-in, so the sort does not convert them at each
    // comparison; the printed name and vendor come from the descriptor in their own case.
    struct Row {
        std::string format;
        std::string vendor_key;
        std::string name_key;
        const plugins::PluginDescriptor* plugin;
    };
    std::vector<Row> rows;
    std::vector<std::pair<const std::filesystem::path*, const std::string*>> failed;
    for (const auto& [path, entry] : database.files) {
        // A file that scanned well but holds no plug-ins adds neither a row nor a failure.
        if (!entry.result) {
            failed.emplace_back(&path, &entry.result.error().message);
            continue;
        }
        for (const auto& plugin : entry.result.value())
            rows.push_back({ display_name(plugin.format), editors::lower_case(plugin.vendor),
                             editors::lower_case(plugin.name), &plugin });
    }
    // Byte order of the texts; a stable sort keeps ties in the scan's order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::tie(a.format, a.vendor_key, a.name_key) < std::tie(b.format, b.vendor_key, b.name_key);
    });
    for (const Row& row : rows) {
        const auto& plugin = *row.plugin;
        // A name longer than its column pushes the rest of its line to the right.
        write_text(out, padded(row.format, 5) + " " + padded(plugin.name, 32) + " " + padded(plugin.vendor, 24) +
                            " " + padded(plugin.instrument ? "instrument" : "effect", 10) + " " +
                            utf8_lossy(plugin.path.native()) + "\n");
    }
    // The first number counts plug-ins and the second counts files: one file with three plug-ins
    // adds three to the first.
    write_text(out, "\n" + std::to_string(rows.size()) + " plugin(s), " + std::to_string(failed.size()) +
                        " file(s) failed\n");
    for (const auto& [path, text] : failed)
        write_text(out, "  " + utf8_lossy(path->native()) + ": " + *text + "\n");
}

Status<ModeError> run_plugins_mode(bool rescan, std::FILE* out) {
    const auto database = plugin_database_path();
    if (!database)
        return fail(ModeError("no cache folder on this system"));
    PluginPreferences preferences = load_plugin_preferences();
    const auto program = plugins::current_exe();
    if (!program)
        return fail(ModeError("cannot find the orvella executable"));
    write_text(out, "Scanning plugin folders\u2026\n");
    // Flushed so that the line can be seen while the join below waits for the scan.
    std::fflush(out);

    plugins::ScanOptions options;
    options.database = *database;
    options.user_folders = std::move(preferences.plugin_dirs);
    options.program = *program;
    options.rescan = rescan;
    auto started = plugins::start_plugin_scan(std::move(options), std::make_shared<plugins::ScanProgress>());
    if (!started)
        return fail(ModeError(std::move(started).error().message));
    // An error here ends the mode without a list; single files that failed are entries in the
    // database and are listed with their texts.
    auto scanned = started->join();
    if (!scanned)
        return fail(ModeError(std::move(scanned).error().message));

    write_plugin_list(*scanned, out);
    return k_ok;
}

// Each step runs through the whole database before a looser one is tried. With "Reverb" scanned
// before "Verb", the query "verb" gives "Verb", since equality is tested everywhere before
// containment.
const plugins::PluginDescriptor* find_plugin_by_key_or_name(const plugins::Database& database, std::string_view query) {
    // The key is looked up with the query as typed; the lower-case form serves the name steps
    // alone.
    const plugins::PluginDescriptor* found = plugins::find_plugin(database, query);
    const std::string wanted = editors::lower_case(query);
    const auto first_where = [&](auto matches) -> const plugins::PluginDescriptor* {
        for (const auto& [path, entry] : database.files) {
            if (!entry.result)
                continue;
            // Must iterate by reference, because the address of the element is returned.
            for (const auto& plugin : entry.result.value())
                if (matches(editors::lower_case(plugin.name)))
                    return &plugin;
        }
        return nullptr;
    };
    if (found == nullptr)
        found = first_where([&](const std::string& name) { return name == wanted; });
    // An empty query is contained in every name, so if it gets this far it gives the first plug-in
    // in the database.
    if (found == nullptr)
        found = first_where([&](const std::string& name) { return name.find(wanted) != std::string::npos; });
    return found;
}

Result<std::unique_ptr<plugins::PluginInstance>, ModeError> open_plugin_by_key_or_name(std::string_view query) {
    plugins::Database database;
    {
        const PluginPreferences preferences = load_plugin_preferences();
        // Starts no scan here: the look-up works on the database that preparing the plug-ins
        // returns.
        database = prepare_plugins(preferences.plugin_sandbox, preferences.disable_plugins, false);
    }
    const plugins::PluginDescriptor* found = find_plugin_by_key_or_name(database, query);
    if (found == nullptr) {
        std::string message = "no plugin '";
        message.append(query).append("'; `orvella plugins` lists them");
        return fail(ModeError(std::move(message)));
    }
    // Hands over a copy of the descriptor, since the found one belongs to the local database,
    // which is gone when this function returns.
    auto loaded = plugins::instantiate_plugin(plugins::PluginDescriptor(*found));
    if (!loaded)
        return fail(ModeError(std::move(loaded).error().message));
    return std::move(*loaded);
}

Status<ModeError> run_plugin_params_mode(std::string_view query, std::FILE* out) {
    auto opened = open_plugin_by_key_or_name(query);
    if (!opened)
        return fail(std::move(opened).error());
    // The instance stays owned by `opened`, so this reference and the descriptor are good until
    // the function returns.
    plugins::PluginInstance& plugin = **opened;
    const auto& descriptor = plugin.descriptor();
    write_text(out, descriptor.name + " (" + descriptor.key() + ")\n\n");
    write_text(out, padded("id", 10, true) + "  " + padded("name", 40) + " " + padded("min", 10, true) + " " +
                        padded("max", 10, true) + " " + padded("default", 10, true) + "  shown\n");
    for (const auto& param : plugin.params()) {
        if (param.hidden)
            continue;
        // The last column is the plug-in's own text for the default value, left empty when it
        // gives none.
        const std::string shown = plugin.value_text(param.id, param.default_value).value_or("");
        write_text(out, padded(std::to_string(param.id), 10, true) + "  " + padded(param.name, 40) + " " +
                            padded(fixed3(param.min), 10, true) + " " + padded(fixed3(param.max), 10, true) + " " +
                            padded(fixed3(param.default_value), 10, true) + "  " + shown + "\n");
    }
    return k_ok;
}

Status<ModeError> run_plugin_scan_mode(const cli::PluginScan& scan, std::FILE* out) {
    const auto format = plugins::parse_format(scan.format);
    if (!format) {
        std::string message = "unknown plugin format '";
        message.append(scan.format).append("'");
        return fail(ModeError(std::move(message)));
    }
    auto found = plugins::scan_plugin_file(*format, scan.file);
    if (!found)
        return fail(ModeError(std::move(found).error().message));
    auto text = plugins::write_plugin_descriptors(*found);
    if (!text)
        return fail(ModeError(std::move(text).error().message));
    // Added before the write, so the size check covers the line end too; the flush then brings out
    // errors that buffering would hide.
    text->push_back('\n');
    // The parent reads this one array and nothing else from standard output.
    if (std::fwrite(text->data(), 1, text->size(), out) != text->size() || std::fflush(out) != 0)
        return fail(ModeError("cannot write the scan result"));
    return k_ok;
}

// Returns only after the host loop has ended, and then reports success.
Status<ModeError> run_plugin_host_mode() {
    plugins::plugin_host_main();
    return k_ok;
}

} // namespace orvella::app
