#include <orvella/editors/presets/preset_store.hpp>

#include <orvella/core/atomic_file.hpp>
#include <orvella/core/project_file/project_file_error.hpp>
#include <orvella/core/project_file/project_migration.hpp>
#include <orvella/core/text.hpp>
#include <orvella/editors/text/file_names.hpp>
#include <orvella/editors/text/text_case.hpp>
#include <orvella/editors/text/translation.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

#include <unistd.h>

namespace orvella::editors {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view k_extension = "json";
// A preset is its values and a plug-in's state; far below this even with the
// largest states, so a file past it is passed over like one that does not parse.
constexpr std::uint64_t k_max_preset_file_bytes = std::uint64_t{ 64 } << 20;

/** Whether a folder entry's name ends in exactly ".json": the extension is
    what follows the last dot, and a name whose only dot leads has none. */
bool has_preset_extension(std::string_view file_name) {
    const auto dot = file_name.rfind('.');
    return dot != std::string_view::npos && dot != 0 && file_name.substr(dot + 1) == k_extension;
}

/** A failure of the presets' folder in the interface's language. The C
    library's reasons are read in English (the locale is never set), so the
    catalogs carry the common ones; a rarer one keeps the system's words. */
std::string shown_error(const ProjectFileError& error) {
    if (error.kind == ProjectFileError::Kind::Io && error.os_error != 0) {
        return fill_placeholders(tr("{reason} (os error {number})"),
                                 { { "reason", std::string(tr(std::strerror(error.os_error))) },
                                   { "number", std::to_string(error.os_error) } });
    }
    if (error.kind == ProjectFileError::Kind::Io) {
        return std::string(tr(error.message));
    }
    return error.display();
}

std::string os_text(int error_number) { return shown_error(ProjectFileError::io(error_number)); }

/** "{file}: {reason}": a reason of the presets' folder is shown with the
    name it is about, as the user would look for it. */
std::string about(const fs::path& file, std::string reason) {
    return utf8_lossy(file.native()) + ": " + std::move(reason);
}

} // namespace

Preset Preset::make(std::string name, std::initializer_list<PresetParam> params) {
    Preset preset{ .name = std::move(name), .params = {}, .state = std::nullopt, .source = PresetSource::Factory };
    for (const auto& [id, value] : params)
        preset.params.insert_or_assign(std::string(id), value);
    return preset;
}

fs::path presets_dir(const fs::path& base) { return base / "orvella" / "presets"; }

fs::path effect_presets_dir(const fs::path& presets, std::string_view processor_id) {
    std::string folder = file_name_characters(processor_id, "-_.");
    // Kept dots could still name the folder itself or its parent.
    if (folder == "." || folder == "..")
        folder.assign(folder.size(), '_');
    return presets / folder;
}

std::string preset_file_name(std::string_view name) {
    std::string file_name = file_name_stem(name);
    file_name += '.';
    file_name += k_extension;
    return file_name;
}

Status<> save_preset(const fs::path& presets, std::string_view processor_id, const Preset& preset) {
    if (trim_white_space(preset.name).empty())
        return fail(std::string(tr("give the preset a name")));
    // A value without a JSON number would be written as null, and the file
    // would then never list again: the preset would vanish unseen.
    for (const auto& [name, value] : preset.params)
        if (!std::isfinite(value))
            return fail(fill_placeholders(tr("the value of {param} is not a finite number"), { { "param", name } }));
    const fs::path folder = effect_presets_dir(presets, processor_id);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return fail(about(folder, os_text(ec.value())));
    const fs::path file = folder / preset_file_name(preset.name);
    auto written = write_file_atomically(file, preset_text(preset));
    if (!written.ok())
        return fail(about(file, shown_error(written.error())));
    return k_ok;
}

Status<> delete_preset(const fs::path& presets, std::string_view processor_id, std::string_view name) {
    const fs::path file = effect_presets_dir(presets, processor_id) / preset_file_name(name);
    // unlink, not remove: a folder that happens to carry the name stays.
    if (::unlink(file.c_str()) != 0)
        return fail(about(file, os_text(errno)));
    return k_ok;
}

std::vector<Preset> list_presets(const std::optional<fs::path>& presets, std::string_view processor_id,
                                 std::vector<Preset> given) {
    if (!presets)
        return given;
    std::error_code ec;
    fs::directory_iterator listing(effect_presets_dir(*presets, processor_id), ec);
    if (ec)
        return given;
    std::vector<Preset> found;
    for (; listing != fs::directory_iterator(); listing.increment(ec)) {
        if (ec)
            break;
        const fs::path& path = listing->path();
        if (!has_preset_extension(path.filename().native()))
            continue;
        // Folders and other non-files are refused by the read itself.
        auto text = read_whole_file(path, k_max_preset_file_bytes);
        if (!text.ok())
            continue;
        auto preset = parse_preset(*text);
        if (!preset.ok())
            continue;
        found.push_back(std::move(preset).value());
    }
    for (Preset& p : found) {
        if (processor_id == "eq")
            migrate_eq_params(p.params);
        else if (processor_id == "amp_rig")
            migrate_amp_model_param(p.params);
    }
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(found.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        keys.emplace_back(lower_case(found[i].name), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    given.reserve(given.size() + found.size());
    for (const auto& [key, index] : keys)
        given.push_back(std::move(found[index]));
    return given;
}

std::optional<PresetNameParts> split_preset_name(std::string_view name) {
    const auto colon = name.find(": ");
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view category = trim_white_space(name.substr(0, colon));
    const std::string_view short_name = trim_white_space(name.substr(colon + 2));
    if (category.empty() || short_name.empty())
        return std::nullopt;
    return PresetNameParts{ std::string(category), std::string(short_name) };
}

std::vector<std::size_t> group_presets(const std::vector<Preset>& presets) {
    std::vector<std::optional<PresetNameParts>> parts;
    parts.reserve(presets.size());
    for (const Preset& p : presets)
        parts.push_back(split_preset_name(p.name));
    std::vector<std::size_t> order;
    order.reserve(presets.size());
    for (const PresetSource source : { PresetSource::Factory, PresetSource::User }) {
        for (std::size_t i = 0; i < presets.size(); ++i)
            if (presets[i].source == source && !parts[i])
                order.push_back(i);
        std::vector<std::string_view> seen;
        for (std::size_t i = 0; i < presets.size(); ++i) {
            if (presets[i].source != source || !parts[i])
                continue;
            const std::string_view category = parts[i]->category;
            if (std::find(seen.begin(), seen.end(), category) != seen.end())
                continue;
            seen.push_back(category);
            for (std::size_t j = i; j < presets.size(); ++j)
                if (presets[j].source == source && parts[j] && parts[j]->category == category)
                    order.push_back(j);
        }
    }
    return order;
}

} // namespace orvella::editors
