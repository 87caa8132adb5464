#pragma once
/** Renders of a document's own project put back into it: freezing and
    bouncing a track, consolidating ranges, pairing two mono tracks into a
    stereo one, processing clips (an effect, a reversal, a normalisation);
    and the clip normalising that needs no render.

    Each render runs as a quiet job in the document's one job slot and writes
    32-bit float stereo WAV into the project's media folder; its result is
    applied to the project as it is when the render ends, as one undo step.
    Every file name of a job is chosen when the job is made, so names given
    to its earlier files count as taken.  [ui] */

#include "orvella/core/project.hpp"
#include "orvella/core/result.hpp"
#include "orvella/ui/document/export_job.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui {

class Document;

/** What processing does to the chosen clips. */
struct ProcessSpec {
    enum class Kind : std::uint8_t { Effect, Reverse, Normalize };
    Kind kind = Kind::Reverse;
    std::string effect{};                  ///< Effect: a built-in id or a plug-in key
    std::map<std::string, float> params{}; ///< Effect: values by parameter name
    bool tail = false;                     ///< Effect: render 10 s more, the clip grows
    float peak_db = 0.0f;                  ///< Normalize: the peak to reach, dBFS

    static ProcessSpec reverse() { return {}; }
    static ProcessSpec normalize(float peak_db) { return { Kind::Normalize, {}, {}, false, peak_db }; }
    static ProcessSpec effect_of(std::string key, std::map<std::string, float> params, bool tail) {
        return { Kind::Effect, std::move(key), std::move(params), tail, 0.0f };
    }
};

/** "Reverse", "Normalize", or the effect's display name (its key when it is
    no built-in effect).  [any] */
std::string process_label(const ProcessSpec& spec);

/** A range of one track to consolidate, in project samples. */
struct ConsolidateItem {
    std::uint64_t track = 0;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

/** The project that renders one track as it sounds on its own: the track
    (at unity, unmuted, straight to the master, only its effect automation)
    first, then every track feeding it; a plain master. None for an unknown
    track.  [ui] */
std::optional<Project> render_project_for(const Document& document, std::uint64_t track_id);
/** The two tracks alone, -3 dB each, panned hard left and right, dry.  [ui] */
Project stereo_render_project(const Document& document, std::uint64_t first, std::uint64_t second);

/** The folder renders go to, made if missing: "Audio Files" beside the
    project file, else the recordings folder, else one in the system's
    temporary folder.  [ui] */
Result<std::filesystem::path, std::string> render_media_folder(const Document& document);
/** Whether a file (or anything else) is at `candidate`, or it is one of
    `taken`; a failure to read its metadata counts as free.  [any] */
bool is_taken(const std::filesystem::path& candidate, std::span<const std::filesystem::path> taken);
/** The first free "{stem}{n}{ending}" in `folder` from n = 1.  [any] */
std::filesystem::path first_free(const std::filesystem::path& folder, const std::string& stem,
                                 std::string_view ending, std::span<const std::filesystem::path> taken);
/** "{safe name} {n}.wav" in the media folder with the first n from 1 whose
    file does not exist and is not in `taken`.  [ui] */
Result<std::filesystem::path, std::string> render_job_file_path(const Document& document, std::string_view name,
                                                                std::span<const std::filesystem::path> taken = {});

/** Whether a track name ends as one side of a pair ("Piano L", "Synth
    (D)", "Vox-left"...): (is left, base name).  [any] */
std::optional<std::pair<bool, std::string>> stereo_pair_name(std::string_view name);
/** The base name of a matching pair, else "{first} / {second}".  [any] */
std::string stereo_track_name(const Project& project, std::uint64_t first, std::uint64_t second);

/** How many of a track's first inserts a consolidation of start..end
    renders through: none when the span holds no notes; else the track's
    instrument (its first insert) with the instruments layered on it, which
    leave the track when the clip is made, the effects after them left to
    work on the new clip. Refuses in English, naming the track, when the
    notes have nothing to play them, their instrument cannot be loaded, or
    a clip of the track lies outside the span.  [ui] */
Result<std::size_t, std::string> consolidated_sound(Document& document, const Track& track, std::uint64_t start,
                                                   std::uint64_t end);

/** Renders each range into one new clip "{name} (consolidated)". Refuses
    in English ("nothing to consolidate", "wait for the current render to
    finish"...): an assistant's tool answers with the reason as it is, the
    window translates it.  [ui] */
Status<std::string> consolidate_clips(Document& document, const std::vector<ConsolidateItem>& items);
/** Freeze or bounce (the payload's kind), the file named with `word`.  [ui] */
Status<std::string> freeze_track(Document& document, std::uint64_t track_id, RenderPurpose payload,
                                 std::string_view word);
/** One undo step "Unfreeze track"; the file stays on disk.  [ui] */
void unfreeze_track(Document& document, std::uint64_t track_id);
Status<std::string> convert_to_stereo(Document& document, std::uint64_t first, std::uint64_t second);
/** Renders each audio clip through the process into a new file that
    replaces it. Refuses in English, as consolidate_clips does.  [ui] */
Status<std::string> process_clips(Document& document, const std::vector<std::uint64_t>& clip_ids,
                                  const ProcessSpec& spec);
/** Renders a range (of one track as it sounds alone, or of the whole mix)
    on the calling thread, which it blocks: `prepare_range_render`, then
    `render_to_end`.  [ui] */
Result<StereoAudio, std::string> render_range_now(Document& document, std::optional<std::uint64_t> track_id,
                                                  std::uint64_t start, std::uint64_t end);
/** The render of a range, made ready and not yet rendered: "no such track"
    when no track has the id, "the range is empty" when start is not below
    end.  [ui] */
Result<std::unique_ptr<engine::Render>, std::string>
prepare_range_render(Document& document, std::optional<std::uint64_t> track_id, std::uint64_t start,
                     std::uint64_t end);
/** Renders what is left of `render` in steps of 65536 frames and hands
    back the two channels, on any one thread.  [worker] */
Result<StereoAudio, std::string> render_to_end(engine::Render& render);

/** Puts a finished render into the project as it is now, as one undo step
    with its notice. A result whose track or clip has gone changes nothing.  [ui] */
void apply_render_result(Document& document, const FileRendered& rendered);

/** Sets each audio clip's gain so that the peak of the audio it plays
    reaches `target_db` (at most +24 dB), as one undo step "Normalize";
    silent, MIDI and not yet loaded clips keep theirs.  [ui] */
void normalize_clips(Document& document, const std::vector<std::uint64_t>& clip_ids, float target_db);

} // namespace orvella::ui
