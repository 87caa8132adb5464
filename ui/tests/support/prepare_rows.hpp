#pragma once
// Ready Express Mix rows over the analysis of a generated sound, shared by
// the tests of families, proposed moves and track plans.

#include "orvella/dsp/prepare_analysis.hpp"
#include "orvella/dsp/track_role.hpp"
#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace orvella::ui::test {

/** Four seconds of a 110 Hz tone with its harmonics, a 60 Hz hum and a
    little noise, pulsing twice a second: enough for every measurement. */
inline const dsp::TrackAnalysis& generated_analysis() {
    static const dsp::TrackAnalysis analysis = [] {
        constexpr std::uint32_t rate = 48000;
        std::vector<float> left(4 * rate), right(4 * rate);
        std::uint32_t noise = 12345;
        for (std::size_t i = 0; i < left.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            const double pulse = std::fmod(t, 0.5) < 0.3 ? 1.0 : 0.1;
            double x = 0.0;
            for (int h = 1; h <= 8; ++h)
                x += std::sin(2.0 * std::numbers::pi * 110.0 * h * t) / h;
            noise = noise * 1664525u + 1013904223u;
            const double n = (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 0.05;
            x = 0.2 * pulse * x + 0.05 * std::sin(2.0 * std::numbers::pi * 60.0 * t) + n;
            left[i] = static_cast<float>(x);
            right[i] = static_cast<float>(0.9 * x);
        }
        return dsp::analyze_for_preparation(left, right, rate);
    }();
    return analysis;
}

inline ExpressMixRow ready_row(std::uint64_t id, std::string name, dsp::TrackRole::Kind role) {
    ExpressMixRow row;
    row.track_id = id;
    row.name = std::move(name);
    row.status = RowStatus::Ready;
    row.proposal = TrackProposal{ .analysis = generated_analysis(),
                                  .moves = {},
                                  .console_override = {},
                                  .found_by = FoundBy::Name,
                                  .stem_kind = dsp::TrackRole{ role }.index() };
    return row;
}

} // namespace orvella::ui::test
