#pragma once
/** The states of the two processing dialogs, kept in the tab's
    `TimelineView`: closed until their opening command runs, replaced whole
    each time it runs again. The dialogs' windows edit them; the commands in
    processing_commands.hpp open them.  [ui] */

#include "orvella/ui/document/analysis_workers.hpp"
#include "orvella/ui/timeline/processing/strip_and_heal.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {

/** What an analysis read of one listed clip: the analysis holds places on
    the timeline, so a clip moved, trimmed, re-gained or given another
    source since makes it stale. */
struct AnalysedClip {
    std::uint64_t id = 0;
    std::uint64_t start = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    float gain_db = 0.0f;
    std::uint64_t source = 0;
    friend bool operator==(const AnalysedClip&, const AnalysedClip&) = default;
};

/** The Strip Silence dialog. Replaced whole each time it is opened: an
    analysis still running for the old state is abandoned by dropping its
    receiver, so its worker finds nobody to answer and ends. Move-only. */
struct StripSilenceState {
    enum class Job : std::uint8_t { Closed, Idle, Analysing };
    Job job = Job::Closed;
    /** Where the running analysis answers; held only while analysing. */
    std::optional<OneShotReceiver<ClipSoundRanges>> analysis{};
    std::vector<std::uint64_t> clip_ids{};
    ClipSoundRanges results{};
    StripSilenceSettings settings{};
    /** The settings `results` were found with; none: an analysis is due. */
    std::optional<StripSilenceSettings> analysed_settings{};
    /** The listed clips as `results` found them. */
    std::vector<AnalysedClip> analysed_clips{};
    /** What the running analysis works on. */
    StripSilenceSettings worker_settings{};
    std::vector<AnalysedClip> worker_clips{};
    StripMode mode = StripMode::Strip;
};

/** The Process Clips dialog. */
struct ProcessClipsState {
    enum class Choice : std::uint8_t { Closed, Effect, Reverse, Normalize };
    Choice choice = Choice::Closed;
    /** The built-in processor's id while the choice is Effect. */
    std::string effect{};
    std::vector<std::uint64_t> clip_ids{};
    std::map<std::string, float> params{};
    float peak_db = -1.0f;
    /** An effect's tail is rendered after the clip. */
    bool tail = false;
};

/** Both dialogs of one timeline. */
struct ProcessingDialogs {
    StripSilenceState strip_silence{};
    ProcessClipsState process_clips{};
};

} // namespace orvella::ui
