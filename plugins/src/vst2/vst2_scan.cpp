/*
 * Turns one VST2 library into plug-in descriptors. scan_vst2_file checks for the entry point,
 * loads and opens the effect, and reads its vendor, version and category once. A shell is then
 * walked for the plug-ins inside it, while another effect gives a single descriptor. The small
 * text helpers turn the effect's raw numbers into the id, version and tags stored there.
 */
#include "orvella/plugins/vst2_host.hpp"

#include "vst2/vst2_library.hpp"

#include <cstdio>
#include <cstring>

namespace orvella::plugins {

namespace {

// A shell that keeps answering is cut off here.
constexpr std::size_t k_shell_limit = 4097;

// The file name without its last extension.
std::string file_stem(const std::filesystem::path& path) { return path.stem().string(); }

} // namespace

// Going through unsigned keeps negative ids to eight digits: 1 gives "00000001" and -1 gives
// "FFFFFFFF", which with the terminator fills the nine characters.
std::string vst2_id_text(std::int32_t unique_id) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<std::uint32_t>(unique_id));
    return text;
}

std::string vst2_version_text(std::int32_t version) {
    if (version <= 0)
        return {};
    std::string text;
    if (version < 0x10000) {
        for (const char digit : std::to_string(version)) {
            if (!text.empty())
                text += '.';
            text += digit;
        }
        return text;
    }
    const auto v = static_cast<std::uint32_t>(version);
    const std::uint32_t bytes[4] = { v >> 24 & 0xFFu, v >> 16 & 0xFFu, v >> 8 & 0xFFu, v & 0xFFu };
    // Larger numbers are read as four bytes. A zero top byte is skipped, so 0x00010200 gives
    // "1.2.0".
    std::size_t first = bytes[0] != 0 ? 0 : 1;
    // A zero low byte is dropped just when the top byte is in use: 0x01020300 gives "1.2.3".
    std::size_t last = bytes[0] != 0 && bytes[3] == 0 ? 3 : 4;
    for (std::size_t i = first; i < last; ++i) {
        if (i > first)
            text += '.';
        text += std::to_string(bytes[i]);
    }
    return text;
}

std::vector<std::string> vst2_category_tags(std::int32_t category, bool instrument) {
    // The flag outranks the category, so a synth that reports itself as a reverb is still tagged
    // as an instrument.
    if (instrument)
        return { "Instrument" };
    switch (category) {
    case kPlugCategSynth: return { "Instrument" };
    case kPlugCategAnalysis: return { "Fx", "Analyzer" };
    case kPlugCategMastering: return { "Fx", "Mastering" };
    case kPlugCategSpacializer: return { "Fx", "Spatial" };
    case kPlugCategRoomFx: return { "Fx", "Reverb" };
    case kPlugCategSurroundFx: return { "Fx", "Surround" };
    case kPlugCategRestoration: return { "Fx", "Restoration" };
    case kPlugCategGenerator: return { "Generator" };
    default: return { "Fx" };
    }
}

Result<std::vector<PluginDescriptor>> scan_vst2_file(const std::filesystem::path& path) {
    auto library = open_vst2_library(path);
    if (!library)
        return fail(library.error().message);
    // A library without the entry point is not a VST2 plug-in, which counts as an empty result and
    // not as a failure.
    if (vst2_entry(*library) == nullptr)
        return std::vector<PluginDescriptor> {};
    auto loaded = load_vst2_effect(path, 0);
    if (!loaded)
        return fail(loaded.error().message);
    AEffect* effect = *loaded;

    // The effect is opened before it is questioned, and both returns below must close it again.
    vst2_dispatch(effect, effOpen);
    const std::int32_t flags = effect->flags;
    const auto category = static_cast<std::int32_t>(vst2_dispatch(effect, effGetPlugCategory));
    const std::string vendor = vst2_string(effect, effGetVendorString, 0);
    const std::string version = vst2_version_text(static_cast<std::int32_t>(vst2_dispatch(effect, effGetVendorVersion)));
    const std::string stem = file_stem(path);

    std::vector<PluginDescriptor> found;
    // Fills what a shell's plug-ins have in common; name and tags are left to the caller.
    auto describe = [&](std::int32_t unique_id) {
        PluginDescriptor plugin;
        plugin.format = Format::Vst2;
        plugin.id = vst2_id_text(unique_id);
        plugin.vendor = vendor;
        plugin.version = version;
        plugin.path = path;
        return plugin;
    };

    if (category == kPlugCategShell) {
        while (found.size() < k_shell_limit) {
            // Made afresh in each round, so a name left unwritten cannot show the one before it.
            char name[256] = {};
            const auto unique_id = static_cast<std::int32_t>(
                vst2_dispatch(effect, effShellGetNextPlugin, 0, 0, name, 0.0f));
            // The shell steps on by itself with each call, and an id of 0 ends its list.
            if (unique_id == 0)
                break;
            const std::string text = vst2_text(name, sizeof name);
            PluginDescriptor plugin = describe(unique_id);
            plugin.name = text.empty() ? plugin.id : text;
            plugin.tags = { "Fx" };
            found.push_back(std::move(plugin));
        }
        vst2_dispatch(effect, effClose);
        return found;
    }

    PluginDescriptor plugin = describe(effect->uniqueID);
    // The name falls back in steps: effect name, product string, then file stem, so "Echo.so"
    // without either string is listed as "Echo".
    plugin.name = vst2_string(effect, effGetEffectName, 0);
    if (plugin.name.empty())
        plugin.name = vst2_string(effect, effGetProductString, 0);
    if (plugin.name.empty())
        plugin.name = stem;
    // Either sign is enough, as an effect may set the flag without the synth category.
    plugin.instrument = category == kPlugCategSynth || (flags & effFlagsIsSynth) != 0;
    plugin.tags = vst2_category_tags(category, plugin.instrument);
    found.push_back(std::move(plugin));
    vst2_dispatch(effect, effClose);
    return found;
}

} // namespace orvella::plugins
