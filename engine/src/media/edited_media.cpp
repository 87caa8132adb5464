#include "orvella/engine/media/edited_media.hpp"

#include "media/retouch_stand_in.hpp"

#include <type_traits>
#include <variant>

namespace orvella::engine {
namespace {

using detail::GainRegion;

std::vector<GainRegion> gain_regions(const std::vector<AudioEdits::Region>& regions, float default_db) {
    std::vector<GainRegion> out;
    out.reserve(regions.size());
    for (const auto& r : regions)
        out.push_back({ r.start, r.end, r.db.value_or(default_db) });
    return out;
}

} // namespace

AudioData render_edited_audio(const AudioData& audio, std::span<const AudioEdits::Entry> entries) {
    std::vector<std::vector<float>> channels = audio.channels;
    const std::uint32_t rate = audio.sample_rate;
    for (const AudioEdits::Entry& entry : entries) {
        if (!entry.on)
            continue;
        std::visit(
            [&](const auto& repair) {
                using Kind = std::decay_t<decltype(repair)>;
                if constexpr (std::is_same_v<Kind, AudioEdits::Background>)
                    detail::apply_gain_regions(channels, rate, gain_regions(repair.regions, repair.db), 25.0f);
                else if constexpr (std::is_same_v<Kind, AudioEdits::Phrases>)
                    detail::apply_gain_regions(channels, rate, gain_regions(repair.regions, 0.0f), 20.0f);
                else if constexpr (std::is_same_v<Kind, AudioEdits::Breaths>)
                    detail::apply_gain_regions(channels, rate, gain_regions(repair.regions, repair.db), 8.0f);
                else if constexpr (std::is_same_v<Kind, AudioEdits::Gain>)
                    detail::apply_gain_regions(channels, rate, gain_regions(repair.regions, repair.db), 5.0f);
                // Normalize, Clicks, Clipping, Sibilants: the repairs are not
                // available yet (retouch_stand_in.hpp). Shorten and Moves
                // change timing after this walk, also still to come.
            },
            entry.repair);
    }
    return AudioData::create(std::move(channels), rate);
}

} // namespace orvella::engine
