/*
 * Computes what the synthesizer's editor shows from plain numbers: display readings, the view to
 * open, the matching preset and the sizes of columns and macro cards. A preset is recognized by a
 * hash over its parameters, taken in the descriptor's order and rounded to hundredths. The
 * catalogue stores that hash for every preset with a category, and the hash of the current values
 * is looked up in it. Both hashes go through the same function, which keeps them comparable.
 */
#include <orvella/editors/effects/synth/synth_editor_state.hpp>

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/synth/synth_values.hpp>
#include <orvella/editors/presets/preset_store.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella::editors {
namespace {

// Changing one of these parameters leaves the fingerprint as it was, so the preset is still
// recognized. The stated length must equal the number of ids.
constexpr std::array<std::string_view, 19> k_skipped{
    "arp",      "noise",    "glide",    "macro1",   "macro2",    "macro3",    "macro4",
    "volume",   "attack",   "release",  "fx_delay", "arp_hold",  "arp_mode",  "arp_note",
    "arp_gate", "sub_level", "fx_chorus", "fx_reverb", "arp_octaves",
};

// The highest of these five positions, so a span that reaches it holds the other four too.
constexpr std::size_t k_voice_count_at = 264;
constexpr std::size_t k_envelope_at = 260;
constexpr std::size_t k_envelope_stage_at = 261;
constexpr std::size_t k_voice_value_at = 263;
constexpr std::size_t k_lfo_phases_at = 256;

float value_at(std::span<const float> values, std::size_t at) noexcept {
    return at < values.size() ? values[at] : 0.0f;
}

// SipHash-1-3 with zero keys over whole 8-byte words: each number is one
// block, so the sum is taken as it goes, without a buffer.
class SipHash13 {
public:
    // One mixing round for each word, the 1 in the hash's name.
    void add(std::uint64_t word) noexcept {
        v3_ ^= word;
        round();
        v0_ ^= word;
        length_ += 8;
    }
    std::uint64_t finish() noexcept {
        // The closing block carries the byte count in its top byte. The remaining bytes are zero
        // because whole words leave no rest.
        const std::uint64_t last = static_cast<std::uint64_t>(length_) << 56;
        v3_ ^= last;
        round();
        v0_ ^= last;
        v2_ ^= 0xff;
        round();
        round();
        round();
        return v0_ ^ v1_ ^ v2_ ^ v3_;
    }

private:
    // The count must lie between 1 and 63; a shift by 64 would be undefined.
    static std::uint64_t rotl(std::uint64_t x, int b) noexcept { return (x << b) | (x >> (64 - b)); }
    void round() noexcept {
        v0_ += v1_;
        v1_ = rotl(v1_, 13);
        v1_ ^= v0_;
        v0_ = rotl(v0_, 32);
        v2_ += v3_;
        v3_ = rotl(v3_, 16);
        v3_ ^= v2_;
        v0_ += v3_;
        v3_ = rotl(v3_, 21);
        v3_ ^= v0_;
        v2_ += v1_;
        v1_ = rotl(v1_, 17);
        v1_ ^= v2_;
        v2_ = rotl(v2_, 32);
    }

    std::uint64_t v0_ = 0x736f6d6570736575ULL;
    std::uint64_t v1_ = 0x646f72616e646f6dULL;
    std::uint64_t v2_ = 0x6c7967656e657261ULL;
    std::uint64_t v3_ = 0x7465646279746573ULL;
    std::uint64_t length_ = 0;
};

// The result depends on the order of the parameters. value_of gets the position in the full list,
// so skipped parameters do not shift the ones after them.
template <class ValueOf>
std::uint64_t fingerprint_of(const dsp::ProcessorDescriptor& descriptor, ValueOf value_of) {
    SipHash13 hash;
    for (std::size_t i = 0; i < descriptor.params.size(); ++i) {
        if (fingerprint_skips(descriptor.params[i].id))
            continue;
        hash.add(static_cast<std::uint64_t>(fingerprint_hundredths(value_of(i))));
    }
    return hash.finish();
}

} // namespace

// Nothing stored counts as 0, and larger numbers are held at 5, so a stored 9 opens the same view
// as 5.
SynthView synth_view_of(std::optional<std::uint64_t> stored) noexcept {
    return static_cast<SynthView>(std::min<std::uint64_t>(stored.value_or(0), 5));
}

SynthView synth_view_of_word(std::string_view word) noexcept {
    constexpr std::array<std::pair<std::string_view, SynthView>, 5> words{{
        {"oscillators", SynthView::Oscillators},
        {"filter", SynthView::FilterEnvelope},
        {"modulation", SynthView::Modulation},
        {"effects", SynthView::Effects},
        {"macros", SynthView::Macros},
    }};
    for (const auto& [w, view] : words)
        if (w == word)
            return view;
    return SynthView::Simple;
}

// Without sounding voices the envelope and voice value are cleared, so that nothing from an
// earlier frame stays on show. Positions beyond the span read as 0, which also fills the live
// offsets of a short span.
void read_display_values(SynthEditorState& state, std::span<const float> values) {
    state.voice_count = values.size() > k_voice_count_at ? stored_choice(values[k_voice_count_at]) : 0;
    if (state.voice_count > 0) {
        state.envelope_view.emplace(value_at(values, k_envelope_at),
                                    stored_choice(value_at(values, k_envelope_stage_at)));
        state.voice_value = value_at(values, k_voice_value_at);
    } else {
        state.envelope_view.reset();
        state.voice_value.reset();
    }
    state.lfo_phases = {value_at(values, k_lfo_phases_at), value_at(values, k_lfo_phases_at + 1)};
    state.live_offsets.resize(k_synth_live_offsets);
    for (std::size_t i = 0; i < k_synth_live_offsets; ++i)
        state.live_offsets[i] = value_at(values, k_synth_live_offsets_at + i);
}

// Widening to double first keeps the product accurate: 0.125 gives 12.5 and rounds away from zero
// to 13. NaN becomes 0, and infinities end at the integer limits, because casting them would be
// undefined.
std::int64_t fingerprint_hundredths(float value) noexcept {
    if (std::isnan(value))
        return 0;
    const double scaled = std::round(static_cast<double>(value) * 100.0);
    // 2^63 is exact as a double; anything at or beyond it saturates.
    constexpr double k_limit = 9223372036854775808.0;
    if (scaled >= k_limit)
        return std::numeric_limits<std::int64_t>::max();
    // Strictly below, since -2^63 itself still fits the integer.
    if (scaled < -k_limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(scaled);
}

bool fingerprint_skips(std::string_view id) noexcept {
    return std::find(k_skipped.begin(), k_skipped.end(), id) != k_skipped.end();
}

std::uint64_t synth_fingerprint(const dsp::ProcessorDescriptor& descriptor, std::span<const float> values) noexcept {
    return fingerprint_of(descriptor, [&](std::size_t i) { return value_at(values, i); });
}

// A parameter the preset does not name counts with its default, so leaving it out or writing the
// default gives the same fingerprint. Names unknown to the descriptor have no effect.
std::uint64_t preset_fingerprint(const dsp::ProcessorDescriptor& descriptor, const Preset& preset) {
    return fingerprint_of(descriptor, [&](std::size_t i) {
        const dsp::ParamSpec& spec = descriptor.params[i];
        const auto found = preset.params.find(spec.id);
        return found != preset.params.end() ? found->second : spec.default_value;
    });
}

// Categories are numbered in the order they first appear, and the colours start again from the
// first once there are more categories than colours. Presets whose names do not split are left out
// and use up no number.
std::vector<PresetCatalogEntry> build_preset_catalog(const dsp::ProcessorDescriptor& descriptor,
                                                     const std::vector<Preset>& presets) {
    std::vector<PresetCatalogEntry> catalog;
    std::vector<std::string> categories;
    for (const Preset& preset : presets) {
        std::optional<PresetNameParts> parts = split_preset_name(preset.name);
        if (!parts)
            continue;
        // The category is copied into the list here and moved into the entry only afterwards.
        // Inserting can move the list's storage, so the iterator is replaced by the one insert
        // returns.
        auto known = std::find(categories.begin(), categories.end(), parts->category);
        if (known == categories.end())
            known = categories.insert(categories.end(), parts->category);
        const auto index = static_cast<std::uint64_t>(known - categories.begin());
        PresetCatalogEntry entry;
        entry.fingerprint = preset_fingerprint(descriptor, preset);
        entry.preset = CurrentPreset{std::move(parts->category), std::move(parts->short_name), index,
                                     k_category_colours[index % k_category_colours.size()]};
        catalog.push_back(std::move(entry));
    }
    return catalog;
}

// The first of several equal fingerprints wins. The pointer leads into the catalogue and is valid
// only while that is unchanged; null means no match.
const CurrentPreset* match_preset(std::span<const PresetCatalogEntry> catalog, std::uint64_t fingerprint) noexcept {
    const auto found = std::find_if(catalog.begin(), catalog.end(),
                                    [&](const PresetCatalogEntry& e) { return e.fingerprint == fingerprint; });
    return found != catalog.end() ? &found->preset : nullptr;
}

// Shares the width less 16 in the ratio 3 : 3 : 1.8. A width of 796 leaves 780 and gives 300, 300
// and 180. Rounding down keeps the sum within the space.
std::array<float, 3> synth_column_widths(float width) noexcept {
    const double free = static_cast<double>(width) - 16.0;
    const auto wide = static_cast<float>(std::floor(free * 3.0 / 7.8));
    const auto narrow = static_cast<float>(std::floor(free * 1.8 / 7.8));
    return {wide, wide, narrow};
}

// A width of 424 gives four cards of 100.
float macro_card_width(float width) noexcept { return std::floor((width - 24.0f) / 4.0f); }

// The macro with the most targets sets one height for all cards. Three targets give 4 * 26 + 164 =
// 268, and none at all gives 190.
float macro_card_height(const ParamAccess& params) {
    std::array<std::size_t, k_synth_macros> driven{};
    for (std::size_t slot = 1; slot <= k_synth_mod_slots; ++slot) {
        const std::uint64_t source = stored_choice(params.get(mod_source_id(slot)));
        const std::uint64_t target = stored_choice(params.get(mod_target_id(slot)));
        const auto first_macro = static_cast<std::uint64_t>(ModSource::Macro1);
        // Slots without a target are not counted. The range check also keeps the index below
        // within the array, as other sources share the same slots.
        if (target != 0 && source >= first_macro && source < first_macro + k_synth_macros)
            ++driven[source - first_macro];
    }
    const std::size_t most = *std::max_element(driven.begin(), driven.end());
    return static_cast<float>(most + 1) * 26.0f + 164.0f;
}

} // namespace orvella::editors
