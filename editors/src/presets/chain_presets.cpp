// The chain presets and the settings lists they are merged from. The order
// of the merges matters: an extra stage preset replaces its whole stage, the
// tone bands and the vocal high-pass are written again after the extras so
// no EQ preset removes them, and the macros come last.

#include <orvella/editors/presets/chain_presets.hpp>

#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/presets/factory_presets.hpp>
#include <orvella/editors/text/translation.hpp>

#include <algorithm>
#include <map>
#include <utility>

namespace orvella::editors {

namespace {

using Ref = StagePresetRef;

// One preset for each of the five voice stages, and the frequency that high_pass_pairs writes to
// equalizer band 16.
struct VoiceRow {
    std::array<Ref, 5> presets;
    float high_pass;
};

// Indexed by the voice number that the rows in vocal_chain_presets use, so the order is fixed.
// Numbers past the end use the last row.
constexpr std::array<VoiceRow, 3> k_voices{{
    {{{{"pitch_correct", "Vocal: Natural, keeps the vibrato"},
       {"eq", "Vocal: Presence"},
       {"compressor", "Vocal: Smooth opto"},
       {"deesser", "Vocal: Wide-band, natural"},
       {"doubler", "Vocal: Natural double"}}},
     90.0f},
    {{{{"pitch_correct", "Vocal: Pop, tight"},
       {"eq", "Vocal: Less mud"},
       {"compressor", "Vocal: Rap, upfront"},
       {"deesser", "Vocal: Male, standard"},
       {"doubler", "Vocal: Tight widen"}}},
     80.0f},
    {{{{"pitch_correct", "Vocal: Light touch"},
       {"eq", "Vocal: Voice-over, podcast"},
       {"compressor", "Vocal: Voice-over, steady"},
       {"deesser", "Voice-over: Podcast, close mic"},
       {"doubler", "Vocal: Tight widen"}}},
     70.0f},
}};

// Indexed by room number, each row with its delay first and then its reverb.
constexpr std::array<std::array<Ref, 2>, 5> k_spaces{{
    {{{"delay", "Vocal: Slapback 90 ms"}, {"reverb", "Vocal: Close ambience"}}},
    {{{"delay", "Vocal: Dark 1/8 echo"}, {"reverb", "Vocal: Plate"}}},
    {{{"delay", "Vocal: 1/4 throw, ducked"}, {"reverb", "Vocal: Ducked hall"}}},
    {{{"delay", "Vocal: Analog slap 110 ms"}, {"reverb", "Vocal: Close ambience"}}},
    {{{"delay", "Vocal: 1/4 throw, ducked"}, {"reverb", "Vocal: Plate, 1/16 pre-delay"}}},
}};

// Indexed by style number. The empty equalizer name in the first row is deliberate input:
// stage_preset_params answers it with the stage's default values, so choosing that style resets
// the equalizer and leaves nothing behind from another style.
constexpr std::array<std::array<Ref, 5>, 4> k_styles{{
    {{{"eq", ""},
      {"mb_comp", "Master: Gentle glue"},
      {"tape", "Mastering: Transparent 30 ips"},
      {"imager", "Master: Mono bass 150 Hz"},
      {"maximizer", "Master: Transparent -1 dBTP"}}},
    {{{"eq", "Master: Tilt warmer"},
      {"mb_comp", "Master: Gentle glue"},
      {"tape", "Mastering: Round 15 ips"},
      {"imager", "Master: Mono bass 150 Hz"},
      {"maximizer", "Master: Acoustic, gentle"}}},
    {{{"eq", "Master: Tilt brighter"},
      {"mb_comp", "Master: Gentle glue"},
      {"tape", "Mastering: Analog sheen"},
      {"imager", "Master: Wide top"},
      {"maximizer", "Master: Streaming -1 dBTP"}}},
    {{{"eq", "Master: Clear the low mids"},
      {"mb_comp", "Master: Tight low end"},
      {"tape", "Mix bus: Glue 30 ips"},
      {"imager", "Master: Mono bass 150 Hz"},
      {"maximizer", "Loud: Punchy pop"}}},
}};

struct TargetRow {
    std::string_view limiter;
    float ceiling;
    std::pair<std::string_view, float> extras[3]; // unused places have no name
};

// Indexed by target number. `ceiling` goes to the maximizer, while the limiter keeps the ceiling
// of its preset unless an extra says otherwise, as in the last row, where both end at -6.
constexpr std::array<TargetRow, 7> k_targets{{
        {"Master: Streaming -1 dBTP", -1.0f, {}},
        {"Master: Streaming -1 dBTP", -1.0f, {}},
        {"Master: Loud -0.3 dB", -0.3f, {}},
        {"Master: Loud -0.3 dB", -0.3f, {}},
        {"Master: Safety -1 dBTP", -1.5f, {{"imager.mono_bass", 150.0f}}},
        {"Master: Broadcast -2 dBTP", -2.0f, {}},
        {"Master: Safety -1 dBTP", -6.0f, {{"limiter.ceiling", -6.0f}, {"loudness", 0.0f}, {"follow", 0.0f}}},
}};

// Band types of the equalizer, by their index.
constexpr float low_shelf = 1.0f;
constexpr float high_shelf = 2.0f;
constexpr float low_cut = 3.0f;

struct ToneBand {
    int band;
    // A float, like the frequency and q, because chain settings hold every value as a float, even
    // an index.
    float type;
    float freq;
    float q;
};

// The vocal chain stops at band 15 because high_pass_pairs uses band 16 for its low cut. The
// mastering chain has no such high-pass and puts its fourth tone band there.
constexpr std::array<ToneBand, 3> k_vocal_tone{{{13, high_shelf, 12000, 0.7f}, {14, low_shelf, 250, 0.6f},
                                                {15, high_shelf, 3500, 0.6f}}};
constexpr std::array<ToneBand, 4> k_master_tone{{{13, high_shelf, 12000, 0.7f}, {14, low_shelf, 200, 0.6f},
                                                 {15, high_shelf, 4000, 0.6f}, {16, low_shelf, 70, 0.7f}}};

// The order is a contract with the `macros` arrays in the preset rows: macro_values pairs them by
// position, so moving a name here gives its value to another macro.
constexpr std::array<std::string_view, 7> k_vocal_macros{"tune", "tone", "drive", "comp", "deess", "double", "space"};
constexpr std::array<std::string_view, 6> k_master_macros{"tone", "glue", "color", "width", "sub", "loudness"};

// Keeps duplicates. A name may occur several times in a list, and the later entry is the one that
// counts when collect_param_values merges them.
void append(ChainSettings& to, const ChainSettings& from) { to.insert(to.end(), from.begin(), from.end()); }

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Band thresholds 4 dB higher (at most 0) and no upward lift: a master's
// multiband only holds the peaks together.
ChainSettings multiband_adjusted(ChainSettings list) {
    for (auto& [name, value] : list) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. It leaves settings of other stages and the multiband's global ones alone.
        if (name.rfind("mb_comp.b", 0) != 0) {
            continue;
        }
        // The prefix has 9 characters and the ending 7, so 16 is the shortest name in which they
        // do not overlap. For "_up" the range of 12 to 15 leaves room for at most 3 characters in
        // between: mb_comp.b1_up has 13 and is taken.
        if (name.size() >= 16 && ends_with(name, "_thresh")) {
            // A threshold of -20 becomes -16, and -2 becomes 0 rather than 2.
            value = std::min(value + 4.0f, 0.0f);
        } else if (name.size() >= 12 && name.size() <= 15 && ends_with(name, "_up")) {
            value = 1.0f;
        }
    }
    return list;
}

// Lists every parameter of a stage under its full name. The defaults go in first and the preset's
// values over them, so a preset that names only a few parameters still resets the rest, and no
// value of an earlier preset for the same stage survives the merge. An unknown stage gives an
// empty list.
ChainSettings stage_settings(std::string_view stage, const Preset* preset) {
    const dsp::ProcessorDescriptor* d = dsp::find_descriptor(stage);
    if (d == nullptr) {
        return {};
    }
    std::map<std::string, float> values;
    for (const dsp::ParamSpec& p : d->params) {
        values[p.id] = p.default_value;
    }
    if (preset != nullptr) {
        for (const auto& [id, value] : preset->params) {
            values[id] = value;
        }
    }
    ChainSettings out;
    out.reserve(values.size());
    const std::string prefix = std::string(stage) + ".";
    // Parameter ids inside a preset carry no stage name; the prefix is added here, so b16_freq of
    // the stage eq becomes eq.b16_freq. The map hands them out sorted by id.
    for (auto& [id, value] : values) {
        out.emplace_back(prefix + id, value);
    }
    return out;
}

// Only the use, type and frequency of band 16 are written; its other values stay as the equalizer
// preset set them. A voice above 2 uses the last row, with a cut at 70.
ChainSettings high_pass_pairs(unsigned voice) {
    const VoiceRow& row = k_voices[std::min(voice, 2u)];
    return {{"eq.b16_used", 1.0f}, {"eq.b16_type", low_cut}, {"eq.b16_freq", row.high_pass}};
}

// One vocal chain preset as data. `voice` and `room` pick rows of k_voices and k_spaces, `macros`
// follows k_vocal_macros, and `makeup` is written to compressor.makeup.
struct VocalRow {
    std::string_view name;
    unsigned voice;
    unsigned room;
    std::array<float, 7> macros;
    float makeup;
    Ref extras[4]; // a place without a stage adds nothing
};

// The mastering counterpart: `style` and `target` pick rows of k_styles and k_targets, and
// `macros` follows k_master_macros. There is room for one extra stage preset.
struct MasterRow {
    std::string_view name;
    unsigned style;
    unsigned target;
    std::array<float, 6> macros;
    Ref extras[1];
};

} // namespace

ChainSettings stage_preset_params(std::string_view stage, std::string_view preset_name) {
    // Tested before the preset list is asked for, so an unknown stage adds nothing. An unused
    // place in an `extras` array has no stage name and ends here.
    if (dsp::find_descriptor(stage) == nullptr) {
        return {};
    }
    if (preset_name.empty()) {
        return stage_settings(stage, nullptr);
    }
    const std::vector<Preset> list = default_preset(stage);
    // The tables hold the untranslated names while the preset list is compared by its displayed
    // ones, so the wanted name has to go through tr() first.
    const std::string_view wanted = tr(preset_name);
    const auto found = std::find_if(list.begin(), list.end(), [&](const Preset& p) { return p.name == wanted; });
    // A name that is not in the list gives the stage's defaults, the same result as an empty name.
    // The pointer refers into the local list and is used only during this call.
    return stage_settings(stage, found == list.end() ? nullptr : &*found);
}

// For a preset the caller already holds. The result covers the whole stage, just as with a preset
// found by name.
ChainSettings stage_params_from_preset(std::string_view stage, const Preset& preset) {
    return stage_settings(stage, &preset);
}

ChainSettings expand_stage_presets(std::span<const StagePresetRef> refs) {
    ChainSettings out;
    for (const StagePresetRef& ref : refs) {
        // The lists are joined in the order of `refs`, so if a stage occurs twice its later preset
        // wins in the merge.
        append(out, stage_preset_params(ref.stage, ref.preset));
    }
    return out;
}

ChainSettings chain_tone_bands(bool mastering) {
    // The two tables have different lengths and so different types; the casts give both branches
    // of the condition one common type.
    const std::span<const ToneBand> bands =
        mastering ? std::span<const ToneBand>(k_master_tone) : std::span<const ToneBand>(k_vocal_tone);
    ChainSettings out;
    for (const ToneBand& b : bands) {
        // Each band becomes five settings. Band 13 gives eq.b13_used 1, eq.b13_type 2, eq.b13_freq
        // 12000, eq.b13_gain 0 and eq.b13_q 0.7, so it is switched on but starts with no gain.
        const std::string prefix = "eq.b" + std::to_string(b.band) + "_";
        out.emplace_back(prefix + "used", 1.0f);
        out.emplace_back(prefix + "type", b.type);
        out.emplace_back(prefix + "freq", b.freq);
        out.emplace_back(prefix + "gain", 0.0f);
        out.emplace_back(prefix + "q", b.q);
    }
    return out;
}

// The equalizer preset in the first list writes all of the equalizer's parameters, bands 13 to 16
// included, so the tone bands and the high-pass have to follow it.
ChainSettings vocal_voice_settings(unsigned voice) {
    ChainSettings out = expand_stage_presets(k_voices[std::min(voice, 2u)].presets);
    append(out, chain_tone_bands(false));
    append(out, high_pass_pairs(voice));
    out.emplace_back("voice", static_cast<float>(voice));
    return out;
}

// Both space stages are written in full, so changing the room leaves nothing of the previous delay
// or reverb. Rooms above 4 use the last row.
ChainSettings vocal_space_settings(unsigned room) {
    ChainSettings out = expand_stage_presets(k_spaces[std::min(room, 4u)]);
    out.emplace_back("room", static_cast<float>(room));
    return out;
}

ChainSettings mastering_style_settings(unsigned style) {
    // The adjustment works on the expanded list because the thresholds only exist there, after the
    // preset names have been turned into values.
    ChainSettings out = multiband_adjusted(expand_stage_presets(k_styles[std::min(style, 3u)]));
    append(out, chain_tone_bands(true));
    // Comes after the maximizer's own preset so that it overrides the gain stored there.
    out.emplace_back("maximizer.gain", 0.0f);
    out.emplace_back("style", static_cast<float>(style));
    return out;
}

ChainSettings mastering_target_settings(unsigned target) {
    const TargetRow& row = k_targets[std::min(target, 6u)];
    ChainSettings out = stage_preset_params("limiter", row.limiter);
    out.emplace_back("maximizer.ceiling", row.ceiling);
    // The extras follow the limiter's full list, so limiter.ceiling in the last row of k_targets
    // replaces the value from the limiter preset. Put before it, the extra would be lost.
    for (const auto& [name, value] : row.extras) {
        if (!name.empty())
            out.emplace_back(std::string(name), value);
    }
    out.emplace_back("target", static_cast<float>(target));
    return out;
}

ChainSettings macro_values(std::span<const std::string_view> names, std::span<const float> values) {
    ChainSettings out;
    // Stops at the shorter of the two spans, so names without a value are left out and surplus
    // values are ignored.
    for (std::size_t i = 0; i < std::min(names.size(), values.size()); ++i) {
        out.emplace_back(std::string(names[i]), values[i]);
    }
    return out;
}

// Merges the lists into one preset in which every id occurs once. The order of `lists` decides all
// conflicts.
Preset collect_param_values(std::string name, std::initializer_list<ChainSettings> lists) {
    Preset preset = Preset::make(std::move(name), {});
    for (const ChainSettings& list : lists) {
        for (const auto& [id, value] : list) {
            // Overwrites an existing entry, which is what makes the last writer win; a plain
            // insert would keep the first value and turn the merge order around.
            preset.params.insert_or_assign(id, value);
        }
    }
    return preset;
}

// Without extras the repeated lists change nothing; they matter when an extra replaces a stage.
// The compressor's makeup also has to follow the extras: "Rock: Gritty lead" swaps in another
// compressor preset, which would otherwise bring its own makeup in place of the row's 11.5.
Preset vocal_chain_preset(std::string name, unsigned voice, unsigned room, const std::array<float, 7>& macros,
                          float makeup, std::span<const StagePresetRef> extras) {
    return collect_param_values(std::move(name), {vocal_voice_settings(voice), vocal_space_settings(room),
                                                  expand_stage_presets(extras), chain_tone_bands(false),
                                                  high_pass_pairs(voice), {{"compressor.makeup", makeup}},
                                                  macro_values(k_vocal_macros, macros)});
}

// Extras go through multiband_adjusted too, so a multiband preset given as an extra is treated
// like the one from the style. The maximizer gain is set to 0 again because an extra such as
// "Loud: Dense rock" rewrites that whole stage.
Preset mastering_chain_preset(std::string name, unsigned style, unsigned target, const std::array<float, 6>& macros,
                              std::span<const StagePresetRef> extras) {
    return collect_param_values(std::move(name),
                                {mastering_style_settings(style), mastering_target_settings(target),
                                 multiband_adjusted(expand_stage_presets(extras)), chain_tone_bands(true),
                                 {{"maximizer.gain", 0.0f}}, macro_values(k_master_macros, macros)});
}

// Builds the list anew on each call, so the names follow the language tr() uses at that moment;
// the rows themselves keep the untranslated names.
std::vector<Preset> vocal_chain_presets() {
    // voice 0 Singing, 1 Rap, 2 Spoken; room 0 Room, 1 Plate, 2 Hall,
    // 3 Slapback, 4 Echo; macros tune, tone, drive, comp, deess, double, space.
    static constexpr std::array<VocalRow, 23> rows{{
        {"Pop: Modern lead", 0, 1, {45, 25, 5, 60, 55, 25, 50}, 10, {}},
        {"Pop: Airy ballad", 0, 2, {30, 35, 0, 50, 55, 20, 65}, 14.5f, {}},
        {"Pop: Tuned and tight", 0, 1, {80, 20, 0, 65, 55, 30, 45}, 9.5f, {{"pitch_correct", "Vocal: Pop, tight"}}},
        {"Pop: Backing stack",
         0,
         1,
         {50, 10, 0, 70, 65, 70, 55},
         11.5f,
         {{"eq", "Vocal: Backing, sit behind"},
          {"compressor", "Vocal: Backing, tucked in"},
          {"deesser", "Vocal: Backing, strong"},
          {"doubler", "Vocal: Stack of takes"}}},
        {"R&B: Smooth lead", 0, 1, {40, 15, 0, 55, 50, 30, 55}, 10, {}},
        {"R&B: Silky doubles", 0, 2, {40, 25, 0, 55, 55, 60, 60}, 13, {}},
        {"R&B: Late night", 0, 2, {30, -15, 0, 50, 45, 20, 70}, 15, {}},
        {"Rap: Upfront", 1, 3, {0, 15, 20, 70, 55, 20, 30}, 14, {}},
        {"Rap: Hard-tuned melodic", 1, 4, {100, 20, 15, 65, 55, 30, 50}, 15.5f, {{"pitch_correct", "Vocal: Hard tune"}}},
        {"Rap: Ad-libs, wide", 1, 4, {0, 30, 0, 60, 55, 80, 70}, 16, {{"eq", "Vocal: Backing, sit behind"}}},
        {"Rock: Gritty lead", 0, 3, {20, 20, 45, 75, 50, 20, 40}, 11.5f, {{"compressor", "Vocal: Radio-ready"}}},
        {"Rock: Big chorus", 0, 2, {25, 15, 20, 65, 55, 60, 60}, 12.5f, {}},
        {"Rock: Raw and close", 0, 0, {0, 5, 0, 55, 55, 60, 30}, 8.5f, {}},
        {"Singer-songwriter: Natural", 0, 0, {20, 5, 0, 40, 55, 60, 40}, 10, {}},
        {"Singer-songwriter: Intimate", 0, 1, {15, -5, 0, 45, 55, 60, 35}, 9, {{"reverb", "Vocal: Close ambience"}}},
        {"Singer-songwriter: Warm room", 0, 0, {15, -15, 0, 45, 45, 10, 50}, 10, {}},
        {"Podcast: Clear voice", 2, 0, {0, 15, 0, 60, 45, 10, 0}, 8.5f, {}},
        {"Podcast: Radio voice",
         2,
         0,
         {0, 25, 0, 75, 45, 10, 0},
         8.5f,
         {{"compressor", "Vocal: Radio-ready"}, {"deesser", "Voice-over: Broadcast"}}},
        {"Podcast: Audiobook", 2, 0, {0, 0, 0, 50, 45, 10, 0}, 8, {{"deesser", "Voice-over: Audiobook, gentle"}}},
        {"FX: Telephone", 0, 3, {0, 0, 30, 60, 45, 10, 30}, 6, {{"eq", "FX: Telephone"}}},
        {"FX: Old radio", 0, 0, {0, -10, 50, 65, 45, 10, 35}, 6.5f, {{"eq", "FX: Old radio"}}},
        {"FX: Robot",
         0,
         1,
         {100, 10, 25, 60, 50, 40, 40},
         9,
         {{"pitch_correct", "Vocal: Hard tune"}, {"doubler", "FX: Out-of-tune choir"}}},
        {"FX: Huge echo", 0, 4, {30, 15, 0, 55, 55, 30, 100}, 18.5f, {{"reverb", "Vocal: Ducked hall"}}},
    }};
    std::vector<Preset> out;
    out.reserve(rows.size());
    for (const VocalRow& r : rows) {
        // For "Pop: Tuned and tight", voice 0 first brings the natural pitch preset, the extra
        // replaces that stage with "Vocal: Pop, tight", and the macros then set tune to 80. All
        // four places of `extras` are passed on, used or not.
        out.push_back(vocal_chain_preset(std::string(tr(r.name)), r.voice, r.room, r.macros, r.makeup, r.extras));
    }
    return out;
}

// Works like vocal_chain_presets, with rows of style and target. Several rows share the same pair
// and differ only in their macros, such as "Pop: Warm ballad" and "Acoustic: Folk warmth", both
// style 1 and target 0.
std::vector<Preset> mastering_chain_presets() {
    // style 0 Clean, 1 Warm, 2 Open, 3 Punchy; target 0 Streaming, 2 CD,
    // 3 Club, 5 TV, radio; macros tone, glue, color, width, sub, loudness.
    static constexpr std::array<MasterRow, 24> rows{{
        {"Pop: Polished for streaming", 2, 0, {10, 55, 40, 110, 0, -1.5f}, {}},
        {"Pop: Bright and loud", 2, 2, {25, 65, 45, 115, 10, 1.5f}, {}},
        {"Pop: Warm ballad", 1, 0, {-10, 45, 55, 105, 0, -0.5f}, {}},
        {"Rock: Punchy", 3, 2, {5, 60, 60, 105, 10, 3}, {}},
        {"Rock: Dense and loud", 3, 2, {0, 75, 70, 100, 10, 3.2f}, {{"maximizer", "Loud: Dense rock"}}},
        {"Rock: Live and open", 2, 0, {10, 45, 50, 115, 0, -0.5f}, {}},
        {"Hip-hop: Heavy low end", 3, 2, {-15, 60, 50, 100, 40, 1.7f}, {}},
        {"Hip-hop: Crisp and loud", 3, 2, {15, 65, 45, 105, 20, 1.9f}, {}},
        {"Hip-hop: Lo-fi and warm", 1, 0, {-35, 55, 80, 90, 10, 1}, {{"tape", "Mix bus: Vintage"}}},
        {"Electronic: Club loud", 3, 3, {10, 70, 45, 110, 30, 1.8f}, {{"maximizer", "Loud: EDM maximum"}}},
        {"Electronic: Wide and bright", 2, 2, {20, 55, 35, 130, 15, 1}, {}},
        {"Electronic: Deep and warm", 1, 0, {-15, 50, 55, 115, 15, 1}, {}},
        {"Acoustic: Natural", 0, 0, {0, 35, 30, 100, 0, -2}, {}},
        {"Acoustic: Folk warmth", 1, 0, {-10, 40, 50, 105, 0, -1.5f}, {}},
        {"Acoustic: Jazz, keeps the dynamics", 0, 0, {5, 20, 25, 105, 0, -2.5f}, {}},
        {"Orchestral: Transparent", 0, 5, {0, 15, 15, 100, 0, -9}, {}},
        {"Orchestral: Film, wide", 2, 0, {5, 25, 20, 125, 0, -2}, {}},
        {"Orchestral: Gentle warmth", 1, 0, {-5, 25, 35, 105, 0, -1.5f}, {}},
        {"Podcast: Clear voice", 0, 0, {10, 60, 20, 80, -30, -2.5f}, {}},
        {"Podcast: Broadcast", 0, 5, {5, 55, 15, 90, -30, -10.5f}, {}},
        {"Podcast: Warm audiobook", 1, 0, {-5, 50, 30, 85, -20, -2.5f}, {}},
        {"Lo-fi: Dusty tape", 1, 0, {-40, 55, 95, 90, -10, 3}, {{"tape", "Lo-fi: Worn cassette"}}},
        {"Lo-fi: Cassette demo", 1, 0, {-25, 50, 90, 95, 0, 2.5f}, {{"tape", "Lo-fi: Cassette demo"}}},
        {"Lo-fi: Warbly and soft", 1, 0, {-30, 45, 85, 100, 0, 1.5f}, {{"tape", "Lo-fi: Warbly tape"}}},
    }};
    std::vector<Preset> out;
    out.reserve(rows.size());
    for (const MasterRow& r : rows) {
        // The loudness macro is the last value of each row and is merged after the target's
        // settings, so it also replaces a loudness that a target sets through its extras.
        out.push_back(mastering_chain_preset(std::string(tr(r.name)), r.style, r.target, r.macros,
                                             r.extras));
    }
    return out;
}

} // namespace orvella::editors
