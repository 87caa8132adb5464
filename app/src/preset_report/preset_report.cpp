/*
 * Measures what effect presets, or one plug-in, do to audio and prints the results as rows of
 * text. The entry point picks one of three forms: a dump, a single plug-in or the full report,
 * tested in that order. Both measuring forms borrow one sound library and one test tone, render
 * each subject twice (on a sound with extra tail frames, then on the tone without), and pass the
 * two renders on to be printed as a row. The first error that is not replaced by a fallback ends
 * the run and is returned.
 */
#include "preset_report/preset_report.hpp"

#include "preset_report/preset_list.hpp"
#include "preset_report/report_row.hpp"
#include "preset_report/test_sounds.hpp"
#include "orvella/core/numeric.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/presets/preset_lookups.hpp"
#include "orvella/editors/text/text_case.hpp"

#include <algorithm>
#include <optional>

namespace orvella::app {

namespace {

// Extra frames asked for after a sound, 8 s at 48000 Hz, so that reverbs and delays can ring out.
// The tone renders ask for 0, as their values describe steady playing only.
constexpr std::size_t k_sound_tail = 384000;

void print(std::FILE* out, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), out);
}

// Needs options.plugin to be set, which the caller checks. The sound is fetched before the header
// is printed, so a missing sound leaves no output, while a failed render leaves the header alone.
Status<ModeError> run_plugin_form(const MeasurePresetsOptions& options, SoundLibrary& library,
                                  const StereoBuffer& tone, std::FILE* out) {
    const std::string sound_name = options.source.value_or("mix");
    auto sound = library.get(sound_name);
    if (!sound)
        return fail(std::move(sound).error());
    print_report_header(out);
    const std::string& plugin = *options.plugin;
    PresetRender render;
    if (auto rendered = render_plugin(plugin, options.settings, **sound, k_sound_tail, render); !rendered)
        return fail(std::move(rendered).error());
    PresetRender tone_render;
    if (auto rendered = render_plugin(plugin, options.settings, tone, 0, tone_render); !rendered)
        return fail(std::move(rendered).error());
    print_report_row(out, plugin, sound_name, **sound, render, tone, tone_render.audio);
    // Comes after the row is printed, so a failed write still leaves the measurements on `out`.
    if (options.write)
        if (auto written = write_render_wav(*options.write, plugin + " " + sound_name, render.audio); !written)
            return fail(std::move(written).error());
    return k_ok;
}

/** The sidechain of a preset: the kick under a ducker or a "sidechain"
    preset, the voice when the preset names one; none when that sound is
    missing. */
const StereoBuffer* sidechain_for(std::string_view processor, const ReportPreset& preset, const StereoBuffer* kick,
                                  const StereoBuffer* vocal) {
    const std::string lowered = editors::lower_case(preset.first);
    const auto mode = preset.second.find("mode");
    // Parameter values are floats, so 1.5 splits mode 1 from mode 2: 2.0 counts as a ducker, 1.0
    // does not. A gate preset that leaves "mode" out is not taken for one.
    const bool ducker = processor == "gate" && mode != preset.second.end() && mode->second >= 1.5f;
    if (!ducker && lowered.find("sidechain") == std::string::npos)
        return nullptr;
    // Reached only by duckers and "sidechain" presets: "Sidechain from Voice" gets the voice,
    // while a plain "Voice" preset has already returned null.
    const bool voice = lowered.find("voice") != std::string::npos || lowered.find("vocal") != std::string::npos;
    return voice ? vocal : kick;
}

// Gathers the presets of each chosen effect from one source, then checks, renders and prints them
// one by one. Everything that does not depend on the processor is prepared before the loop.
Status<ModeError> run_report_form(const MeasurePresetsOptions& options, SoundLibrary& library,
                                  const StereoBuffer& tone, std::FILE* out) {
    // The cache keeps each sound in place, so these stay valid.
    const StereoBuffer* kick = nullptr;
    // A failed load only leaves the pointer null and its error is dropped, since these two sounds
    // serve here just as optional sidechains.
    if (auto found = library.get("kick"))
        kick = *found;
    const StereoBuffer* vocal = nullptr;
    if (auto found = library.get("vocal"))
        vocal = *found;
    std::optional<PresetList> file;
    // Read before anything is printed, so an unreadable list fails with no output.
    if (options.presets) {
        auto read = read_preset_list(*options.presets);
        if (!read)
            return fail(std::move(read).error());
        file = std::move(read).value();
    }
    std::vector<ReportPreset> given;
    // Settings given on the command line become one unnamed-style preset that replaces every other
    // preset source below.
    if (!options.settings.empty()) {
        ReportPreset settings{ "(given settings)", {} };
        for (const auto& [name, value] : options.settings)
            settings.second[name] = narrow_to_f32(value);
        given.push_back(std::move(settings));
    }
    const std::optional<std::string> only =
        options.only ? std::optional(editors::lower_case(*options.only)) : std::nullopt;
    // Kept for the whole run: each preset renders into the memory the one
    // before it used, instead of first touching megabytes of fresh pages.
    PresetRender render;
    PresetRender tone_render;

    for (const dsp::ProcessorDescriptor& descriptor : dsp::builtin_descriptors()) {
        if (descriptor.instrument)
            continue;
        // An empty effects list selects all effects; otherwise the id must match exactly.
        if (!options.effects.empty() && std::ranges::find(options.effects, descriptor.id) == options.effects.end())
            continue;
        std::vector<ReportPreset> presets;
        // Given settings win over the list file, and the file over the factory table. A file that
        // does not list this processor yields no presets, not the factory ones, so its section is
        // skipped.
        if (!given.empty()) {
            presets = given;
        } else if (file) {
            if (const auto listed = file->find(descriptor.id); listed != file->end())
                presets = listed->second;
        } else {
            for (auto& entry : editors::factory_preset_table(descriptor.id))
                presets.emplace_back(std::move(entry.first), std::move(entry.second));
        }
        if (presets.empty())
            continue;
        print(out, "\n== " + descriptor.name + " (" + descriptor.id + ")\n");
        print_report_header(out);
        // The name filter works inside the section, after its heading is printed, so a heading can
        // stand without rows.
        for (const ReportPreset& preset : presets) {
            if (only && editors::lower_case(preset.first).find(*only) == std::string::npos)
                continue;
            // Names are checked before rendering, and an unknown one ends the whole run. As given
            // settings go to each selected effect in turn, every one of those effects must have
            // all the named parameters.
            for (const auto& entry : preset.second) {
                const std::string& key = entry.first;
                if (std::ranges::none_of(descriptor.params, [&](const dsp::ParamSpec& p) { return p.id == key; }))
                    return fail(ModeError(descriptor.id + ": " + preset.first + " sets '" + key +
                                          "', which is no parameter"));
            }
            // This name is also what the row shows as its source, whichever sound is played in the
            // end.
            const std::string sound_name = sound_name_for_preset(descriptor.id, preset.first, options.source);
            auto sound = library.get(sound_name);
            if (!sound) {
                // A missing sound of the preset's kind is not reported: the mix stands in.
                sound = library.get("mix");
                if (!sound)
                    return fail(std::move(sound).error());
            }
            // Refers into the library's cache, which stays put while later presets load more
            // sounds.
            const StereoBuffer& source = **sound;
            const StereoBuffer* side = sidechain_for(descriptor.id, preset, kick, vocal);
            if (auto rendered =
                    render_preset(descriptor.id, descriptor, preset.second, source, side, k_sound_tail, render);
                !rendered)
                return fail(std::move(rendered).error());
            // No sidechain here: the tone values describe the preset's answer to the tone alone.
            if (auto rendered = render_preset(descriptor.id, descriptor, preset.second, tone, nullptr, 0, tone_render);
                !rendered)
                return fail(std::move(rendered).error());
            print_report_row(out, preset.first, sound_name, source, render, tone, tone_render.audio);
            // One folder per processor id keeps equal preset names of different effects apart.
            if (options.write)
                if (auto written = write_render_wav(std::filesystem::path(*options.write) / descriptor.id,
                                                    preset.first, render.audio);
                    !written)
                    return fail(std::move(written).error());
        }
    }
    return k_ok;
}

} // namespace

Status<ModeError> run_measure_presets(const MeasurePresetsOptions& options, std::FILE* out) {
    // Needs neither sounds nor tone, so it returns before either is made.
    if (options.dump) {
        dump_factory_presets(options.effects, out);
        return k_ok;
    }
    // The library and the tone are passed on by reference and must outlive the form that runs, as
    // the buffers it points to belong to them.
    SoundLibrary library{ options.audio };
    const StereoBuffer tone = test_tone();
    if (options.plugin)
        return run_plugin_form(options, library, tone, out);
    return run_report_form(options, library, tone, out);
}

} // namespace orvella::app
