#pragma once
/** The timeline's two floating clip processing dialogs, Strip Silence and
    Process Clips, and their host, run once a frame by the timeline. The
    host keeps Strip Silence's analysis in the background: one worker at a
    time, restarted with the latest settings when it delivers, and stale as
    soon as the settings or a listed clip's place, trim, gain or source
    change, so only a current analysis is ever cut by. Only the final edit
    reaches the project, as one undo step.

    Threads: [ui]; the analysis runs on a worker of its own. */

#include "orvella/dsp/processor_descriptor.hpp"
#include "orvella/ui/dialogs/dialog_window.hpp"
#include "orvella/ui/document/analysis_workers.hpp"
#include "orvella/ui/timeline/processing/dialog_states.hpp"

#include "timeline/draw/clip.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvella::editors {
class Ui;
} // namespace orvella::editors

namespace orvella::ui {

class Document;
struct TimelineView;

/** Starts an analysis of the jobs on a worker and hands back where it will
    answer; throws std::system_error when no thread can start (the host then
    analyses on its own thread).  [ui] */
using SilenceStarter = std::function<OneShotReceiver<ClipSoundRanges>(std::vector<SilenceJob>)>;

/** The frame's step for both dialogs of the tab: Strip Silence first
    (pruning gone clips, taking a delivered analysis, starting one when due,
    the window, then apply or close), then Process Clips.  [ui] */
void processing_dialogs(TimelineView& view, editors::Ui& ui, Document& document,
                        const SilenceStarter& start = start_strip_silence);

/** One of Strip Silence's ready-made settings. */
struct StripPreset {
    std::string_view name;
    StripSilenceSettings settings;
    std::string_view description;
};

/** "General", "Vocals", "Speech" and "Toms", in that order. */
extern const std::array<StripPreset, 4> k_strip_presets;

/** The first preset whose four values equal the settings exactly.  [any] */
std::optional<std::size_t> matching_strip_preset(const StripSilenceSettings& settings) noexcept;

/** The listed clips as found on the tracks now, in list order; ids that
    name no clip are left out.  [any] */
std::vector<AnalysedClip> listed_clips(const Project& project, const std::vector<std::uint64_t>& clip_ids);

/** Whether the dialog's analysis was made with its settings, of its clips
    as they lie now.  [any] */
bool strip_analysis_current(const StripSilenceState& state, const Project& project);

/** What Strip Silence's content reads and writes each frame. */
struct StripSilenceInputs {
    StripSilenceSettings& settings;
    StripMode& mode;
    const ClipSoundRanges& analysis;
    bool current = false;
    /** Of the dialog's clips, in project samples. */
    std::uint64_t total_length = 0;
    /** At least 1. */
    float sample_rate = 1.0f;
    bool apply = false;
    bool cancel = false;
};

/** Strip Silence's body (ready-made settings, silence, margins, result) or
    its footer (the summary or the spinner, the primary button and
    "Cancel"). Apply is set only for a click on a current analysis.  [ui] */
void strip_silence_dialog(editors::Ui& ui, StripSilenceInputs& in, DialogPart part);

/** "{pieces} part(s) with sound · {silence} s of silence", translated:
    every span counted, sound never more than the clips' length.  [any] */
std::string strip_summary(const ClipSoundRanges& analysis, std::uint64_t total_length, float sample_rate);

/** The label of the primary button: "Strip", "Remove the sound", "Cut".  [any] */
std::string_view strip_primary_label(StripMode mode) noexcept;

/** One family of the Process Clips list with its offered processors, in
    registry order. */
struct ProcessFamily {
    std::string_view name;
    std::vector<const dsp::ProcessorDescriptor*> processors;
};

/** The families that offer at least one processor (none with file slots,
    no instrument, never "tuner" or "analyzer"), in the list's order.  [any] */
std::vector<ProcessFamily> offered_process_families();

/** Process Clips' body (the process, its settings, the tail) or its footer
    (the count line, "Render" and, for an effect with parameters,
    "Defaults").  [ui] */
void process_clips_dialog(editors::Ui& ui, ProcessClipsState& state, bool& render, DialogPart part);

/** The open Strip Silence's preview of each analysed clip, by clip id;
    empty while it is closed.  [any] */
std::unordered_map<std::uint64_t, timeline::SilencePreview> silence_previews(const StripSilenceState& state);

} // namespace orvella::ui
