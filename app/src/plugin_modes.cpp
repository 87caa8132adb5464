#include "orvella/app/plugin_modes.hpp"

#include "orvella/plugins/plugin_host_child.hpp"
#include "orvella/plugins/plugin_loading.hpp"
#include "orvella/plugins/plugin_records.hpp"

#include <string>

namespace orvella::app {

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
    text->push_back('\n');
    // The parent reads this one array and nothing else from standard output.
    if (std::fwrite(text->data(), 1, text->size(), out) != text->size() || std::fflush(out) != 0)
        return fail(ModeError("cannot write the scan result"));
    return k_ok;
}

Status<ModeError> run_plugin_host_mode() {
    plugins::plugin_host_main();
    return k_ok;
}

} // namespace orvella::app
