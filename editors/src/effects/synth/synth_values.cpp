/*
 * Copies the synthesizer's choice lists out of the processor registry, joins them with the
 * editor's own colours, knob ids and flags, and answers lookups from that one table. Stored
 * parameter values arrive as floats: stored_choice turns them into indexes, and the lookups check
 * those against the list lengths. The first call that needs the table builds it, and a registry
 * that does not match the expected lengths ends the program. routing_allowed and filter_response
 * work from their arguments and constants, without the table.
 */
#include <orvella/editors/effects/synth/synth_values.hpp>

#include <orvella/dsp/chain_params.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace orvella::editors {
namespace {

// The colours and flags are the editor's own; the names are the registry's,
// so that the editor, the preset text and the parameter rows never disagree.
constexpr std::array<Rgba, k_mod_source_count> k_source_colours{
    k_default_source_colour, Rgba::rgb(70, 200, 190),  Rgba::rgb(170, 120, 240), Rgba::rgb(240, 150, 70),
    Rgba::rgb(110, 200, 110), Rgba::rgb(90, 160, 250), Rgba::rgb(240, 110, 170), k_default_source_colour,
    k_default_source_colour, k_default_source_colour,  k_default_source_colour,
};

constexpr std::size_t k_mod_wheel = static_cast<std::size_t>(ModSource::ModWheel);
// Sources from here to the end of the list pass the same tests as the macros, so one added after
// them would be flagged with them.
constexpr std::size_t k_first_macro_source = static_cast<std::size_t>(ModSource::Macro1);
// Both bounds are inclusive positions in k_target_knobs, from "fx_chorus" to the second empty row
// after "env_amount". Moving or inserting rows there means changing them too.
constexpr std::size_t k_first_whole_target = 15;
constexpr std::size_t k_last_whole_target = 24;

using Knobs = std::array<std::string_view, 2>;
// Rows pair by position with the choices of "mod1_target". A missing row still compiles and leaves
// the last one empty, shifting the knobs of the targets after the gap.
constexpr std::array<Knobs, k_mod_target_count> k_target_knobs{ {
    {},
    {},
    { "osc1_fine" },
    { "osc2_fine" },
    { "osc1_level" },
    { "osc2_level" },
    { "sub_level" },
    { "noise" },
    { "cutoff" },
    { "resonance" },
    { "drive" },
    { "volume" },
    { "osc1_position" },
    { "osc2_position" },
    { "fm" },
    { "fx_chorus" },
    { "fx_delay" },
    { "fx_reverb" },
    { "detune", "osc2_detune" },
    { "attack" },
    { "decay" },
    { "release" },
    { "env_amount" },
    {},
    {},
    { "lfo1_depth" },
    { "lfo2_depth" },
    { "env2_depth" },
} };

[[noreturn]] void table_fault(const char* what) {
    std::fprintf(stderr, "synthesizer value lists: %s\n", what);
    std::abort();
}

/** The choice labels of one synthesizer parameter, exactly `count` long. */
const std::vector<std::string>& synth_choices(std::string_view param_id, std::size_t count) {
    const dsp::ProcessorDescriptor* synth = dsp::find_descriptor("synth");
    if (synth == nullptr)
        table_fault("the registry has no synth");
    for (const auto& spec : synth->params) {
        if (spec.id == param_id) {
            // Callers index up to `count` and pair labels with fixed tables by position, so a
            // different length would misplace labels or read past the end.
            if (spec.choices.size() != count)
                table_fault("a choice list has changed length");
            return spec.choices;
        }
    }
    table_fault("a choice parameter is missing");
}

struct Lists {
    std::array<ModSourceInfo, k_mod_source_count> sources{};
    std::array<ModTargetInfo, k_mod_target_count> targets{};
    std::array<std::string_view, k_macro_name_count> macro_names{};
    std::array<NoteValue, k_note_value_count> notes{};
};

// Built on the first call and shared from then on. The macro names are views into the registry's
// strings, which must therefore stay alive and unchanged.
const Lists& lists() {
    static const Lists built = [] {
        Lists l;
        const auto& sources = synth_choices("mod1_source", k_mod_source_count);
        for (std::size_t i = 0; i < k_mod_source_count; ++i)
            l.sources[i] = { sources[i], k_source_colours[i], i == k_mod_wheel || i >= k_first_macro_source };
        const auto& targets = synth_choices("mod1_target", k_mod_target_count);
        for (std::size_t i = 0; i < k_mod_target_count; ++i)
            l.targets[i] = { targets[i], k_target_knobs[i], i >= k_first_whole_target && i <= k_last_whole_target };
        const auto& names = synth_choices("macro1_name", k_macro_name_count);
        for (std::size_t i = 0; i < k_macro_name_count; ++i)
            l.macro_names[i] = names[i];
        for (const dsp::SyncDivision& d : dsp::sync_divisions()) {
            // Divisions are placed by their own choice number, not by their order, so the number
            // is checked before it is used as an index.
            if (d.choice >= k_note_value_count)
                table_fault("a note value lies beyond the list");
            l.notes[d.choice] = { d.label, d.beats };
        }
        return l;
    }();
    return built;
}

std::string numbered(std::string_view head, std::size_t n, std::string_view tail) {
    std::string id(head);
    id += std::to_string(n);
    id += tail;
    return id;
}

} // namespace

// Rounds half away from zero: 2.4 gives 2 and 2.5 gives 3. The negated test also sends NaN to 0
// along with negatives, since the cast below is undefined for values it cannot hold.
std::uint64_t stored_choice(float value) noexcept {
    const double r = std::round(static_cast<double>(value));
    if (!(r > 0.0))
        return 0;
    // 2^64 is exact as a double; anything at or above it reads as the largest.
    if (r >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(r);
}

std::span<const ModSourceInfo, k_mod_source_count> mod_sources() { return lists().sources; }

std::optional<ModSourceInfo> mod_source(float stored) {
    const std::uint64_t v = stored_choice(stored);
    if (v >= k_mod_source_count)
        return std::nullopt;
    return lists().sources[v];
}

Rgba mod_source_colour(float stored) {
    const auto source = mod_source(stored);
    return source ? source->colour : k_default_source_colour;
}

std::span<const ModTargetInfo, k_mod_target_count> mod_targets() { return lists().targets; }

std::optional<ModTargetInfo> mod_target(float stored) {
    const std::uint64_t v = stored_choice(stored);
    if (v >= k_mod_target_count)
        return std::nullopt;
    return lists().targets[v];
}

// Applies the same two tests that set the flags in lists(). Target 14 takes any listed source,
// while target 15 needs the mod wheel or a macro.
bool routing_allowed(std::uint64_t source, std::uint64_t target) noexcept {
    if (source >= k_mod_source_count || target >= k_mod_target_count)
        return false;
    const bool whole = target >= k_first_whole_target && target <= k_last_whole_target;
    return !whole || source == k_mod_wheel || source >= k_first_macro_source;
}

std::span<const std::string_view, k_macro_name_count> macro_names() { return lists().macro_names; }

std::string_view macro_name(float stored) {
    const std::uint64_t v = stored_choice(stored);
    // Unlike mod_source and mod_target, an index beyond the list falls back to the first name.
    return lists().macro_names[v < k_macro_name_count ? v : 0];
}

std::optional<std::size_t> find_macro_name(std::string_view name) {
    const auto& names = lists().macro_names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return i;
    return std::nullopt;
}

// The number goes in unchanged, so slot 1 gives "mod1_source", the id that lists() looks up.
std::string mod_source_id(std::size_t slot) { return numbered("mod", slot, "_source"); }
std::string mod_target_id(std::size_t slot) { return numbered("mod", slot, "_target"); }
std::string mod_amount_id(std::size_t slot) { return numbered("mod", slot, "_amount"); }
std::string macro_id(std::size_t macro) { return numbered("macro", macro, ""); }
std::string macro_name_id(std::size_t macro) { return numbered("macro", macro, "_name"); }

std::span<const NoteValue, k_note_value_count> note_values() { return lists().notes; }

std::optional<std::size_t> note_value_from_word(std::string_view word) {
    const auto& notes = lists().notes;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // The word is the label with its spaces left out.
        std::size_t at = 0;
        bool same = true;
        for (const char c : notes[i].label) {
            if (c == ' ')
                continue;
            if (at >= word.size() || word[at] != c) {
                same = false;
                break;
            }
            ++at;
        }
        if (same && at == word.size())
            return i;
    }
    return std::nullopt;
}

// Gain at `frequency` for one filter type, where x is the ratio to a cutoff that must be above
// zero. At x = 1, a is 0 and d equals g: type 0 gives 1/g, type 4 peaks at 1 and the default falls
// to 0.
float filter_response(float frequency, float cutoff, std::uint64_t type, float g, float k) noexcept {
    constexpr float floor = 1e-6f;
    const float x = frequency / cutoff;
    const float a = 1.0f - x * x;
    // The floor keeps the divisions finite when g is 0 right at the cutoff.
    const float d = std::max(std::sqrt(a * a + (g * x) * (g * x)), floor);
    switch (type) {
    case 0: return 1.0f / d;
    // The second root equals sqrt(1 + x^4), so it divides by a further 1.414 at the cutoff.
    case 1: return (1.0f / d) / std::max(std::sqrt(a * a + 2.0f * x * x), floor);
    case 2: {
        // |(1 + jx)^4 + 4.1 k| with the fourth power written out.
        const float im = 4.0f * x * a;
        // With k = 0 and x = 1 this is -4 and the gain 1/4; with k = 1 it is 0.1 and the gain
        // rises to about 42.8.
        const float re = 4.1f * k + a * a - 4.0f * x * x;
        return (1.0f + 3.28f * k) / std::max(std::sqrt(im * im + re * re), floor);
    }
    case 3: return x * x / d;
    case 4: return g * x / d;
    default: return std::fabs(a) / d;
    }
}

} // namespace orvella::editors
