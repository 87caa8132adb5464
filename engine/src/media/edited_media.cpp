/*
 * Applies the entries of an edit list in turn to one working copy of the channels, so each repair
 * hears the result of those before it. The repairs handled in the loop come first, and the timing
 * changes are then taken together from a single plan, as warp anchors and then cuts. The sample
 * rate carries through unchanged and no state is kept between calls.
 */
#include "media/edited_media.hpp"

#include "orvella/dsp/retouch.hpp"

#include <type_traits>
#include <variant>

namespace orvella::engine {
namespace {

using dsp::GainRegion;
using dsp::SampleRange;

// A region's own gain wins over the default: with a default of -12, regions holding -6 and nothing
// give -6 and -12. An explicit 0 counts as a gain and is kept.
std::vector<GainRegion> gain_regions(const std::vector<AudioEdits::Region>& regions, float default_db) {
    std::vector<GainRegion> out;
    out.reserve(regions.size());
    for (const auto& r : regions)
        out.push_back({ r.start, r.end, r.db.value_or(default_db) });
    return out;
}

std::vector<SampleRange> ranges_of(const std::vector<AudioEdits::Region>& regions) {
    std::vector<SampleRange> out;
    out.reserve(regions.size());
    for (const auto& r : regions)
        out.push_back({ r.start, r.end });
    return out;
}

} // namespace

AudioData render_edited_audio(const AudioData& audio, std::span<const AudioEdits::Entry> entries) {
    // The passes below change these buffers in place, so they need a copy apart from the input.
    std::vector<std::vector<float>> channels = audio.copy_channels();
    const std::uint32_t rate = audio.sample_rate;
    for (const AudioEdits::Entry& entry : entries) {
        // This test covers only the passes in the loop; the plan further down is built from the
        // whole list, off entries included.
        if (!entry.on)
            continue;
        // A kind without a branch compiles and does nothing here, so a new repair kind needs its
        // own branch to take effect in this loop.
        std::visit(
            [&](const auto& repair) {
                using Kind = std::decay_t<decltype(repair)>;
                if constexpr (std::is_same_v<Kind, AudioEdits::Background>)
                    dsp::apply_gain_regions(channels, rate, gain_regions(repair.regions, repair.db), 25.0f);
                else if constexpr (std::is_same_v<Kind, AudioEdits::Phrases>)
                    dsp::apply_gain_regions(channels, rate, gain_regions(repair.regions, 0.0f), 20.0f);
                else if constexpr (std::is_same_v<Kind, AudioEdits::Breaths>)
                    dsp::apply_gain_regions(channels, rate, gain_regions(repair.regions, repair.db), 8.0f);
                else if constexpr (std::is_same_v<Kind, AudioEdits::Gain>)
                    dsp::apply_gain_regions(channels, rate, gain_regions(repair.regions, repair.db), 5.0f);
                else if constexpr (std::is_same_v<Kind, AudioEdits::Normalize>) {
                    const auto mode = repair.level.kind == AudioEdits::Level::Kind::Loudness
                                          ? dsp::NormalizeMode::Loudness
                                          : dsp::NormalizeMode::Peak;
                    // The gain is worked out from the channels as the earlier entries left them,
                    // so swapping a Normalize with a Gain over the same span can change the
                    // result. When no gain comes back, no region is applied.
                    const auto gain = dsp::normalize_range(channels, rate, repair.span.start, repair.span.end, mode,
                                                           repair.level.value);
                    if (gain) {
                        const GainRegion region[] = { { repair.span.start, repair.span.end, *gain } };
                        dsp::apply_gain_regions(channels, rate, region, 5.0f);
                    }
                } else if constexpr (std::is_same_v<Kind, AudioEdits::Clicks>)
                    dsp::remove_clicks(channels, ranges_of(repair.regions));
                else if constexpr (std::is_same_v<Kind, AudioEdits::Clipping>)
                    dsp::repair_clipping(channels, ranges_of(repair.regions));
                else if constexpr (std::is_same_v<Kind, AudioEdits::Sibilants>)
                    dsp::reduce_sibilants(channels, rate, gain_regions(repair.regions, repair.db));
                // Shorten and Moves change timing: they follow the walk, from the plan.
            },
            entry.repair);
    }

    // Positions of every pass above are source positions, so the timing
    // passes come last: the moves, then the cuts in positions after the moves.
    const EditPlan plan = AudioEdits{ { entries.begin(), entries.end() } }.plan();
    if (!plan.warp.empty()) {
        std::vector<dsp::Anchor> anchors;
        anchors.reserve(plan.warp.size());
        for (const auto& [at, to] : plan.warp)
            anchors.push_back({ at, to });
        dsp::splice_matched(channels, rate, anchors);
    }
    // Tested apart from the warp, since a plan may hold cuts without moves or moves without cuts.
    if (!plan.cuts.empty()) {
        std::vector<SampleRange> cuts;
        cuts.reserve(plan.cuts.size());
        for (const auto& [start, end] : plan.cuts)
            cuts.push_back({ start, end });
        dsp::splice_ranges(channels, rate, cuts, 10.0f);
    }
    // The channels are moved, not copied again; cuts alter their length but not the rate.
    return AudioData::create(std::move(channels), rate);
}

} // namespace orvella::engine
