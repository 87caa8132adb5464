/*
 * Turns a chain's few big knobs into changes of the many stage parameters beneath them, and back.
 * Constant tables tie a stage parameter to one knob and a formula; chain_param_effective runs a
 * stored value through that link to get the value in force, and chain_param_base undoes it to find
 * what to store for a wanted value. A second pair of functions packs a stage order into one number
 * and unpacks it, and chain_stage_offset locates a stage's slice of the flattened descriptor.
 */
#include <orvella/dsp/chain_params.hpp>

#include <orvella/dsp/chain_descriptor.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace orvella::dsp {
namespace {

using Kind = MacroLink::Kind;

// Lookup stops at the first row that matches, so a row for one exact parameter has to stand before
// a wildcard row that would also cover it.
struct LinkRow {
    std::string_view stage;
    std::string_view param; // a leading '*' matches any parameter ending in the rest
    MacroLink link;
};

// Own control positions of each chain.
namespace mastering {
// These index the macros span and follow the controls list in mastering_descriptor. Moving a
// control there without changing its number here makes the links read another knob.
constexpr std::size_t tone = 0, glue = 1, color = 2, width = 3, sub = 4, loudness = 5;
}
namespace vocals {
// dbl is the "double" control, whose id is a C++ keyword.
constexpr std::size_t tune = 0, tone = 1, drive = 2, comp = 3, deess = 4, dbl = 5, space = 6;
}

// clang-format off
constexpr LinkRow k_mastering_links[] = {
    { "eq", "b13_gain", { Kind::positive_part, 0.011f, 0, mastering::tone } },
    { "eq", "b14_gain", { Kind::offset, 0, -0.0225f, mastering::tone } },
    { "eq", "b15_gain", { Kind::offset, 0, 0.0225f, mastering::tone } },
    { "eq", "b16_gain", { Kind::offset, 0, 0.08f, mastering::sub } },
    { "tape", "mix", { Kind::scale, 25, 0, mastering::color } },
    { "tape", "drive", { Kind::offset, 50, 0.12f, mastering::color } },
    { "tape", "output", { Kind::offset, 50, -0.06f, mastering::color } },
    { "imager", "output", { Kind::negative_part, 1, 0, mastering::loudness } },
    { "imager", "mid_width", { Kind::piecewise, 100, 0.75f, mastering::width } },
    { "imager", "high_width", { Kind::piecewise, 100, 0.75f, mastering::width } },
    { "imager", "mono_bass", { Kind::offset, 0, 0.3f, mastering::sub } },
    { "mb_comp", "*_thresh", { Kind::offset, 50, -0.09f, mastering::glue } },
    { "mb_comp", "mix", { Kind::scale, 25, 0, mastering::glue } },
    { "mb_comp", "output", { Kind::offset, 50, 0.025f, mastering::glue } },
    { "maximizer", "gain", { Kind::offset, 0, 1, mastering::loudness } },
};

// An offset or piecewise row with a pivot of 50 leaves the stored value alone at the knob's
// middle. De-ess at 100 moves deesser.threshold by 50 * -0.18 = -9, so a stored -32 acts as -41,
// while range has had its full value since 25.
constexpr LinkRow k_vocals_links[] = {
    { "eq", "b13_gain", { Kind::positive_part, 0.0225f, 0, vocals::tone } },
    { "eq", "b14_gain", { Kind::offset, 0, -0.03f, vocals::tone } },
    { "eq", "b15_gain", { Kind::offset, 0, 0.03f, vocals::tone } },
    { "drive", "drive", { Kind::offset, 40, 0.3f, vocals::drive } },
    { "drive", "mix", { Kind::scale, 40, 0, vocals::drive } },
    { "deesser", "range", { Kind::scale, 25, 0, vocals::deess } },
    { "deesser", "threshold", { Kind::offset, 50, -0.18f, vocals::deess } },
    { "doubler", "mix", { Kind::piecewise, 50, 0.6f, vocals::dbl } },
    { "compressor", "mix", { Kind::scale, 20, 0, vocals::comp } },
    { "compressor", "makeup", { Kind::offset, 50, 0.09f, vocals::comp } },
    { "compressor", "threshold", { Kind::offset, 50, -0.18f, vocals::comp } },
    { "pitch_correct", "speed", { Kind::exponential, 50, 33, vocals::tune } },
    { "pitch_correct", "amount", { Kind::scale, 50, 0, vocals::tune } },
    { "delay", "mix", { Kind::piecewise, 50, 0.6f, vocals::space } },
    { "reverb", "mix", { Kind::piecewise, 50, 0.6f, vocals::space } },
};

// The second number of a row equals its position. The rows are not sorted by length: "1/2 T"
// stands at 12, after "1 bar". sync_divisions gives the sorted view.
constexpr std::array<SyncDivision, 15> k_divisions_by_choice{ {
    { "1/32", 0, 0.125f },   { "1/16 T", 1, 1.0f / 6 }, { "1/16", 2, 0.25f },
    { "1/16 D", 3, 0.375f }, { "1/8 T", 4, 1.0f / 3 },  { "1/8", 5, 0.5f },
    { "1/8 D", 6, 0.75f },   { "1/4 T", 7, 2.0f / 3 },  { "1/4", 8, 1.0f },
    { "1/4 D", 9, 1.5f },    { "1/2", 10, 2.0f },       { "1 bar", 11, 4.0f },
    { "1/2 T", 12, 4.0f / 3 }, { "1/2 D", 13, 3.0f },   { "2 bars", 14, 8.0f },
} };
// clang-format on

bool param_matches(std::string_view pattern, std::string_view param_id) {
    // "*_thresh" covers b1_thresh, b2_thresh and b3_thresh with one row. The size test must come
    // first, because the subtraction would wrap for an id shorter than the suffix.
    if (!pattern.empty() && pattern.front() == '*') {
        const auto suffix = pattern.substr(1);
        return param_id.size() >= suffix.size() &&
               param_id.substr(param_id.size() - suffix.size()) == suffix;
    }
    return pattern == param_id;
}

// Gives 1 for both 0 and 1. 20! is the largest factorial that fits in 64 bits, so n must not
// exceed 20.
std::uint64_t factorial(std::size_t n) {
    std::uint64_t f = 1;
    for (std::size_t i = 2; i <= n; ++i) {
        f *= i;
    }
    return f;
}

/** Splits "stage.param" at its first dot; none without a dot. */
std::optional<std::pair<std::string_view, std::string_view>> split_id(std::string_view id) {
    const auto dot = id.find('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    // Both views point into the characters of id and must not outlive them.
    return std::pair{ id.substr(0, dot), id.substr(dot + 1) };
}

std::span<const std::string_view> stages_of(ChainKind kind) {
    if (kind == ChainKind::mastering) {
        return k_mastering_stages;
    }
    return k_vocals_stages;
}

} // namespace

// The meaning of a depends on the kind: a knob position for offset, scale, exponential and
// piecewise, but the slope for negative_part and positive_part.
float MacroLink::apply(std::span<const float> macros, float value) const noexcept {
    // Tested before the index, so an empty link passes the value through even when macros is
    // empty.
    if (kind == Kind::none) {
        return value;
    }
    if (macro >= macros.size()) {
        std::fprintf(stderr, "a macro link reads one of its chain's controls\n");
        std::abort();
    }
    const float x = macros[macro];
    switch (kind) {
    case Kind::none: return value;
    case Kind::offset: return value + (x - a) * b;
    // The full value is reached at a: with a = 25, a knob at 10 turns a stored 60 into 24, and any
    // position from 25 up leaves it at 60.
    case Kind::scale: return value * std::clamp(x / a, 0.0f, 1.0f);
    // Every b steps above a halve the value. With a = 50 and b = 33, a stored 40 becomes 20 at
    // knob 83 and 80 at knob 17.
    case Kind::exponential: return value * std::exp2((a - x) / b);
    case Kind::piecewise: {
        // Falls in a straight line to zero below a and climbs with slope b above it. Both branches
        // give a factor of 1 at e = 1, so there is no jump. With a = 100 and b = 0.75, knob 50
        // halves the value and knob 200 multiplies it by 1.75.
        const float e = x / a;
        return e < 1.0f ? value * std::max(e, 0.0f) : value * ((e - 1.0f) * b + 1.0f);
    }
    case Kind::negative_part: return value + std::min(x, 0.0f) * a;
    case Kind::positive_part: return value + std::max(x, 0.0f) * a;
    }
    return value;
}

MacroLinks chain_macro_links(ChainKind kind, std::string_view stage_id,
                             std::string_view param_id) noexcept {
    const std::span<const LinkRow> rows =
        kind == ChainKind::mastering ? std::span<const LinkRow>(k_mastering_links)
                                     : std::span<const LinkRow>(k_vocals_links);
    for (const auto& row : rows) {
        if (row.stage == stage_id && param_matches(row.param, param_id)) {
            // A row fills only the first of the two slots; the second is a default link.
            return { row.link, MacroLink{} };
        }
    }
    return {};
}

std::optional<ChainKind> chain_kind(std::string_view chain_id) noexcept {
    if (chain_id == "mastering") {
        return ChainKind::mastering;
    }
    if (chain_id == "vocals") {
        return ChainKind::vocals;
    }
    return std::nullopt;
}

// Ranks a permutation in dictionary order. For {2, 0, 1}, two later entries are smaller than 2,
// which gives 2 * 2! = 4, and the other places add nothing, so the rank is 4. The entries must be
// distinct. A float holds whole numbers exactly up to 2^24, so ranks of eight stages lose nothing.
float stage_order_to_index(std::span<const std::size_t> positions) noexcept {
    const std::size_t n = positions.size();
    std::uint64_t rank = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t smaller_later = 0;
        for (std::size_t j = i + 1; j < n; ++j) {
            smaller_later += positions[j] < positions[i] ? 1 : 0;
        }
        rank += smaller_later * factorial(n - 1 - i);
    }
    return static_cast<float>(rank);
}

// Reverses stage_order_to_index for up to eight stages. Ranks beyond the last order are clamped to
// it, so a stale or wild value still yields a valid permutation.
std::array<std::size_t, 8> stage_order_from_index(std::size_t n, float value) noexcept {
    const std::size_t count = std::min<std::size_t>(n, 8);
    const float rounded = std::round(value);
    // NaN, zero and negative values become rank 0. The cap comes before the cast because
    // converting a float too large for the integer type is undefined behaviour.
    std::uint64_t k = rounded > 0.0f ? static_cast<std::uint64_t>(std::min(rounded, 1e9f)) : 0;
    k = std::min(k, factorial(count) - 1);

    std::array<std::size_t, 8> remaining{ 0, 1, 2, 3, 4, 5, 6, 7 };
    std::size_t remaining_count = 8;
    std::array<std::size_t, 8> order{};
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t f = factorial(count - 1 - i);
        // d is the number of unplaced stages to skip. With n = 3 and value 4, 4 / 2! = 2 picks
        // stage 2, and the remainder 0 then picks 0 and 1, giving {2, 0, 1}.
        const auto d = static_cast<std::size_t>(k / f);
        k %= f;
        order[i] = remaining[d];
        // Closes the gap and keeps remaining in ascending order, which the rank arithmetic relies
        // on. The ranges overlap, which std::copy allows here because the destination starts
        // before the source.
        std::copy(remaining.begin() + static_cast<std::ptrdiff_t>(d + 1),
                  remaining.begin() + static_cast<std::ptrdiff_t>(remaining_count),
                  remaining.begin() + static_cast<std::ptrdiff_t>(d));
        --remaining_count;
    }
    // Slots past count take the unused indices in order, so the result is always a permutation of
    // 0 to 7.
    for (std::size_t i = count; i < 8; ++i) {
        order[i] = remaining[i - count];
    }
    return order;
}

std::optional<StageOffset> chain_stage_offset(const ProcessorDescriptor& chain,
                                              std::string_view stage_id) {
    // The test for a dot right after the stage id keeps a stage from matching a longer id that
    // merely begins the same way. A stage without parameters yields no offset, even if it has
    // meters.
    const auto first = std::find_if(chain.params.begin(), chain.params.end(), [&](const auto& p) {
        return p.id.size() > stage_id.size() && p.id.starts_with(stage_id) &&
               p.id[stage_id.size()] == '.';
    });
    if (first == chain.params.end()) {
        return std::nullopt;
    }
    const auto kind = chain_kind(chain.id);
    if (!kind) {
        return std::nullopt;
    }
    // Repeats the meter layout of build_chain_descriptor: the chain's fixed block, then the meters
    // of each stage ahead of the wanted one.
    std::size_t meter = k_chain_meter_count;
    for (const auto stage : stages_of(*kind)) {
        if (stage == stage_id) {
            return StageOffset{ static_cast<std::size_t>(first - chain.params.begin()), meter };
        }
        if (const auto* d = find_descriptor(stage)) {
            meter += d->meters.size();
        }
    }
    return std::nullopt;
}

float chain_param_effective(std::string_view chain_id, std::string_view param_id,
                            std::span<const float> macros, float stored) noexcept {
    const auto kind = chain_kind(chain_id);
    const auto parts = split_id(param_id);
    // An id without a dot is one of the chain's own knobs, which no link alters.
    if (!kind || !parts) {
        return stored;
    }
    const auto links = chain_macro_links(*kind, parts->first, parts->second);
    return links[1].apply(macros, links[0].apply(macros, stored));
}

// Inverse of chain_param_effective for the same macros: storing the result makes the wanted value
// take effect, except where a factor is zero or nearly so.
float chain_param_base(std::string_view chain_id, std::string_view param_id,
                       std::span<const float> macros, float wanted) noexcept {
    const auto kind = chain_kind(chain_id);
    const auto parts = split_id(param_id);
    if (!kind || !parts) {
        return wanted;
    }
    const auto links = chain_macro_links(*kind, parts->first, parts->second);
    float w = wanted;
    // Links are undone last to first, the reverse of the order in which chain_param_effective
    // applies them.
    for (auto link = links.rbegin(); link != links.rend(); ++link) {
        if (link->kind == Kind::none) {
            continue;
        }
        if (link->multiplies()) {
            // Applying the link to 1 yields the bare factor. With Color at 10, tape.mix has a
            // factor of 10 / 25 = 0.4, so a wanted 24 is stored as 60.
            const float factor = link->apply(macros, 1.0f);
            // A knob at zero silences the parameter: no stored value reaches
            // the wish, so it is kept as it is.
            if (factor > 1e-6f) {
                w /= factor;
            }
        } else {
            // Applying the link to 0 yields the bare offset. With Loudness at 4, a wanted
            // maximizer.gain of 10 is stored as 6.
            w -= link->apply(macros, 0.0f);
        }
    }
    return w;
}

std::span<const SyncDivision, 15> sync_divisions() noexcept {
    // Sorted once, on the first call. The returned span refers to this static array and stays
    // valid afterwards. Each entry keeps its choice number, so "1/8 T" (4) now comes before "1/16
    // D" (3).
    static const auto sorted = [] {
        auto list = k_divisions_by_choice;
        std::stable_sort(list.begin(), list.end(), [](const auto& x, const auto& y) {
            return x.beats < y.beats;
        });
        return list;
    }();
    return sorted;
}

} // namespace orvella::dsp
