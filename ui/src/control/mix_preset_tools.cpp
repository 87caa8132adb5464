// The preset and chain tools: effect presets of the preset store and the
// saved effect chains.
#include "control/mix_tools.hpp"

#include "orvella/core/base64.hpp"
#include "orvella/core/text.hpp"
#include "orvella/editors/presets/preset_lookups.hpp"
#include "orvella/editors/presets/preset_store.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/ui/edits/tool_edits.hpp"
#include "orvella/ui/state/chain_preset.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::ui {

namespace {

/** The user presets folder; none without a configuration folder, when only
    the factory presets are known. */
std::optional<std::filesystem::path> user_presets_folder(const ToolContext& context) {
    if (context.config)
        return editors::presets_dir(*context.config);
    return std::nullopt;
}

std::optional<std::filesystem::path> saved_chains_folder(const ToolContext& context) {
    if (context.config)
        return chains_folder_of(*context.config);
    return std::nullopt;
}

/** The exact name first, then the first equal but for ASCII capitals. */
const editors::Preset* find_preset(const std::vector<editors::Preset>& presets, std::string_view name) {
    // Two passes, so that an exact spelling wins wherever it stands: with "warm" before "Warm",
    // asking for "Warm" gives the second, while "WARM" gives "warm", the first in list order. The
    // pointer returned leads into `presets`, so the caller must keep that vector alive and
    // unchanged.
    const auto exact = std::ranges::find(presets, name, &editors::Preset::name);
    if (exact != presets.end())
        return &*exact;
    const auto loose = std::ranges::find_if(
        presets, [&](const editors::Preset& preset) { return equal_ignoring_ascii_case(preset.name, name); });
    return loose != presets.end() ? &*loose : nullptr;
}

} // namespace

ToolResult<json> list_presets_tool(ToolContext& context, const json& args) {
    const std::optional<std::string> effect = string_arg(args, "effect");
    if (!effect)
        return fail("`effect` is needed");
    // The store keeps the identifier inside its folder, so "../x" reads
    // presets of a processor named that, never a folder above.
    json list = json::array();
    // Factory presets are listed even without a configuration folder, since the folder passed is
    // then simply empty. The flag tells them from the user's own.
    for (const editors::Preset& preset : editors::preset_names(user_presets_folder(context), *effect))
        list.push_back(json{ { "factory", preset.source == editors::PresetSource::Factory }, { "name", preset.name } });
    return list;
}

ToolResult<json> load_preset_tool(ToolContext& context, const json& args) {
    Document& document = context.document;
    auto ref = insert_ref_arg(document.project(), args);
    if (!ref)
        return fail(std::move(ref).error());
    const std::optional<std::string> name = string_arg(args, "name");
    if (!name)
        return fail("`name` is needed");
    const std::string effect = document.project().insert(ref->owner, ref->insert)->effect;
    // Kept in a local for the whole call because `preset` below points into it.
    const std::vector<editors::Preset> presets = editors::preset_names(user_presets_folder(context), effect);
    const editors::Preset* preset = find_preset(presets, *name);
    if (preset == nullptr)
        return fail("no preset " + *name + " for " + effect + " (see list_presets)");

    std::optional<std::vector<std::uint8_t>> bytes;
    // The state is kept as base64 text. The undo step takes that text as it is, while a running
    // plug-in needs the decoded bytes, so both forms are held.
    if (preset->state)
        bytes = base64_decode(*preset->state);
    // The preset's own spelling of the name is passed on, and also answered below, so a request
    // for "WARM" that matched "warm" records and reports "warm".
    edit_load_preset(document.history, ref->owner, ref->insert, preset->name, preset->params, preset->state);
    // Also when the step changed nothing: a running plug-in may have drifted
    // from its stored state, and loading a preset means hearing it.
    if (bytes && document.engine)
        if (engine::Engine* engine = document.engine->handle())
            if (plugins::PluginInstance* instance = engine->plugin_instance(ref->owner, ref->insert))
                (void)instance->load_state(*bytes);
    return json{ { "loaded", preset->name } };
}

ToolResult<json> save_preset_tool(ToolContext& context, const json& args) {
    const Project& project = context.document.project();
    auto ref = insert_ref_arg(project, args);
    if (!ref)
        return fail(std::move(ref).error());
    const std::optional<std::string> name = string_arg(args, "name");
    // A name of nothing but white space is refused like a missing one. Trimming serves this test
    // alone; the name goes to the store as it was given.
    if (!name || trim_white_space(*name).empty())
        return fail("`name` is needed");
    const Insert* insert = project.insert(ref->owner, ref->insert);
    if (insert == nullptr)
        return fail("no such insert");
    // The store refuses it too, but in the interface's language.
    for (const auto& [param, value] : insert->params)
        if (!std::isfinite(value))
            return fail("the value of " + param + " is not a finite number");
    // Listing and loading can do without this folder by falling back on the factory presets, but
    // saving has nowhere to write, so here its absence is an error.
    const std::optional<std::filesystem::path> presets = user_presets_folder(context);
    if (!presets)
        return fail("no configuration folder");
    // The store turns identifier and name into names inside its folder.
    const editors::Preset preset{ *name, insert->params, insert->state, editors::PresetSource::User };
    // The preset is filed under the insert's effect identifier, the same key load_preset_tool
    // looks under, so it is offered again for inserts of that effect.
    if (auto saved = editors::save_preset(*presets, insert->effect, preset); !saved)
        return fail(std::move(saved.error().message));
    return json{ { "effect", insert->effect }, { "saved", *name } };
}

ToolResult<json> list_chains_tool(ToolContext& context, const json&) {
    json list = json::array();
    // Each chain answers with its name and the effect identifiers of its inserts in their stored
    // order; an effect used twice appears twice. Parameters and states are left out.
    for (const auto& [name, inserts] : list_chains(saved_chains_folder(context))) {
        json effects = json::array();
        for (const Insert& insert : inserts)
            effects.push_back(insert.effect);
        list.push_back(json{ { "effects", std::move(effects) }, { "name", name } });
    }
    return list;
}

ToolResult<json> add_chain_tool(ToolContext& context, const json& args) {
    Document& document = context.document;
    // Resolves to a chain owner rather than a bare track identifier, since effects can also sit on
    // owners that are not tracks, such as the master.
    auto owner = resolve_track_arg(document.project(), member_arg(args, "track"));
    if (!owner)
        return fail(std::move(owner).error());
    const std::optional<std::string> name = string_arg(args, "name");
    if (!name)
        return fail("`name` is needed");
    // Not const, because the chosen entry is moved out of it further down.
    auto chains = list_chains(saved_chains_folder(context));
    // The first name equal but for ASCII capitals wins, in the order list_chains gives.
    const auto found = std::ranges::find_if(chains, [&](const auto& chain) {
        return equal_ignoring_ascii_case(chain.first, *name);
    });
    if (found == chains.end())
        return fail("no chain " + *name + " (see list_chains)");
    ChainPreset chain;
    // The moves leave the entry in `chains` emptied, so neither `found` nor that entry may be read
    // for its contents after this. The refusal above has already ruled out the end iterator.
    chain.name = std::move(found->first);
    chain.inserts = std::move(found->second);
    std::vector<std::uint64_t> placed;
    // `placed` is filled by the edit with the identifiers of the new inserts. It is also the only
    // sign of a refusal: when it stays empty, nothing was added and the call answers with an
    // error.
    edit_add_chain(document.history, "Add chain {name}", chain, *owner, placed);
    if (placed.empty())
        return fail("this track cannot hold effects");
    return json{ { "inserts", placed } };
}

} // namespace orvella::ui
