#pragma once
// Small rules every lane edit shares: the lane order, fitting fades, the
// shortest piece.

#include "orvella/core/clip.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace orvella::lane {

/** No edit leaves a clip piece shorter than this many samples. */
inline constexpr std::uint64_t k_min_piece = 16;

/** Lanes are sorted by start, then id; stable, so equal keys keep the order
    the edit left them in. */
inline void sort(std::vector<Clip>& clips) {
    std::stable_sort(clips.begin(), clips.end(), [](const Clip& a, const Clip& b) {
        return a.start != b.start ? a.start < b.start : a.id < b.id;
    });
}

/** The fade-in first, then the fade-out in what is left. */
inline void fit_fades(Clip& clip) {
    clip.fade_in = std::min(clip.fade_in, clip.length);
    clip.fade_out = std::min(clip.fade_out, clip.length - clip.fade_in);
}

inline Clip* find(std::vector<Clip>& clips, std::uint64_t id) {
    for (auto& c : clips)
        if (c.id == id)
            return &c;
    return nullptr;
}

/** Where the clip's material starts on the timeline, start - offset, as a
    sign (true: at or after 0) and a magnitude, so that it compares exactly
    over the whole u64 range. Pieces cut from one clip share it. */
using Origin = std::pair<bool, std::uint64_t>;
inline Origin origin_of(const Clip& clip) {
    return clip.start >= clip.offset ? Origin{ true, clip.start - clip.offset }
                                     : Origin{ false, clip.offset - clip.start };
}

} // namespace orvella::lane
