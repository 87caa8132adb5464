#pragma once
/** The workers an Express Mix row holds while it is analysed and while its
    loudness is matched.  [ui] */

#include "orvella/dsp/prepare_analysis.hpp"
#include "windows/prepare_window/workers.hpp"

#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {

/** The analysis of a row's rendered track. */
struct AnalysisJob {
    WorkerHandle<dsp::TrackAnalysis> worker{};
};

/** A loudness match and the fingerprint of the steps it measures. */
struct LevelJob {
    std::vector<std::pair<std::string, float>> fingerprint{};
    WorkerHandle<float> worker{};
};

} // namespace orvella::ui
