#pragma once
// The factory presets of the vocal and mastering chains, composed from a few
// musical choices rather than listed value by value: the voice and the space
// type of a vocal, the style and the loudness target of a master, the
// chain's big knobs, and whole factory presets of the stage processors taken
// over by name. The same builders serve the chain editor's choice rows and
// its "Stage presets" menu.
//
// A settings list is a list of (chain parameter name, value) pairs, stage
// parameters under their dotted names ("compressor.makeup"). Lists are
// merged in order, a later pair winning. Nothing is cached: every call
// builds its lists anew with the names in the current interface language.
//
// Threads: [any] (only the translation catalog is shared, and it is read).

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/presets/preset.hpp>

#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {

/** A list of chain parameters with values, merged later-wins. */
using ChainSettings = ParamValues;

/** A stage and one of its processor's factory presets by English name;
    an empty name stands for the stage's defaults. */
struct StagePresetRef {
    std::string_view stage;
    std::string_view preset;
};

/** The 23 presets of "vocals", in table order.  [any] */
std::vector<Preset> vocal_chain_presets();
/** The 24 presets of "mastering", in table order.  [any] */
std::vector<Preset> mastering_chain_presets();

/** One vocal preset: voice and space rows, the stage extras, the tone
    bands and high-pass again, the makeup and the seven macros
    (tune, tone, drive, comp, deess, double, space).  [any] */
Preset vocal_chain_preset(std::string name, unsigned voice, unsigned room, const std::array<float, 7>& macros,
                          float makeup, std::span<const StagePresetRef> extras);
/** One mastering preset: style and target rows, the stage extras, the tone
    bands, the maximizer's gain at 0 and the six macros
    (tone, glue, color, width, sub, loudness).  [any] */
Preset mastering_chain_preset(std::string name, unsigned style, unsigned target,
                              const std::array<float, 6>& macros, std::span<const StagePresetRef> extras);

/** Every parameter of the stage under its chain name, at its default or at
    the named factory preset's value (the name is compared translated);
    empty for a stage no built-in processor has.  [any] */
ChainSettings stage_preset_params(std::string_view stage, std::string_view preset_name);
/** The same from a preset record (factory or user).  [any] */
ChainSettings stage_params_from_preset(std::string_view stage, const Preset& preset);
/** stage_preset_params of each entry, in list order.  [any] */
ChainSettings expand_stage_presets(std::span<const StagePresetRef> refs);

/** The chain's three tone bands (13 to 15), and for mastering the 70 Hz
    low shelf of band 16, five pairs each.  [any] */
ChainSettings chain_tone_bands(bool mastering);

/** A vocal voice (0 Singing, 1 Rap, 2 Spoken; above uses Spoken): its
    stage presets, tone bands, high-pass band and "voice".  [any] */
ChainSettings vocal_voice_settings(unsigned voice);
/** A space type (0 Room … 4 Echo): delay and reverb presets and "room".  [any] */
ChainSettings vocal_space_settings(unsigned room);
/** A mastering style (0 Clean … 3 Punchy): its stage presets with the
    multiband lift, tone bands, "maximizer.gain" 0 and "style".  [any] */
ChainSettings mastering_style_settings(unsigned style);
/** A loudness target (0 Streaming … 6 Pre-master): the limiter preset, the
    maximizer ceiling, the row's extras and "target".  [any] */
ChainSettings mastering_target_settings(unsigned target);

/** One pair per position of the shorter list.  [any] */
ChainSettings macro_values(std::span<const std::string_view> names, std::span<const float> values);

/** A factory preset named `name` whose map is the lists merged in order.  [any] */
Preset collect_param_values(std::string name, std::initializer_list<ChainSettings> lists);

} // namespace orvella::editors
