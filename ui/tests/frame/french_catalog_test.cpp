// The texts that reach `tr` from tables rather than from literals at the call
// (scripts/check-catalogs finds those), or from a library below the interface
// (the pads' names, the media errors' wording): each has its French entry, or
// the French interface shows it in English.

#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/effect_windows/drums/drum_voices.hpp"
#include "orvella/ui/effect_windows/drums/rhythm_library.hpp"

#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effects/synth/synth_presets.hpp>
#include <orvella/editors/presets/factory_presets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/media/media_error.hpp>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

// The test collects texts from the program's tables and looks each one up in the French catalog by
// its English wording. table_texts builds one Source per table, whose label names that table when
// a check fails. The language has to be set to English before anything is collected, because
// translated names would not match the catalog's keys.
struct Source {
    std::string what;
    std::vector<std::string> texts;
};

std::vector<Source> table_texts() {
    // The lists are taken in English: the factory lists translate their
    // names as they are built.
    editors::set_language(editors::InterfaceLanguage::English);
    std::vector<Source> sources;
    Source processors{"processor names", {}}, params{"parameter names", {}}, units{"units", {}},
        choices{"choice labels", {}}, presets{"factory presets", {}};
    for (const dsp::ProcessorDescriptor& descriptor : dsp::builtin_descriptors()) {
        processors.texts.push_back(descriptor.name);
        for (const dsp::ParamSpec& spec : descriptor.params) {
            params.texts.push_back(spec.name);
            // Parameters without a unit have an empty string here, which is no text to translate.
            if (!spec.unit.empty())
                units.texts.push_back(spec.unit);
            choices.texts.insert(choices.texts.end(), spec.choices.begin(), spec.choices.end());
        }
        // The presets belong to a processor and are fetched by its id; the synth's come from a
        // list of their own below.
        for (const editors::Preset& preset : editors::default_preset(descriptor.id))
            presets.texts.push_back(preset.name);
    }
    for (const editors::Preset& preset : editors::synth_presets())
        presets.texts.push_back(preset.name);
    Source actions{"actions", {}};
    for (const Action action : all_actions()) {
        // An action can be worded differently in its label and in the menu, so both are collected.
        actions.texts.emplace_back(action_label(action));
        actions.texts.emplace_back(action_menu_name(action));
    }
    Source rhythms{"rhythms", {}};
    for (const std::string_view genre : drums::RHYTHM_GENRES)
        rhythms.texts.emplace_back(genre);
    for (const drums::Rhythm& rhythm : drums::RHYTHMS)
        rhythms.texts.emplace_back(rhythm.name);
    Source pads{"drum pads", {}};
    for (const drums::DrumVoice& voice : drums::drum_voices)
        pads.texts.emplace_back(voice.name);
    Source media_errors{"media error wordings", {}};
    for (const auto kind : {media::MediaErrorKind::Unsupported, media::MediaErrorKind::Decode,
                            media::MediaErrorKind::Resample})
        media_errors.texts.emplace_back(media::MediaError::wording(kind));
    // Pointers, because the elements of a braced list are const and could only be copied, not
    // moved from.
    for (Source* s : {&processors, &params, &units, &choices, &presets, &actions, &rhythms, &pads, &media_errors})
        sources.push_back(std::move(*s));
    return sources;
}

TEST(FrenchCatalog, EveryTextOfTheProcessorPresetActionRhythmPadAndMediaErrorTablesHasAnEntry) {
    const editors::CatalogMap catalog = editors::build_catalog();
    for (const Source& source : table_texts()) {
        SCOPED_TRACE(source.what);
        // An empty table would pass the search below without a single text being compared.
        ASSERT_FALSE(source.texts.empty());
        // A set, so a name shared by several processors is reported once and the list comes out
        // sorted.
        std::set<std::string> missing;
        for (const std::string& text : source.texts) {
            // Empty texts need no entry. The others are gathered first and reported together, so
            // one run shows all the gaps of a table.
            if (!text.empty() && !catalog.contains(text))
                missing.insert(text);
        }
        std::string listed;
        for (const std::string& text : missing)
            listed += "\n  " + text;
        EXPECT_TRUE(missing.empty()) << missing.size() << " text(s) without French:" << listed;
    }
}

} // namespace
} // namespace orvella::ui
