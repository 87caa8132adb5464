#include "document/reference_track.hpp"

#include "orvella/core/project_paths.hpp"
#include "orvella/engine/engine.hpp"

#include <orvella/editors/text/translation.hpp>

#include <string>

namespace orvella::ui {

void set_reference_track(Document& document, const std::optional<std::filesystem::path>& file) {
    if (file) {
        const FilePath stored = document.path ? FilePath(relative_media_path(*document.path, *file)) : FilePath(*file);
        document.history.edit(std::string(editors::tr("Reference track")), std::nullopt, [&](Project& p) {
            const bool matched = p.reference ? p.reference->matched : true;
            p.reference = ReferenceTrack{ stored, matched };
        });
        return;
    }
    document.history.edit(std::string(editors::tr("Remove reference track")), std::nullopt,
                          [](Project& p) { p.reference.reset(); });
    // The switch lives outside the project: with the reference gone, the
    // mix is what must be heard, whether or not there was one to remove.
    engine::Engine* engine = document.engine ? document.engine->handle() : nullptr;
    if (engine != nullptr && engine->reference.on)
        engine::store(engine->reference.on, 0.0f);
}

void set_reference_loudness(Document& document, bool matched) {
    document.history.edit(std::string(editors::tr("Reference loudness")), std::nullopt, [&](Project& p) {
        if (p.reference)
            p.reference->matched = matched;
    });
}

} // namespace orvella::ui
