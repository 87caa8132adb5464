/*
 * Turns the facts about an insert into the plain records its window draws from, and passes the
 * header's bypass on to the document. The two functions for built-in effects share
 * `display_only_effect`, so an effect that only shows loses its preset row and its bottom panel
 * together. For a plug-in, being loaded decides instead.
 */
#include "mixer/insert_window_parts.hpp"

#include "mixer/rack/rack_face.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/paint/painting.hpp>

namespace orvella::ui {

bool display_only_effect(std::string_view effect_id) noexcept {
    return effect_id == "tuner" || effect_id == "analyzer";
}

editors::EffectHeaderInfo builtin_header_info(const dsp::ProcessorDescriptor& descriptor) {
    editors::EffectHeaderInfo info;
    info.title = std::string(editors::tr(descriptor.name));
    // A category shares its word with other texts ("Channel" is a MIDI
    // channel too): it is looked up as a category first.
    const std::string category = descriptor.category + "##effect category";
    info.subtitle = std::string(editors::tr_sense(category));
    info.color = editors::category_color(descriptor.category);
    info.plugin_window = editors::PluginWindowKind::NotPlugin;
    info.show_presets = !display_only_effect(descriptor.id);
    return info;
}

editors::EffectHeaderInfo plugin_header_info(const PluginWindowFacts& facts) {
    editors::EffectHeaderInfo info;
    info.title = facts.title;
    info.subtitle = facts.subtitle;
    info.color = editors::Rgba{ 138, 147, 163, 255 };
    // A plug-in that is not loaded counts as having no window, whatever `has_window` says, and the
    // line below then reports it closed too.
    info.plugin_window = facts.loaded && facts.has_window ? editors::PluginWindowKind::HasWindow
                                                          : editors::PluginWindowKind::NoWindow;
    info.plugin_window_open = facts.loaded && facts.has_window && facts.window_open;
    info.show_presets = facts.loaded;
    return info;
}

InsertWindowParts builtin_window_parts(const dsp::ProcessorDescriptor& descriptor) noexcept {
    InsertWindowParts parts;
    parts.bottom_panel = !display_only_effect(descriptor.id) && !descriptor.instrument;
    // The sidechain choice sits in the bottom panel and so depends on it. "compressor" gets all
    // three parts, unless marked as an instrument; "tuner" gets the song strip alone.
    parts.sidechain = parts.bottom_panel && (descriptor.id == "gate" || descriptor.id == "compressor");
    parts.song_strip = true;
    return parts;
}

InsertWindowParts plugin_window_parts(bool loaded, bool takes_sidechain) noexcept {
    // The values go by position: bottom panel, sidechain, song strip. Reordering the fields of
    // `InsertWindowParts` would swap them without an error.
    return { loaded, loaded && takes_sidechain, loaded };
}

void apply_header_bypass(Document& document, ChainOwner owner, std::uint64_t insert_id, std::optional<bool> bypass) {
    if (bypass)
        toggle_insert_bypass(document, owner, insert_id, !*bypass);
}

} // namespace orvella::ui
