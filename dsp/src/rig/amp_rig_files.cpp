#include <orvella/dsp/amp_rig.hpp>

#include <orvella/dsp/capture_set.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

namespace orvella::dsp {
namespace {

/** The slot number after "pedal": an unsigned decimal with an optional
    leading "+" and any leading zeros, nothing else; 0 when it is none.  */
std::size_t pedal_number(std::string_view slot_id) {
    constexpr std::string_view prefix = "pedal";
    if (slot_id.substr(0, prefix.size()) != prefix) return 0;
    std::string_view digits = slot_id.substr(prefix.size());
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return 0;
    std::size_t value = 0;
    for (const char ch : digits) {
        if (ch < '0' || ch > '9') return 0;
        // Anything past the eight slots is as wrong as 9; stop before it overflows.
        value = std::min<std::size_t>(value * 10 + static_cast<std::size_t>(ch - '0'), 1000);
    }
    return value;
}

} // namespace

Result<std::string> AmpRig::load_file(std::string_view slot_id, LoadedFile file) {
    if (slot_id == "amp") {
        auto loaded = load_capture_set(std::move(file));
        if (!loaded) return fail(loaded.error().message);
        user_set_ = std::move(loaded->first);
        return std::move(loaded->second);
    }
    if (slot_id == "ir") {
        auto* audio = std::get_if<LoadedFile::Audio>(&file.content);
        if (audio == nullptr) return fail("not an impulse response");
        std::size_t longest = 0;
        for (const auto& channel : audio->channels)
            longest = std::max(longest, channel.size());
        const auto two_seconds = static_cast<std::size_t>(2.0 * static_cast<double>(audio->sample_rate_hz));
        const std::size_t frames = std::min(longest, two_seconds);
        if (frames == 0) return fail("the impulse response is empty");

        ImpulseResponse response;
        response.rate_hz = audio->sample_rate_hz;
        response.samples.assign(frames, 0.0f);
        const auto channels = static_cast<double>(audio->channels.size());
        for (std::size_t i = 0; i < frames; ++i) {
            // Summed in double: two channels near the float limit would
            // otherwise add up to infinity.
            double sum = 0.0;
            for (const auto& channel : audio->channels)
                sum += i < channel.size() ? static_cast<double>(channel[i]) : 0.0;
            // One NaN would spread through the energy below to every output
            // sample of the rig.
            if (!std::isfinite(sum))
                return fail("the impulse response holds a sample that is not a finite number (at frame " +
                            std::to_string(i) + ")");
            response.samples[i] = static_cast<float>(sum / channels);
        }
        double energy = 0.0;
        for (const float x : response.samples)
            energy += static_cast<double>(x) * x;
        energy = std::sqrt(energy);
        // A silent response is kept as it is rather than blown up.
        if (energy > 1e-9) {
            for (float& x : response.samples)
                x = static_cast<float>(x / energy);
        }
        response_ = std::move(response);
        const std::uint64_t ms = static_cast<std::uint64_t>(frames) * 1000 /
                                 std::max<std::uint64_t>(audio->sample_rate_hz, 1);
        return std::to_string(ms) + " ms";
    }
    if (const std::size_t n = pedal_number(slot_id); n >= 1 && n <= k_pedal_count) {
        auto loaded = load_capture_set(std::move(file));
        if (!loaded) return fail(loaded.error().message);
        pedals_[n - 1].capture_set = std::move(loaded->first);
        return std::move(loaded->second);
    }
    return fail("unknown file slot " + std::string(slot_id));
}

} // namespace orvella::dsp
