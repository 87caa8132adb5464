#include "orvella/ui/document/version_restore.hpp"

#include "orvella/ui/document/document.hpp"

#include <orvella/core/project_file/project_loader.hpp>
#include <orvella/core/text.hpp>
#include <orvella/editors/text/translation.hpp>

#include <utility>

namespace orvella::ui {

std::optional<std::string> restore_version(Document& document, const std::filesystem::path& version) {
    auto loaded = read_project_file(version);
    if (!loaded.ok())
        return loaded.error().display();
    const std::string label = editors::fill_placeholders(
        editors::tr("Restore {version}"), { { "version", utf8_lossy(version.stem().native()) } });
    // The id counter comes with the rest: the restored project's ids are
    // its own, and an undo brings the current counter back with its project.
    document.history.edit(label, std::nullopt,
                          [&](Project& project) { project = std::move(loaded).value(); });
    return std::nullopt;
}

} // namespace orvella::ui
