// The plan of a clip's audio edits and the position maps through it.
#include "orvella/core/audio_edits.hpp"

#include "orvella/core/numeric.hpp"

#include <algorithm>

namespace orvella {
namespace {

// The warp read from the first member to the second; `to_of` picks which
// member is which so the inverse map is the same walk.
template <bool Inverse>
std::uint64_t warp_map(std::span<const WarpPoint> warp, std::uint64_t p) noexcept {
    auto from = [](const WarpPoint& w) { return Inverse ? w.second : w.first; };
    auto to = [](const WarpPoint& w) { return Inverse ? w.first : w.second; };
    // The first point whose `from` lies beyond p ends the segment p falls in, so x1 > p >= x0 and
    // the division below never sees a zero width. Needs points ascending in `from`, for the
    // inverse in their second member too. Before the first point the segment starts at 0,0.
    auto it = std::upper_bound(warp.begin(), warp.end(), p,
                               [&](std::uint64_t v, const WarpPoint& w) { return v < from(w); });
    const std::size_t d = static_cast<std::size_t>(it - warp.begin());
    const std::uint64_t x0 = d == 0 ? 0 : from(warp[d - 1]);
    const std::uint64_t y0 = d == 0 ? 0 : to(warp[d - 1]);
    // Past the last point the shift stays constant: with the one point (100, 150), 50 maps to 75
    // but 120 to 170.
    if (d == warp.size())
        return saturating_add(y0, p - x0);
    const std::uint64_t x1 = from(warp[d]), y1 = to(warp[d]);
    // Taken as doubles so that a falling segment gives a negative step instead of wrapping round.
    const double span = static_cast<double>(y1) - static_cast<double>(y0);
    const double fraction = static_cast<double>(p - x0) / static_cast<double>(x1 - x0);
    const double step = round_half_away(span * fraction);
    if (step < 0.0)
        return saturating_sub(y0, saturate_u64(-step));
    return saturating_add(y0, saturate_u64(step));
}

} // namespace

// Whether the entry is on is not looked at here; a caller that cares must check it.
std::vector<AudioEdits::Region> entry_regions(const AudioEdits::Entry& entry) {
    return std::visit(
        [](const auto& repair) -> std::vector<AudioEdits::Region> {
            using T = std::decay_t<decltype(repair)>;
            if constexpr (std::is_same_v<T, AudioEdits::Normalize>) {
                // The span may be stored end first; the region comes out in ascending order.
                const auto [low, high] = std::minmax(repair.span.start, repair.span.end);
                return { AudioEdits::Region{ low, high } };
            } else if constexpr (std::is_same_v<T, AudioEdits::Moves>) {
                return {};
            } else {
                return repair.regions;
            }
        },
        entry.repair);
}

std::vector<WarpPoint> AudioEdits::warp_points() const {
    std::vector<WarpPoint> hits;
    for (const auto& entry : entries)
        if (const auto* moves = std::get_if<Moves>(&entry.repair); moves && entry.on)
            for (const auto& hit : moves->hits)
                hits.emplace_back(hit.at, hit.to);
    std::sort(hits.begin(), hits.end());
    std::vector<WarpPoint> kept;
    for (const auto& hit : hits) {
        // The maps already start from 0,0, so a point at zero on either side would clash with that
        // start.
        if (hit.first == 0 || hit.second == 0)
            continue;
        // Both members must rise strictly, or the inverse could not search the second one. Of
        // (100, 120), (200, 110), (300, 310) the middle point is dropped; of two hits at one
        // position the one with the smaller target stays.
        if (!kept.empty() && (hit.first <= kept.back().first || hit.second <= kept.back().second))
            continue;
        kept.push_back(hit);
    }
    return kept;
}

std::vector<CutRange> AudioEdits::cuts() const {
    std::vector<CutRange> found;
    for (const auto& entry : entries) {
        const auto* shorten = std::get_if<Shorten>(&entry.repair);
        if (shorten == nullptr || !entry.on)
            continue;
        for (const auto& region : shorten->regions) {
            const std::uint64_t keep = region.keep.value_or(shorten->keep);
            // A reversed region counts as length 0 and is skipped here too, so the subtractions
            // below cannot cross.
            if (keep >= saturating_sub(region.end, region.start))
                continue;
            // keep/2 stays before the cut, the rest of keep after it.
            found.emplace_back(region.start + keep / 2, region.end - (keep - keep / 2));
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const CutRange& a, const CutRange& b) { return a.first < b.first; });
    std::vector<CutRange> merged;
    for (const auto& cut : found) {
        // Touching cuts join as well as overlapping ones, so no length is counted twice when
        // removed.
        if (!merged.empty() && cut.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, cut.second);
        else
            merged.push_back(cut);
    }
    return merged;
}

EditPlan AudioEdits::plan() const {
    EditPlan plan;
    plan.warp = warp_points();
    for (const auto& [start, end] : cuts()) {
        // Cuts are found in source positions but stored in warped ones, the scale both position
        // maps compare against. A cut that rounding shrinks to nothing is dropped.
        const std::uint64_t a = warp_map<false>(plan.warp, start);
        const std::uint64_t b = warp_map<false>(plan.warp, end);
        if (a != b)
            plan.cuts.push_back(std::minmax(a, b));
    }
    return plan;
}

std::uint64_t AudioEdits::map_to_edited(std::uint64_t source) const {
    return edited_position(plan(), source);
}

std::uint64_t AudioEdits::map_to_source(std::uint64_t edited) const {
    return source_position(plan(), edited);
}

std::uint64_t edited_position(const EditPlan& plan, std::uint64_t source) noexcept {
    const std::uint64_t warped = warp_map<false>(plan.warp, source);
    std::uint64_t removed = 0;
    for (const auto& [start, end] : plan.cuts) {
        if (warped <= start)
            break;
        // A position inside a cut lands on the cut's start: with cuts 100 to 200 and 300 to 400,
        // 350 loses 100 + 50 and becomes 200.
        if (warped < end) {
            removed += warped - start;
            break;
        }
        removed += end - start;
    }
    return warped - removed;
}

std::uint64_t source_position(const EditPlan& plan, std::uint64_t edited) noexcept {
    for (const auto& [start, end] : plan.cuts) {
        // Earlier cuts are already added back, so `edited` compares in warped positions; this
        // relies on ascending cuts. A position right at a cut comes out at its end: with a cut 100
        // to 200, 99 stays 99 and 100 becomes 200.
        if (edited < start)
            break;
        edited = saturating_add(edited, end - start);
    }
    return moves_inverse_map(plan.warp, edited);
}

// Undoes the warp alone, not the cuts. Each direction rounds, so a round trip may be off: through
// (4, 2), 1 maps to 1 and back to 2.
std::uint64_t moves_inverse_map(std::span<const WarpPoint> warp, std::uint64_t warped) noexcept {
    return warp_map<true>(warp, warped);
}

} // namespace orvella
