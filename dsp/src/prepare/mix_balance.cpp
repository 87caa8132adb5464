#include "orvella/dsp/mix_balance.hpp"

#include "orvella/core/numeric.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace orvella::dsp {
namespace {

using Kind = TrackRole::Kind;

struct LevelSetting {
    float offset_db; // against the vocals
    bool crowd;      // several tracks of the role share its level
};

// Indexed by TrackRole::index().
constexpr std::array<LevelSetting, TrackRole::count> k_levels { {
    { 0.0f, false },  { 0.0f, false }, { 2.5f, false }, { -6.0f, true },  { -9.0f, true },  { -13.0f, true },
    { -8.0f, true },  { 0.5f, true },  { 0.5f, true },  { -3.5f, true },  { -4.5f, true },  { -7.0f, true },
    { -6.0f, true },  { -8.0f, true }, { -6.0f, true }, { -8.0f, true },  { -3.0f, true },  { -8.0f, true },
    { -3.5f, true },  { -15.0f, true }, { -14.0f, true }, { -13.0f, true }, { -9.0f, true }, { -7.0f, true },
} };

float emphasis_db(std::uint8_t style, Kind role) {
    switch (style) {
    case 1:
        switch (role) {
        case Kind::VocalMale: case Kind::VocalFemale: case Kind::Bass: return 0.5f;
        case Kind::Hihat: case Kind::Shaker: case Kind::Tambourine: case Kind::Cowbell: return -1.5f;
        default: return 0.0f;
        }
    case 2:
        switch (role) {
        case Kind::VocalMale: case Kind::VocalFemale: return 1.5f;
        case Kind::BackingVocals: return 0.5f;
        case Kind::ElectricGuitar: case Kind::AcousticGuitar: return -0.5f;
        default: return 0.0f;
        }
    case 3:
        switch (role) {
        case Kind::Kick: case Kind::Snare: return 2.0f;
        case Kind::Drums: return 1.5f;
        case Kind::Toms: case Kind::Bass: case Kind::HandDrums: case Kind::Cajon: return 1.0f;
        case Kind::VocalMale: case Kind::VocalFemale: return -0.5f;
        default: return 0.0f;
        }
    case 4:
        switch (role) {
        case Kind::Keys: case Kind::Synth: case Kind::Strings: case Kind::BackingVocals: return 1.0f;
        default: return 0.0f;
        }
    default:
        return 0.0f;
    }
}

std::optional<float> pan_width(Kind role) {
    switch (role) {
    case Kind::Toms: case Kind::Keys: case Kind::Brass: return 0.5f;
    case Kind::Overheads: return 1.0f;
    case Kind::ElectricGuitar: return 0.8f;
    case Kind::AcousticGuitar: case Kind::Shaker: case Kind::Tambourine: return 0.7f;
    case Kind::Synth: case Kind::Strings: case Kind::BackingVocals: case Kind::HandDrums: case Kind::Cowbell:
        return 0.6f;
    case Kind::Claps: return 0.4f;
    default: return std::nullopt;
    }
}

std::optional<float> send_base_db(Kind role) {
    switch (role) {
    case Kind::VocalMale: case Kind::VocalFemale: case Kind::AcousticGuitar: case Kind::Keys: case Kind::Brass:
    case Kind::Claps:
        return -13.0f;
    case Kind::Toms: case Kind::ElectricGuitar: case Kind::Cajon: case Kind::Shaker: case Kind::Tambourine:
        return -17.0f;
    case Kind::Strings: case Kind::BackingVocals: case Kind::Whistling: return -10.0f;
    case Kind::Snare: case Kind::Synth: case Kind::HandDrums: return -15.0f;
    case Kind::Drums: case Kind::Cowbell: return -20.0f;
    default: return std::nullopt; // kick, hihat, overheads, bass, other stay dry
    }
}

float send_adjustment_db(TrackRole role, std::uint8_t kind) {
    switch (kind) {
    case 0: return -2.0f;
    case 2: return 1.0f;
    case 3: {
        const bool percussive = role.family() == "Drums" || role.kind == Kind::HandDrums || role.kind == Kind::Cajon ||
                                role.kind == Kind::Shaker || role.kind == Kind::Tambourine ||
                                role.kind == Kind::Cowbell || role.kind == Kind::Claps;
        return percussive ? -7.0f : -1.0f;
    }
    default: return 0.0f;
    }
}

// The working-level gain sums the power of hundreds of level windows per
// track, and plans are rebuilt whenever a setting moves, so the power comes
// from a short polynomial rather than pow, in plain float steps the compiler
// runs four at a time. Its relative error is at most 9.4e-7 over every float
// from -60 to +40 dB (checked one by one); with the float sums of a block the
// total is off by under 1.5e-6, which moves the gain in tenths of a dB by
// under 7e-5. A result within k_quick_margin_tenths of a rounding edge, or
// with a level above the quick range, is summed again exactly, so the
// rounded gain is the exact sum's in every case.
constexpr float k_lowest_kept_db = -60.0f; // levels at or below it are silence
constexpr float k_highest_quick_db = 40.0f;
constexpr double k_quick_margin_tenths = 1e-3;

std::uint32_t bits_of(float x) { return std::bit_cast<std::uint32_t>(x); }

/** The bits of a float as a signed integer in the floats' order (a NaN
    sorts beyond the infinity of its sign): comparing these instead of the
    floats keeps the loops free of branches. */
std::int32_t ordered_bits(std::uint32_t b) {
    const auto i = static_cast<std::int32_t>(b);
    return i ^ ((i >> 31) & 0x7fffffff);
}

/** 10^(v/10) for v in -60..+40 dB: 2^n through the exponent bits, 2^f for
    the rest (|f| <= 1/2) by its Taylor series to the sixth power. */
float quick_power_of_db(float v) {
    constexpr float log2_10_over_10 = 0.332192809f;
    constexpr float to_integer = 12582912.0f; // 1.5 * 2^23: the sum's low bits hold the rounded value
    const float y = v * log2_10_over_10;
    const float t = y + to_integer;
    const float f = y - (t - to_integer);
    constexpr float c1 = 0.693147181f, c2 = 0.240226507f, c3 = 0.0555041087f, c4 = 0.00961812911f,
                    c5 = 0.00133335581f, c6 = 0.000154035304f;
    const float p = 1.0f + f * (c1 + f * (c2 + f * (c3 + f * (c4 + f * (c5 + f * c6)))));
    const std::uint32_t n = bits_of(t) - bits_of(to_integer);
    return std::bit_cast<float>(bits_of(p) + (n << 23));
}

/** Ten times the gain that brings a power mean of `sum` / `count` to -18 dB, before rounding. */
double working_gain_tenths(double sum, std::size_t count) {
    const double mean = sum / static_cast<double>(count);
    return (-18.0 - 10.0 * std::log10(mean)) * 10.0;
}

/** None when fewer than five windows sound: the quick count also takes a
    positive NaN, which only the exact sum leaves out. */
std::optional<double> exact_working_gain_tenths(std::span<const float> levels) {
    double sum = 0.0;
    std::size_t count = 0;
    for (const float v : levels)
        if (v > k_lowest_kept_db) {
            sum += std::pow(10.0, static_cast<double>(v) / 10.0);
            ++count;
        }
    if (count <= 4)
        return std::nullopt;
    return working_gain_tenths(sum, count);
}

constexpr std::size_t k_power_block = 64;

/** The quick power sum, a block of levels at a time. */
struct PowerSum {
    static constexpr std::size_t lanes = 8;
    std::array<double, lanes> sums{};
    std::size_t count = 0;
    std::uint32_t outside = 0; // some level lies above the quick range

    void add_block(const float* levels) {
        const std::int32_t lowest = ordered_bits(bits_of(k_lowest_kept_db));
        const std::int32_t highest = ordered_bits(bits_of(k_highest_quick_db));
        std::array<float, k_power_block> power;
        std::uint32_t kept = 0, above = 0;
        for (std::size_t k = 0; k < k_power_block; ++k) {
            const std::uint32_t v = bits_of(levels[k]);
            const std::int32_t o = ordered_bits(v);
            const auto keep = static_cast<std::uint32_t>(o > lowest), high = static_cast<std::uint32_t>(o > highest);
            // A level outside the quick range gets a power of no meaning and
            // no harm: the mask drops a silent one (a negative NaN among
            // them), and one above the range (a positive NaN among them)
            // sends the whole history to the exact sum.
            power[k] = std::bit_cast<float>((0u - keep) & bits_of(quick_power_of_db(levels[k])));
            kept += keep;
            above |= high;
        }
        std::array<float, lanes> block{};
        for (std::size_t k = 0; k < k_power_block; k += lanes)
            for (std::size_t lane = 0; lane < lanes; ++lane)
                block[lane] += power[k + lane];
        for (std::size_t lane = 0; lane < lanes; ++lane)
            sums[lane] += static_cast<double>(block[lane]);
        count += kept;
        outside |= above;
    }
    double sum() const { return std::accumulate(sums.begin(), sums.end(), 0.0); }
};

/** A track's present level: its loudness, or its peak less 22 dB when that is higher. */
double present_level_db(const BalanceItem& item) {
    return std::max(static_cast<double>(item.loudness_lufs), static_cast<double>(item.peak_dbfs) - 22.0);
}

} // namespace

std::vector<float> balance_levels(std::span<const BalanceItem> items, std::uint8_t style, float intensity) {
    const double a = std::clamp(static_cast<double>(intensity), 0.0, 1.0);
    // A role's target and its power are the same for all its tracks: worked out once per role.
    std::array<std::size_t, TrackRole::count> tracks_of_role{};
    for (const BalanceItem& item : items)
        ++tracks_of_role[item.role.index()];
    struct RoleTarget {
        double db = 0.0;
        double power = 0.0;
    };
    std::array<std::optional<RoleTarget>, TrackRole::count> role_targets{};
    std::vector<double> target(items.size());
    double g = 0.0, t = 0.0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TrackRole role = items[i].role;
        std::optional<RoleTarget>& r = role_targets[role.index()];
        if (!r) {
            const LevelSetting& s = k_levels[role.index()];
            const double crowd = s.crowd ? 10.0 * std::log10(static_cast<double>(tracks_of_role[role.index()])) : 0.0;
            const double db = s.offset_db + emphasis_db(style, role.kind) * a - crowd;
            r = RoleTarget{ .db = db, .power = std::pow(10.0, db / 10.0) };
        }
        target[i] = r->db;
        g += std::pow(10.0, (present_level_db(items[i]) + items[i].gain_db) / 10.0);
        t += r->power;
    }
    std::vector<float> out;
    out.reserve(items.size());
    if (!(g > 0.0) || !(t > 0.0)) {
        for (const BalanceItem& item : items)
            out.push_back(item.gain_db);
        return out;
    }
    const double o = 10.0 * std::log10(g / t);
    std::vector<double> gains(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        gains[i] = target[i] - present_level_db(items[i]) + o;
    const double largest = gains.empty() ? 0.0 : *std::max_element(gains.begin(), gains.end());
    // No fader goes above +6 dB: the whole mix comes down instead, so the balance holds.
    const double excess = std::max(largest - 6.0, 0.0);
    for (const double gain : gains)
        out.push_back(std::max(static_cast<float>(round_half_away((gain - excess) * 10.0) / 10.0), -40.0f));
    return out;
}

namespace {

// The words that put a track on a side; the left wins when a name has both.
constexpr std::array<std::string_view, 4> k_left_words{ "l", "lft", "left", "gauche" };
constexpr std::array<std::string_view, 4> k_right_words{ "r", "rgt", "right", "droite" };

/** Up to eight letters in one number, the first in the lowest byte: two
    words of at most eight letters are the same exactly when their numbers
    are, as no letter is a zero byte. */
constexpr std::uint64_t packed_word(std::string_view word) {
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < word.size() && i < 8; ++i)
        out |= std::uint64_t{ static_cast<unsigned char>(word[i]) } << (8 * i);
    return out;
}

constexpr std::array<std::uint64_t, 4> packed_words(const std::array<std::string_view, 4>& list) {
    return { packed_word(list[0]), packed_word(list[1]), packed_word(list[2]), packed_word(list[3]) };
}
constexpr std::array<std::uint64_t, 4> k_packed_left = packed_words(k_left_words);
constexpr std::array<std::uint64_t, 4> k_packed_right = packed_words(k_right_words);

bool is_one_of(std::uint64_t word, const std::array<std::uint64_t, 4>& list) {
    return word == list[0] || word == list[1] || word == list[2] || word == list[3];
}

/** The side of a name of ASCII letters, digits and separators, read in
    place: the spread asks it for every track of a shared role whenever a
    plan is built, and nearly every name is plain ASCII. Each word is
    lowered and packed into a number as it is read (a word past eight
    letters is none of the side words). */
float ascii_side_of_name(std::string_view name) {
    const auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    bool left = false, right = false;
    std::size_t i = 0;
    while (i < name.size()) {
        if (!alnum(name[i])) {
            ++i;
            continue;
        }
        std::uint64_t word = 0;
        std::size_t length = 0;
        for (; i < name.size() && alnum(name[i]); ++i, ++length)
            if (length < 8) {
                const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
                word |= std::uint64_t{ static_cast<unsigned char>(c) } << (8 * length);
            }
        if (length > 8)
            continue;
        left = left || is_one_of(word, k_packed_left);
        right = right || is_one_of(word, k_packed_right);
    }
    return left ? -1.0f : right ? 1.0f : 0.0f;
}

} // namespace

float side_of_name(std::string_view name) {
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return ascii_side_of_name(name);
    const std::vector<std::string> words = name_words(name);
    const auto any = [&](const std::array<std::string_view, 4>& list) {
        return std::any_of(words.begin(), words.end(), [&](const std::string& w) {
            return std::find(list.begin(), list.end(), w) != list.end();
        });
    };
    if (any(k_left_words))
        return -1.0f;
    if (any(k_right_words))
        return 1.0f;
    return 0.0f;
}

std::vector<std::optional<float>> spread_pans(std::span<const PanItem> items, float width) {
    std::vector<std::optional<float>> out(items.size());
    if (!(width > 0.01f))
        return out;
    const double w = std::min(width, 1.0f);
    std::vector<bool> done(items.size(), false);
    // One group list and one side table serve every group: a plan build
    // spreads a few dozen tracks, and each group writes the sides it reads.
    std::vector<std::size_t> group;
    group.reserve(items.size());
    std::vector<float> side;
    for (std::size_t first = 0; first < items.size(); ++first) {
        if (done[first])
            continue;
        group.clear();
        for (std::size_t i = first; i < items.size(); ++i)
            if (items[i].role == items[first].role) {
                group.push_back(i);
                done[i] = true;
            }
        const auto f = pan_width(items[first].role.kind);
        if (!f || group.size() < 2)
            continue;
        side.resize(items.size());
        for (const std::size_t i : group)
            side[i] = side_of_name(items[i].name);
        // The group from left to right: the left-named members, then the
        // others, then the right-named ones, each in list order.
        const double c = static_cast<double>(group.size());
        std::size_t k = 0;
        for (const float at : { -1.0f, 0.0f, 1.0f })
            for (const std::size_t i : group)
                if (side[i] == at) {
                    const double pan = (static_cast<double>(k++) / (c - 1.0) * 2.0 - 1.0) * *f * w;
                    out[i] = static_cast<float>(round_half_away(pan * 100.0) / 100.0);
                }
    }
    return out;
}

std::optional<float> gain_to_working_level(const TrackAnalysis& analysis) {
    const std::span<const float> levels = analysis.levels_400ms;
    PowerSum total;
    std::size_t i = 0;
    for (; i + k_power_block <= levels.size(); i += k_power_block)
        total.add_block(levels.data() + i);
    if (i < levels.size()) {
        std::array<float, k_power_block> tail;
        tail.fill(-120.0f);
        std::copy(levels.begin() + static_cast<std::ptrdiff_t>(i), levels.end(), tail.begin());
        total.add_block(tail.data());
    }
    const std::size_t count = total.count;
    if (count <= 4)
        return std::nullopt;
    double tenths = working_gain_tenths(total.sum(), count);
    // Away from a rounding edge the quick sum rounds as the exact one would;
    // near one (about one track in 500) the exact sum decides.
    if (total.outside != 0 || !std::isfinite(tenths) ||
        std::abs(tenths - std::floor(tenths) - 0.5) < k_quick_margin_tenths) {
        const std::optional<double> exact = exact_working_gain_tenths(levels);
        if (!exact)
            return std::nullopt;
        tenths = *exact;
    }
    return static_cast<float>(std::clamp(round_half_away(tenths) / 10.0, -24.0, 24.0));
}

std::optional<float> space_send_db(TrackRole role, std::uint8_t kind, float amount) {
    const auto base = send_base_db(role.kind);
    if (!base || !(amount > 0.01f))
        return std::nullopt;
    const double level = 20.0 * std::log10(std::min(static_cast<double>(amount), 1.0)) + *base +
                         send_adjustment_db(role, kind);
    return static_cast<float>(std::max(level, -40.0));
}

} // namespace orvella::dsp
