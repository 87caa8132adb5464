#pragma once
/** The document-level steps of strip silence and heal, shared by the
    timeline's commands, the Strip Silence dialog and the assistant's tools.

    Strip silence is three steps: `silence_jobs` gathers one analysis job per
    clip (on the interface thread, since it reads the project and the media
    pool), the jobs are analysed (`analyze_silences` on the calling thread, or
    `start_strip_silence` on a worker of its own; the jobs share the decoded
    audio, so the worker never touches the project), and
    `apply_strip_silence` cuts the clips as one undo step. `heal_clips` joins
    split pieces back together as one undo step.

    Clips that cannot be analysed (unknown id, MIDI, a source the project
    does not list, audio not decoded yet) give no job and no result, and so
    stay as they are. Nothing is reported for them.

    Threads: [ui] for all four; only the analysis of the jobs may run
    elsewhere. */

#include "orvella/core/project.hpp"
#include "orvella/ui/document/analysis_workers.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace orvella::ui {

class Document;

/** What is done with the analysed clips: Strip removes the silent pieces,
    Extract the sounding ones, Separate only cuts. */
using StripMode = StripSilenceMode;

/** One clip's sounding parts on the timeline, in the order found. */
using ClipSoundParts = std::pair<std::uint64_t, SoundRanges>;

/** The undo label of a mode, translated: "Strip silence", "Extract
    silence", "Separate at silences" (any other value).  [ui] */
std::string strip_mode_label(StripMode mode);

/** One job per id that names an analysable audio clip, in the order of the
    ids; the first clip with an id counts (tracks in project order, lanes in
    order). Its audio is the media pool's decoded file under the clip's media
    key (stretched and edited audio included, so the ratio is the rates'
    alone).  [ui] */
std::vector<SilenceJob> silence_jobs(const Document& document, const std::vector<std::uint64_t>& clip_ids,
                                     const StripSilenceSettings& settings);

/** The sounding parts of each analysable clip, on the calling thread, which
    it may block for a while on long files.  [ui] */
ClipSoundRanges analyze_silences(const Document& document, const std::vector<std::uint64_t>& clip_ids,
                                 const StripSilenceSettings& settings);

/** Cuts each result's clip at its parts' edges and removes pieces by mode,
    as one undo step (none when nothing changed); the ids of the pieces that
    remain, in result order and left to right. A result whose clip has gone
    adds nothing.  [ui] */
std::vector<std::uint64_t> apply_strip_silence(Document& document, const ClipSoundRanges& results, StripMode mode);

/** Joins, on each listed track, neighbouring pieces of one recording still
    in place whose junction lies in [start, end], as one undo step "Heal"
    (none when nothing joined); the number of joins.  [ui] */
std::uint64_t heal_clips(Document& document, const std::vector<std::uint64_t>& track_ids, std::uint64_t start,
                         std::uint64_t end);

} // namespace orvella::ui
