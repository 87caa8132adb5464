#include "orvella/dsp/mix_balance.hpp"

#include "orvella/core/numeric.hpp"

#include <algorithm>
#include <array>
#include <cmath>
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

/** A track's present level: its loudness, or its peak less 22 dB when that is higher. */
double present_level_db(const BalanceItem& item) {
    return std::max(static_cast<double>(item.loudness_lufs), static_cast<double>(item.peak_dbfs) - 22.0);
}

} // namespace

std::vector<float> balance_levels(std::span<const BalanceItem> items, std::uint8_t style, float intensity) {
    const double a = std::clamp(static_cast<double>(intensity), 0.0, 1.0);
    std::vector<double> target(items.size());
    double g = 0.0, t = 0.0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TrackRole role = items[i].role;
        const auto n = std::count_if(items.begin(), items.end(), [&](const BalanceItem& o) { return o.role == role; });
        const LevelSetting& s = k_levels[role.index()];
        const double crowd = s.crowd ? 10.0 * std::log10(static_cast<double>(n)) : 0.0;
        target[i] = s.offset_db + emphasis_db(style, role.kind) * a - crowd;
        g += std::pow(10.0, (present_level_db(items[i]) + items[i].gain_db) / 10.0);
        t += std::pow(10.0, target[i] / 10.0);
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

float side_of_name(std::string_view name) {
    const std::vector<std::string> words = name_words(name);
    const auto any = [&](std::initializer_list<std::string_view> list) {
        return std::any_of(words.begin(), words.end(), [&](const std::string& w) {
            return std::find(list.begin(), list.end(), w) != list.end();
        });
    };
    if (any({ "l", "lft", "left", "gauche" }))
        return -1.0f;
    if (any({ "r", "rgt", "right", "droite" }))
        return 1.0f;
    return 0.0f;
}

std::vector<std::optional<float>> spread_pans(std::span<const PanItem> items, float width) {
    std::vector<std::optional<float>> out(items.size());
    if (!(width > 0.01f))
        return out;
    const double w = std::min(width, 1.0f);
    std::vector<bool> done(items.size(), false);
    for (std::size_t first = 0; first < items.size(); ++first) {
        if (done[first])
            continue;
        std::vector<std::size_t> group;
        for (std::size_t i = first; i < items.size(); ++i)
            if (items[i].role == items[first].role) {
                group.push_back(i);
                done[i] = true;
            }
        const auto f = pan_width(items[first].role.kind);
        if (!f || group.size() < 2)
            continue;
        std::vector<float> side(items.size());
        for (const std::size_t i : group)
            side[i] = side_of_name(items[i].name);
        std::stable_sort(group.begin(), group.end(), [&](std::size_t a, std::size_t b) { return side[a] < side[b]; });
        const double c = static_cast<double>(group.size());
        for (std::size_t k = 0; k < group.size(); ++k) {
            const double pan = (static_cast<double>(k) / (c - 1.0) * 2.0 - 1.0) * *f * w;
            out[group[k]] = static_cast<float>(round_half_away(pan * 100.0) / 100.0);
        }
    }
    return out;
}

std::optional<float> gain_to_working_level(const TrackAnalysis& analysis) {
    double sum = 0.0;
    std::size_t count = 0;
    for (const float v : analysis.levels_400ms)
        if (v > -60.0f) {
            sum += std::pow(10.0, static_cast<double>(v) / 10.0);
            ++count;
        }
    if (count <= 4)
        return std::nullopt;
    const double mean = sum / static_cast<double>(count);
    return static_cast<float>(std::clamp(round_half_away((-18.0 - 10.0 * std::log10(mean)) * 10.0) / 10.0, -24.0, 24.0));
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
