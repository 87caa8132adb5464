/*
 * Turns a strip's parameter values into dB values ready to draw and remembers them between frames.
 * A request first compares its values and point count with those stored under its key. Only a
 * mismatch runs a temporary processor over all points and replaces the entry.
 */
#include "mixer/channel_response.hpp"

#include "orvella/dsp/channel.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::ui {
namespace {

/** One curve's answer and what it was worked out for. */
struct KeptResponse {
    std::vector<float> values;
    std::size_t points = 0;
    std::vector<double> db;
};

// Sizes come first because this std::equal reads as many items from `b` as `a` has.
bool same_values(std::span<const float> a, std::span<const float> b) {
    // A NaN setting counts as equal to itself, so it is not rebuilt each frame.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](float x, float y) {
               return x == y || (std::isnan(x) && std::isnan(y));
           });
}

} // namespace

double channel_response_frequency(std::size_t j, std::size_t points) noexcept {
    // One point would divide by zero below. With three, the middle one is 20 × 1000^0.5, about 632
    // Hz.
    if (points < 2)
        return 20.0;
    return 20.0 * std::pow(1000.0, static_cast<double>(j) / static_cast<double>(points - 1));
}

std::vector<double> channel_response_db(std::span<const float> values, std::size_t points) {
    dsp::Channel strip;
    strip.prepare(48000, 64);
    // Values beyond the processor's parameter count are ignored.
    const std::size_t count = std::min(values.size(), dsp::Channel::param_count);
    for (std::size_t i = 0; i < count; ++i)
        strip.set_param(i, values[i]);
    std::vector<double> db(points);
    for (std::size_t j = 0; j < points; ++j)
        db[j] = strip.response_db(channel_response_frequency(j, points));
    return db;
}

const std::vector<double>& kept_channel_response_db(editors::Ui& ui, ImGuiID key,
                                                    std::span<const float> values,
                                                    std::size_t points) {
    const KeptResponse* kept = ui.find_memory<KeptResponse>(key);
    if (kept == nullptr || kept->points != points || !same_values(kept->values, values)) {
        ui.store_memory(key, KeptResponse{ std::vector<float>(values.begin(), values.end()), points,
                                           channel_response_db(values, points) });
        // Fetched again: the earlier pointer was null or belonged to the replaced entry.
        kept = ui.find_memory<KeptResponse>(key);
    }
    return kept->db;
}

} // namespace orvella::ui
