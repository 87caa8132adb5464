/*
 * Works out how many samples of delay an effect adds for given parameter values and sample rate.
 * effect_latency picks a closed formula by id for the simple effects, and for "mastering" and
 * "vocals" it builds the processor and asks it. Those measured answers go into one process-wide
 * cache behind a mutex, which chain_latency_cached can query without building anything. The
 * formulas read parameters mostly by fixed index, so they must follow the order of the parameter
 * tables.
 */
#include <orvella/dsp/effect_latency.hpp>

#include <orvella/core/numeric.hpp>
#include <orvella/dsp/processor_factory.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace orvella::dsp {
namespace {

// The formulas below work in f32 in the order the products are written, so
// that the graph builder's answer matches the processor's own to the sample.

float value_or(std::span<const float> p, std::size_t index, float fallback) {
    // A list too short to hold the parameter counts as having the fallback, which callers set to
    // the value they assume by default.
    return index < p.size() ? p[index] : fallback;
}

std::uint32_t rounded(float v) {
    return round_to_u32(static_cast<double>(v));
}

// A NaN passes std::clamp and then rounds to 0 like any invalid value.
std::uint32_t lookahead_samples(float ms, float max_ms, float rate) {
    return rounded(std::clamp(ms, 0.0f, max_ms) * 0.001f * rate);
}

// Index 8 is the window in milliseconds, 40 ms if absent. At 48000 Hz that gives a half window of
// 960 samples, and the result is 768 * 0.5 + 4 + 960 = 1348.
std::uint32_t pitch_latency(std::span<const float> p, float rate) {
    const float window_s = p.size() > 8 ? p[8] * 0.001f : 0.04f;
    const float half = window_s * rate * 0.5f;
    return rounded(std::min(half, 768.0f) * 0.5f + (4.0f + half));
}

std::uint32_t limiter_latency(std::span<const float> p, float rate) {
    const float lookahead = std::clamp(value_or(p, 3, 2.0f), 0.1f, 5.0f) * 0.001f * rate;
    // At least one sample, so that n - 1 below can't wrap. With n = 96 the answer is 95, or 101
    // when the true-peak switch at index 6 is on.
    const std::uint32_t n = std::max<std::uint32_t>(saturate_u32(lookahead), 1);
    return value_or(p, 6, 0.0f) < 0.5f ? n - 1 : saturating_add_u32(n, 5);
}

// Finds its two parameters by id, not by fixed index. An id that isn't in the table yields the
// table's size, which the range check turns into 0 for a list no longer than the table.
std::uint32_t channel_latency(std::span<const float> p) {
    const auto* channel = find_descriptor("channel");
    const auto index_of = [&](std::string_view param_id) {
        const auto& params = channel->params;
        const auto it = std::find_if(params.begin(), params.end(),
                                     [&](const ParamSpec& s) { return s.id == param_id; });
        return static_cast<std::size_t>(it - params.begin());
    };
    const std::size_t comp = index_of("comp");
    const std::size_t comp_type = index_of("comp_type");
    if (comp >= p.size() || comp_type >= p.size()) {
        return 0;
    }
    return p[comp] >= 0.5f && round_half_away(static_cast<double>(p[comp_type])) >= 1.0 ? 24 : 0;
}

// Option 0, "Clean", adds nothing beyond the lookahead; the other characters add 24 samples. At
// 48000 Hz, 5 ms of lookahead gives 240 for Clean and 264 for Opto.
std::uint32_t compressor_latency(std::span<const float> p, float rate) {
    if (p.empty()) {
        return 0;
    }
    const std::uint32_t lookahead = lookahead_samples(value_or(p, 11, 0.0f), 20.0f, rate);
    const bool character = round_half_away(static_cast<double>(p[0])) >= 1.0;
    return character ? saturating_add_u32(lookahead, 24) : lookahead;
}

struct CacheEntry {
    std::string id;
    std::vector<float> values;
    std::uint32_t rate = 0;
    std::uint32_t latency = 0;

    bool matches(std::string_view other_id, std::span<const float> other_values,
                 std::uint32_t other_rate) const {
        // Bit patterns, not values: 0.0 and -0.0 are different keys, and a
        // NaN key can be found again.
        return id == other_id && rate == other_rate &&
               std::equal(values.begin(), values.end(), other_values.begin(),
                          other_values.end(), [](float a, float b) {
                              return std::bit_cast<std::uint32_t>(a) ==
                                     std::bit_cast<std::uint32_t>(b);
                          });
    }
};

constexpr std::size_t k_cache_entries = 16;

struct ChainLatencyCache {
    std::mutex lock;
    std::deque<CacheEntry> entries; // oldest first
};

ChainLatencyCache& cache() {
    // Never destroyed: a late caller during static destruction still finds it.
    static auto* const instance = new ChainLatencyCache();
    return *instance;
}

std::optional<std::uint32_t> measured_chain_latency(std::string_view id,
                                                    std::span<const float> values,
                                                    std::uint32_t rate_hz) {
    CacheEntry entry{ std::string(id), std::vector<float>(values.begin(), values.end()), rate_hz,
                      0 };
    auto& c = cache();
    // Held through the measurement, so that two callers never build the same
    // chain at once; the second finds the first one's answer.
    const std::lock_guard hold(c.lock);
    for (const auto& cached : c.entries) {
        if (cached.matches(id, values, rate_hz)) {
            return cached.latency;
        }
    }
    auto chain = create_processor(id);
    if (!chain) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < entry.values.size(); ++i) {
        chain->set_param(i, entry.values[i]);
    }
    chain->prepare(rate_hz, 64);
    entry.latency = chain->latency();
    // Drops the entry stored first, not the one used least recently, since a hit doesn't move its
    // entry.
    if (c.entries.size() >= k_cache_entries) {
        c.entries.pop_front();
    }
    // The entry is moved away here, so the result is read back from the queue.
    c.entries.push_back(std::move(entry));
    return c.entries.back().latency;
}

} // namespace

std::optional<std::uint32_t> effect_latency(std::string_view id, std::span<const float> values,
                                            std::uint32_t sample_rate_hz) {
    const auto rate = static_cast<float>(sample_rate_hz);
    if (id == "gate") {
        return lookahead_samples(value_or(values, 6, 0.0f), 10.0f, rate);
    }
    if (id == "pitch") {
        return pitch_latency(values, rate);
    }
    if (id == "deesser") {
        return lookahead_samples(value_or(values, 9, 0.0f), 15.0f, rate);
    }
    if (id == "limiter") {
        return limiter_latency(values, rate);
    }
    if (id == "flanger") {
        // Index 9 acts as a switch: off or absent means 0, on means 5 ms, 240 samples at 48000 Hz.
        return values.size() < 10 || values[9] < 0.5f ? 0 : rounded(rate * 0.005f);
    }
    if (id == "channel") {
        return channel_latency(values);
    }
    if (id == "compressor") {
        return compressor_latency(values, rate);
    }
    if (id == "mastering" || id == "vocals") {
        return measured_chain_latency(id, values, sample_rate_hz);
    }
    return std::nullopt;
}

// Takes the same lock as a measurement, so it waits for one in progress to end.
bool chain_latency_cached(std::string_view id, std::span<const float> values,
                          std::uint32_t sample_rate_hz) {
    auto& c = cache();
    const std::lock_guard hold(c.lock);
    return std::any_of(c.entries.begin(), c.entries.end(), [&](const CacheEntry& e) {
        return e.matches(id, values, sample_rate_hz);
    });
}

} // namespace orvella::dsp
