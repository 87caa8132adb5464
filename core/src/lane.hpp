#pragma once
// Small rules every lane edit shares: the lane order, fitting fades, the
// shortest piece.

#include "orvella/core/clip.hpp"

#include <algorithm>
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

} // namespace orvella::lane
