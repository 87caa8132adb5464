/*
 * Builds cut-down copies of a project, has them rendered to WAV files in the project's recordings
 * folder, and puts the finished audio back as history edits. Freezing, consolidating, stereo
 * conversion and clip processing refuse to start while an export job exists, check their input,
 * then pass ExportFile entries to start_render_job. The RenderPurpose in each entry carries ids,
 * positions and flags to apply_render_result, which reads them by index, so both ends must agree
 * on their order. That function looks the target up again, since the document may have changed
 * meanwhile. Range renders skip the job and run to the end in the caller.
 */
#include "orvella/ui/document/render_jobs.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/core/project_file/media_folder.hpp"
#include "orvella/core/project_paths.hpp"
#include "orvella/core/text.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/media/decode_file.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/ui/document/document.hpp"

#include "document/notice_text.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <thread>

namespace orvella::ui {

namespace fs = std::filesystem;
using detail::notice_text;

namespace {

// Ten times the base-10 logarithm of one half: half the power, or about 0.707 of the amplitude.
constexpr float k_half_power_db = -3.0102999f;
/** The longest an instrument's ring-out after a consolidated range may
    be: the synthesizer's longest release followed by its longest reverb
    falls silent within it; one that never does (a held arpeggio) is cut
    there. */
constexpr float k_ring_out_limit_seconds = 30.0f;
// How much render_to_end asks of the engine in one call; it sets the size of a step, not a limit
// on the range.
constexpr std::uint64_t k_range_block = 65536;

/** What every render of a document's own project is written with. */
ExportSettings render_settings(float tail) {
    // The audio goes back into the project, so nothing may alter its level: float samples, no
    // dither, no normalizing. process_clips turns normalizing on afterwards when that is the
    // requested process. The tail is in seconds.
    ExportSettings s;
    s.format = media::ExportFormat::Wav32Float;
    s.sample_rate.reset();
    s.dither = false;
    s.normalize = {};
    s.tail = tail;
    s.mix = true;
    s.stems = false;
    s.without_master_fx = false;
    return s;
}

// Neutralizes the master, because the rendered audio will play through the real master again once
// it is back on a track. Left in, the master's effects and gain would be applied twice.
void plain_master(Project& project) {
    project.master.inserts.clear();
    project.master.automation.clear();
    project.master.gain_db = 0.0f;
}

/** The track (by id) and the place of the clip on its main lane.  [ui] */
std::optional<std::pair<std::uint64_t, const Clip*>> find_main_clip(const Project& project, std::uint64_t clip_id) {
    // The returned pointer refers to the project's own clip, so it must not be kept across an
    // edit.
    for (const auto& track : project.tracks)
        for (const Clip& clip : track->clips)
            if (clip.id == clip_id)
                return std::pair{ track->id, &clip };
    return std::nullopt;
}

// Searches through the read-only view first, so that only the track holding the clip is made
// writable. Returns null when no track holds the id.
Clip* main_clip_mut(Project& project, std::uint64_t clip_id) {
    for (auto& track : project.tracks)
        for (const Clip& clip : track->clips)
            if (clip.id == clip_id) {
                // make_mut may give this project its own copy of a shared track, so the clip just
                // found may belong to the old one. It is looked up again in the writable track,
                // and the pointer returned is to that one.
                for (Clip& mine : track.make_mut().clips)
                    if (mine.id == clip_id)
                        return &mine;
            }
    return nullptr;
}

/** Keeps only the render project's first track (the one rendered). */
Track& only_first_track(Project& project) {
    // Relies on render_project_for having put the requested track in front; the feeders behind it
    // are dropped. Automation is cleared too, so a caller that needs some lanes must copy them
    // before this call, as consolidate_clips does.
    project.tracks.resize(1);
    Track& track = project.tracks.front().make_mut();
    track.automation.clear();
    track.frozen.reset();
    return track;
}

// Only the text is lowered, so the suffix must already be in lower case: "Gtr LEFT" ends with
// "left", but nothing would end with "Left".
bool lower_ends_with(std::string_view text, std::string_view suffix) {
    if (suffix.size() > text.size())
        return false;
    const auto tail = text.substr(text.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
        // The cast is needed because tolower is undefined for negative values, which bytes outside
        // ASCII have where char is signed.
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

// The characters that may stand between a track's base name and its side, as in "Gtr (L)", "Gtr-L"
// or "Gtr_L".
bool pair_separator(char c) {
    return c == ' ' || c == '(' || c == '-' || c == '.' || c == '_';
}

// Covers the tracks of the project passed in, feeders included, and gives 0 when there is no clip.
std::uint64_t latest_clip_end(const Project& project) {
    std::uint64_t end = 0;
    for (const auto& track : project.tracks)
        for (const Clip& clip : track->clips)
            end = std::max(end, clip.end());
    return end;
}

} // namespace

// The list is checked as well as the disk because the earlier files of a batch have been named but
// may not be written yet.
bool is_taken(const fs::path& candidate, std::span<const fs::path> taken) {
    if (std::find(taken.begin(), taken.end(), candidate) != taken.end())
        return true;
    std::error_code error;
    // Looks at a link itself and not at what it points to, so a link whose target is gone still
    // occupies its name.
    const auto status = fs::symlink_status(candidate, error);
    // Any failure to read the file's metadata counts as free.
    return !error && fs::exists(status);
}

// Counts up from 1 and puts the number directly between stem and ending, so any space or bracket
// has to come from the caller: "Bass (consolidated) " and ".wav" give "Bass (consolidated) 1.wav",
// then 2 if that is in use. The file is not created, so the name is not reserved until the caller
// writes it or adds it to its own taken list.
fs::path first_free(const fs::path& folder, const std::string& stem, std::string_view ending,
                    std::span<const fs::path> taken) {
    for (std::uint64_t n = 1;; ++n) {
        fs::path candidate = folder / (stem + std::to_string(n) + std::string(ending));
        if (!is_taken(candidate, taken))
            return candidate;
    }
}

std::string process_label(const ProcessSpec& spec) {
    switch (spec.kind) {
    case ProcessSpec::Kind::Reverse:
        return "Reverse";
    case ProcessSpec::Kind::Normalize:
        return "Normalize";
    default:
        // An effect with no built-in descriptor is labelled with its identifier, so the label
        // still says what was applied.
        if (const dsp::ProcessorDescriptor* d = dsp::find_descriptor(spec.effect))
            return d->name;
        return spec.effect;
    }
}

// Gives a project in which the track sits first and sends straight to a neutral master, followed
// by the tracks routed into it. The result is what the track produces before its own fader, since
// fader, sends and master act again when the audio is played back. An unknown id gives nullopt.
std::optional<Project> render_project_for(const Document& document, std::uint64_t track_id) {
    const Project& project = document.project();
    if (project.track(track_id) == nullptr)
        return std::nullopt;
    const std::vector<std::uint64_t> set = Project::routed_into(project.tracks, track_id);
    const auto in_set = [&](std::uint64_t id) { return std::find(set.begin(), set.end(), id) != set.end(); };

    // Copying the whole project keeps its other settings and its sources; only the track list and
    // the master are then rebuilt.
    Project copy = project;
    copy.tracks.clear();
    Track itself = *project.track(track_id);
    // Level, mute and solo stay on the real track and act on the result there, so they are neutral
    // here. Pan is left as it is, and consolidate_clips centres it itself.
    itself.gain_db = 0.0f;
    itself.mute = false;
    itself.solo = false;
    itself.sends.clear();
    // The parent and the VCA may not be part of this copy, so the links to them are cut and the
    // track is sent to the master directly, which is where the render picks it up.
    itself.parent.reset();
    itself.vca.reset();
    itself.master_send = true;
    // Lanes that drive effect parameters shape the sound and are kept. The others go, since the
    // real track still has them and would apply them a second time.
    std::erase_if(itself.automation,
                  [](const AutomationLane& lane) { return lane.target.kind != AutomationTarget::Kind::Param; });
    copy.tracks.emplace_back(std::move(itself));
    for (const auto& box : project.tracks) {
        if (box->id == track_id || !in_set(box->id))
            continue;
        Shared<Track> feeder = box;
        // A feeder is detached from the document's track only when something in it must change;
        // otherwise the copy goes on sharing it. For example, a drum track sending to this bus and
        // to a reverb outside the set loses the reverb send and keeps the other, with its level
        // untouched.
        if (feeder->vca || std::any_of(feeder->sends.begin(), feeder->sends.end(),
                                       [&](const TrackSend& s) { return !in_set(s.target); })) {
            Track& t = feeder.make_mut();
            std::erase_if(t.sends, [&](const TrackSend& s) { return !in_set(s.target); });
            t.vca.reset();
        }
        copy.tracks.push_back(std::move(feeder));
    }
    plain_master(copy);
    return copy;
}

// Places the first track hard left and the second hard right, each at half power, with nothing but
// their clips. An id that is not found is skipped, so callers must check both, as
// convert_to_stereo does.
Project stereo_render_project(const Document& document, std::uint64_t first, std::uint64_t second) {
    const Project& project = document.project();
    Project copy = project;
    copy.tracks.clear();
    for (const auto& [id, pan] : { std::pair{ first, -1.0f }, std::pair{ second, 1.0f } }) {
        const Track* source = project.track(id);
        if (source == nullptr)
            continue;
        Track t = *source;
        t.gain_db = k_half_power_db;
        t.pan = pan;
        t.mute = false;
        t.solo = false;
        t.sends.clear();
        t.parent.reset();
        t.vca.reset();
        t.master_send = true;
        // The surviving track keeps its inserts and automation after the conversion and runs the
        // new clip through them, so rendering them here would apply them twice.
        t.inserts.clear();
        t.automation.clear();
        t.frozen.reset();
        t.fx_off = false;
        copy.tracks.emplace_back(std::move(t));
    }
    plain_master(copy);
    return copy;
}

// Creates the folder when it is not there yet; one that already exists is no error. A failure
// returns the system's own message.
Result<fs::path, std::string> render_media_folder(const Document& document) {
    // Where the project's recordings go, so renders and takes share one folder.
    const fs::path folder = recordings_folder(document);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return fail(error.message());
    return folder;
}

// Only picks a name. When several files are prepared before any is written, the caller must pass
// the paths already chosen, or two of them can get the same one.
Result<fs::path, std::string> render_job_file_path(const Document& document, std::string_view name,
                                                   std::span<const fs::path> taken) {
    auto folder = render_media_folder(document);
    if (!folder)
        return fail(std::move(folder).error());
    return first_free(*folder, safe_file_name(name) + " ", ".wav", taken);
}

// Reads a side from the end of a track name and returns true for left, with the name before it.
// "Gtr (L)" loses its closing bracket, matches "l", then loses the space and bracket, giving left
// and "Gtr". A name that is only a side, such as "L", gives an empty base. The English and French
// words and their initials are known.
std::optional<std::pair<bool, std::string>> stereo_pair_name(std::string_view name) {
    std::string_view text = trim_blanks(name);
    while (!text.empty() && text.back() == ')')
        text.remove_suffix(1);
    static constexpr std::string_view k_left[] = { "left", "gauche", "l", "g" };
    static constexpr std::string_view k_right[] = { "right", "droite", "r", "d" };
    for (const bool left : { true, false }) {
        for (const std::string_view suffix : left ? std::span(k_left) : std::span(k_right)) {
            if (!lower_ends_with(text, suffix))
                continue;
            std::string_view base = text.substr(0, text.size() - suffix.size());
            // The side must stand apart from what precedes it. "Vocal" ends in "l", but the "a"
            // before it is no separator, so it is not taken for a left channel.
            if (!base.empty() && !pair_separator(base.back()))
                continue;
            while (!base.empty() && pair_separator(base.back()))
                base.remove_suffix(1);
            return std::pair{ left, std::string(base) };
        }
    }
    return std::nullopt;
}

// Two names that share a base give that base, in the first one's spelling: "Gtr L" and "gtr R"
// become "Gtr". Otherwise both are joined, as in "Kick / Snare". An empty base does not count as
// shared, so "L" and "R" become "L / R".
std::string stereo_track_name(const Project& project, std::uint64_t first, std::uint64_t second) {
    const Track* a = project.track(first);
    const Track* b = project.track(second);
    const std::string name_a = a ? a->name : std::string();
    const std::string name_b = b ? b->name : std::string();
    const auto pa = stereo_pair_name(name_a);
    const auto pb = stereo_pair_name(name_b);
    if (pa && pb && !pa->second.empty() && equal_ignoring_ascii_case(pa->second, pb->second))
        return pa->second;
    return name_a + " / " + name_b;
}

namespace {

// A running engine is asked first; without one, only the built-in descriptors can answer, and an
// effect they do not know counts as no instrument. A "parallel" insert is never treated as one,
// whatever it contains.
bool is_instrument_insert(const Document& document, const Insert& insert) {
    if (insert.effect == "parallel")
        return false;
    if (document.engine)
        return document.engine->is_instrument_effect(insert.effect);
    const dsp::ProcessorDescriptor* built_in = dsp::find_descriptor(insert.effect);
    return built_in != nullptr && built_in->instrument;
}

/** The instrument at the head of a chain with the instruments layered on
    it: the engine gives the notes to the first and layers those that
    follow it straight on, so together they are the sound. 0 when the
    chain does not start with an instrument. */
std::size_t leading_instruments(const Document& document, const std::vector<Insert>& chain) {
    // Stops at the first insert that is not an instrument, so a chain of synth, synth, equalizer,
    // synth gives 2.
    std::size_t run = 0;
    while (run < chain.size() && is_instrument_insert(document, chain[run]))
        ++run;
    return run;
}

} // namespace

// Returns how many inserts from the head of the chain the render must include. It is 0 when the
// span holds no notes: audio is then rendered dry and every effect stays on the track. Notes that
// cannot be played, or clips reaching outside the span when an instrument plays it, are an error.
Result<std::size_t, std::string> consolidated_sound(Document& document, const Track& track, std::uint64_t start,
                                                   std::uint64_t end) {
    const bool notes = std::any_of(track.clips.begin(), track.clips.end(), [&](const Clip& clip) {
        // The end is exclusive, so a clip that only touches the range is outside it: for 1000 to
        // 2000, a clip from 500 to 1000 does not count.
        return clip.is_midi() && clip.start < end && clip.end() > start;
    });
    if (!notes)
        return std::size_t{ 0 };
    const auto named = [&](std::string_view what) {
        return "track \"" + track.name + "\" " + std::string(what);
    };
    const std::vector<Insert>& chain = track.inserts;
    if (chain.empty())
        return fail(named("has notes but no instrument to play them"));
    const Insert& first = chain.front();
    // Without a running engine nothing is known about failed plug-ins, so the load checks below
    // find no fault and let the chain through.
    engine::Engine* running = document.engine ? document.engine->handle() : nullptr;
    const auto cannot_load = [&](const Insert& insert) -> std::optional<std::string> {
        if (running == nullptr)
            return std::nullopt;
        if (const auto failed = running->plugins.failed.find(insert.id); failed != running->plugins.failed.end())
            return named("plays its notes through " + insert.effect + ", which cannot be loaded: " + failed->second);
        return std::nullopt;
    };
    const std::size_t kept = leading_instruments(document, chain);
    // The causes are tried from the most specific to the most general, so that the message names a
    // failed load or a plug-in that is not installed before it says the insert is no instrument.
    if (kept == 0) {
        if (auto failed = cannot_load(first))
            return fail(std::move(*failed));
        if (dsp::find_descriptor(first.effect) == nullptr && first.effect != "parallel")
            if (running != nullptr && running->plugins.loader &&
                !running->plugins.loader->find_plugin(running->plugins.scan_database, first.effect))
                return fail(named("plays its notes through " + first.effect + ", which is not installed"));
        return fail(named("has notes but its first insert, " + first.effect + ", is no instrument to play them"));
    }
    // Layered instruments sound together, so one that cannot load stops the whole operation;
    // rendering the rest would lose a layer for good when the inserts are removed.
    for (std::size_t i = 0; i < kept; ++i)
        if (auto failed = cannot_load(chain[i]))
            return fail(std::move(*failed));
    // The instruments leave the track with the notes they played; a clip
    // left outside the span would go unplayed (notes) or start to sound
    // (audio the instrument replaced).
    if (std::any_of(track.clips.begin(), track.clips.end(),
                    [&](const Clip& clip) { return clip.start < start || clip.end() > end; }))
        return fail(named("has clips outside the range, which its instrument plays: consolidate a range that "
                          "holds all of them"));
    return kept;
}

// All or nothing: an error on any item returns before the job is started, so no earlier item is
// rendered either. Empty ranges and ranges without clips are passed over without an error.
Status<std::string> consolidate_clips(Document& document, const std::vector<ConsolidateItem>& items) {
    if (document.export_job)
        return fail(std::string("wait for the current render to finish"));
    std::vector<ExportFile> files;
    std::vector<fs::path> taken;
    for (const ConsolidateItem& item : items) {
        if (item.start >= item.end)
            continue;
        const Track* track = document.project().track(item.track);
        if (track == nullptr)
            return fail(std::string("unknown track"));
        // Without a clip in the span the render would put silence in its place.
        if (std::none_of(track->clips.begin(), track->clips.end(), [&](const Clip& clip) {
                return clip.start < item.end && clip.end() > item.start;
            }))
            continue;
        // The notes are rendered through what plays them; the effects after
        // it stay on the track and go on working on the new clip.
        auto sound = consolidated_sound(document, *track, item.start, item.end);
        if (!sound)
            return fail(std::move(sound).error());
        auto project = render_project_for(document, item.track);
        if (!project)
            return fail(std::string("unknown track"));
        // Copied before only_first_track clears them; the lanes of the rendered instruments are
        // put back further down.
        std::vector<AutomationLane> lanes = project->tracks.front()->automation;
        Track& rendered = only_first_track(*project);
        // The minimum keeps resize from ever adding inserts. With a count of 0 the chain is
        // emptied and the clips are rendered dry.
        rendered.inserts.resize(std::min(rendered.inserts.size(), *sound));
        // The track pans the new clip after its effects, as it panned what
        // the clip replaces: panned here too, it would be panned twice.
        rendered.pan = 0.0f;
        // An instrument's own lanes shape what it plays.
        for (AutomationLane& lane : lanes)
            if (lane.target.kind == AutomationTarget::Kind::Param &&
                std::any_of(rendered.inserts.begin(), rendered.inserts.end(),
                            [&](const Insert& kept) { return kept.id == lane.target.id; }))
                rendered.automation.push_back(std::move(lane));
        auto path = render_job_file_path(document, track->name + " (consolidated)", taken);
        if (!path)
            return fail(std::move(path).error());
        // Nothing is on disk yet, so a second range on the same track would otherwise get the same
        // path.
        taken.push_back(*path);
        // How many instruments the clip's sound went through: they leave
        // the track with the notes when the result is applied.
        const auto instruments = static_cast<std::uint8_t>(std::min<std::size_t>(*sound, 255));
        // What the instruments still ring after the range is theirs and
        // leaves the track with them: the clip keeps it, reaching past the
        // range for as long as they sound. The effects that stay keep
        // playing their own tails.
        const bool ring_out = instruments > 0;
        // The flag holds the instrument count and the values hold track, start and end, the order
        // in which apply_render_result reads them. A range of notes gets up to 30 seconds of tail;
        // plain audio gets none.
        files.push_back(ExportFile{
            std::move(*project), *path,
            RenderPurpose{
                RenderKind::Consolidate, { instruments, 0 }, { item.track, item.start, item.end } },
            item.start, item.end, render_settings(ring_out ? k_ring_out_limit_seconds : 0.0f),
            track->name + " (consolidated)", ring_out });
    }
    if (files.empty())
        return fail(std::string("nothing to consolidate"));
    start_render_job(document, std::move(files));
    return k_ok;
}

// Serves both freezing and bouncing: the payload from the caller decides what apply_render_result
// does, and the word only appears in the file name and the title. The render runs from 0 to the
// last clip end among the track and its feeders, plus 2 seconds of tail.
Status<std::string> freeze_track(Document& document, std::uint64_t track_id, RenderPurpose payload,
                                 std::string_view word) {
    if (document.export_job)
        return fail(notice_text("wait for the current export to finish"));
    const Track* track = document.project().track(track_id);
    if (track == nullptr)
        return fail(notice_text("unknown track"));
    const std::string name = track->name;
    // Must come before the project is copied, because the render uses the states the copy holds.
    // The name was copied beforehand, so the track pointer is not needed after this call.
    document.store_plugin_states();
    auto project = render_project_for(document, track_id);
    if (!project)
        return fail(notice_text("unknown track"));
    auto folder = render_media_folder(document);
    if (!folder)
        return fail(std::move(folder).error());
    // The number goes inside the brackets: track "Bass" with the word "freeze" gives "Bass (freeze
    // 1).wav".
    const fs::path path =
        first_free(*folder, safe_file_name(name) + " (" + std::string(word) + " ", ").wav", {});
    // Measured here because the next statements move the project away.
    const std::uint64_t end = latest_clip_end(*project);
    std::vector<ExportFile> files;
    files.push_back(ExportFile{ std::move(*project), path, payload, 0, end, render_settings(2.0f),
                                name + " (" + std::string(word) + ")" });
    start_render_job(document, std::move(files));
    return k_ok;
}

// Does nothing to a track that is missing or not frozen. The sources are pruned after the reset,
// when the track no longer refers to its frozen audio.
void unfreeze_track(Document& document, std::uint64_t track_id) {
    document.history.edit(notice_text("Unfreeze track"), std::nullopt, [&](Project& p) {
        if (Track* track = p.track_mut(track_id); track != nullptr && track->frozen) {
            track->frozen.reset();
            p.prune_sources();
        }
    });
}

// Decides which track is left, renders both into one file and leaves the actual change to
// apply_render_result, which keeps the left track and removes the right one.
Status<std::string> convert_to_stereo(Document& document, std::uint64_t first, std::uint64_t second) {
    if (document.export_job)
        return fail(notice_text("wait for the current render to finish"));
    const Project& project = document.project();
    const Track* a = project.track(first);
    const Track* b = project.track(second);
    if (a == nullptr || b == nullptr)
        return fail(notice_text("unknown track"));
    if (first == second || a->kind != TrackKind::Audio || b->kind != TrackKind::Audio)
        return fail(notice_text("select two audio tracks"));
    // A track with children is refused: the render holds only the two tracks' own clips, and one
    // of the two is removed afterwards.
    for (const auto& t : project.tracks)
        if (t->parent && (*t->parent == first || *t->parent == second))
            return fail(notice_text("folder tracks cannot be converted"));

    std::uint64_t left = first;
    std::uint64_t right = second;
    const auto pa = stereo_pair_name(a->name);
    const auto pb = stereo_pair_name(b->name);
    // Names decide only when they state opposite sides; the base names need not match. With "Gtr
    // R" first and "Gtr L" second, the two are swapped. When the names say nothing or agree, the
    // track higher in the list becomes left.
    if (pa && pb && pa->first != pb->first) {
        if (!pa->first)
            std::swap(left, right);
    } else {
        const auto index_of = [&](std::uint64_t id) {
            return std::find_if(project.tracks.begin(), project.tracks.end(),
                                [&](const Shared<Track>& t) { return t->id == id; }) -
                   project.tracks.begin();
        };
        if (index_of(second) < index_of(first))
            std::swap(left, right);
    }

    // The span covers the clips of both tracks, so they keep their timing against each other: 4800
    // to 9600 and 2400 to 7200 give 2400 to 9600. Without clips the start stays at the maximum,
    // and the check below rejects it.
    std::uint64_t start = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t end = 0;
    for (const Track* t : { a, b })
        for (const Clip& clip : t->clips) {
            start = std::min(start, clip.start);
            end = std::max(end, clip.end());
        }
    if (start >= end)
        return fail(notice_text("the tracks hold no audio"));

    const std::string name = stereo_track_name(project, left, right);
    Project render = stereo_render_project(document, left, right);
    auto path = render_job_file_path(document, name + " (stereo)");
    if (!path)
        return fail(std::move(path).error());
    std::vector<ExportFile> files;
    files.push_back(ExportFile{ std::move(render), *path,
                                RenderPurpose{ RenderKind::ConvertToStereo, {}, { left, right, start } }, start, end,
                                render_settings(0.0f), name + " (stereo)" });
    start_render_job(document, std::move(files));
    return k_ok;
}

// MIDI clips and unknown ids are skipped, and only a selection with nothing left is refused for
// that. An unknown effect or a path that cannot be made ends the whole batch before anything is
// rendered.
Status<std::string> process_clips(Document& document, const std::vector<std::uint64_t>& clip_ids,
                                  const ProcessSpec& spec) {
    if (document.export_job)
        return fail(std::string("wait for the current render to finish"));
    document.store_plugin_states();
    std::vector<ExportFile> files;
    std::vector<fs::path> taken;
    const std::string label = process_label(spec);
    for (const std::uint64_t clip_id : clip_ids) {
        const auto found = find_main_clip(document.project(), clip_id);
        if (!found || found->second->is_midi())
            continue;
        const std::uint64_t track_id = found->first;
        const Clip clip = *found->second;

        std::optional<Insert> effect;
        if (spec.kind == ProcessSpec::Kind::Effect) {
            // The insert is built on a throwaway copy, so add_insert can set it up with its
            // parameters while the document stays untouched. It is then copied out, because the
            // trial project ends with this block.
            Project trial = document.project();
            const auto id = trial.add_insert(ChainOwner::track(track_id), spec.effect, spec.params);
            const Insert* added = id ? trial.insert(ChainOwner::track(track_id), *id) : nullptr;
            if (added == nullptr)
                return fail(std::string("unknown effect"));
            effect = *added;
        }

        auto path = render_job_file_path(document, clip.name + " (" + label + ")", taken);
        if (!path)
            return fail(std::move(path).error());
        taken.push_back(*path);

        auto project = render_project_for(document, track_id);
        if (!project)
            return fail(std::string("unknown track"));
        Track& track = only_first_track(*project);
        // Neighbouring clips could overlap or ring into the range, so only the processed one is
        // left. The track's own inserts go too, as they remain on the real track and will act on
        // the new audio.
        std::erase_if(track.clips, [&](const Clip& c) { return c.id != clip_id; });
        track.inserts.clear();
        if (effect)
            track.inserts.push_back(std::move(*effect));

        // Reversing is not part of the render: the clip is rendered forwards, and the flag tells
        // apply_render_result to turn the file around. Only an effect asked to keep its tail gets
        // the 10 extra seconds and a longer clip.
        const bool reverse = spec.kind == ProcessSpec::Kind::Reverse;
        const bool lengthen = spec.kind == ProcessSpec::Kind::Effect && spec.tail;
        ExportSettings settings = render_settings(lengthen ? 10.0f : 0.0f);
        if (spec.kind == ProcessSpec::Kind::Normalize)
            settings.normalize = { ExportNormalize::Kind::Peak, spec.peak_db };
        files.push_back(ExportFile{
            std::move(*project), *path,
            RenderPurpose{ RenderKind::ProcessClip,
                           { static_cast<std::uint8_t>(reverse), static_cast<std::uint8_t>(lengthen) },
                           { clip_id, 0, 0 } },
            clip.start, clip.end(), std::move(settings), clip.name + " (" + label + ")" });
    }
    if (files.empty())
        return fail(std::string("select audio clips to process"));
    start_render_job(document, std::move(files));
    return k_ok;
}

// Blocks until the whole range is rendered; callers that want to drive the render themselves can
// use prepare_range_render.
Result<StereoAudio, std::string> render_range_now(Document& document, std::optional<std::uint64_t> track_id,
                                                  std::uint64_t start, std::uint64_t end) {
    auto render = prepare_range_render(document, track_id, start, end);
    if (!render)
        return fail(std::move(render).error());
    return render_to_end(**render);
}

// With a track id the master is neutral and the track's fader is left out, as render_project_for
// arranges; without one the project is rendered as it stands, master included. The document must
// have an engine and a media pool, since both are dereferenced.
Result<std::unique_ptr<engine::Render>, std::string>
prepare_range_render(Document& document, std::optional<std::uint64_t> track_id, std::uint64_t start,
                     std::uint64_t end) {
    std::optional<Project> project;
    if (track_id) {
        project = render_project_for(document, *track_id);
        if (!project)
            return fail(std::string("no such track"));
    } else {
        project = document.project();
    }
    if (start >= end)
        return fail(std::string("the range is empty"));
    auto render = engine::Render::create(*project, *document.media_pool, document.path,
                                         engine::RenderRange{ start, end, 0.0 }, engine::render_worker_count(), plugin_database(*document.engine));
    if (!render)
        return fail(render.error().message);
    return std::move(*render);
}

Result<StereoAudio, std::string> render_to_end(engine::Render& render) {
    // Each call advances the render by one block, and the loop ends when it returns true. Errors
    // are read from finish, not here.
    while (!render.render(k_range_block)) {
    }
    auto finished = render.finish();
    if (!finished)
        return fail(std::move(finished).error().message);
    return stereo_audio_of(std::move(*finished));
}

// Applies one finished file as one undo step. The first value is a clip id for a processed clip
// and a track id for the other kinds, hence the two lookups. The order matters: check the target,
// reverse the file if asked, then edit the project.
void apply_render_result(Document& document, const FileRendered& rendered) {
    const RenderPurpose& purpose = rendered.purpose;
    const std::uint64_t a = purpose.values[0];
    const Project& now = document.project();
    // A result whose track or clip has gone changes nothing at all.
    const bool target_there = purpose.kind == RenderKind::ProcessClip ? find_main_clip(now, a).has_value()
                                                                       : now.track(a) != nullptr;
    if (!target_there || purpose.kind == RenderKind::Export)
        return;

    // The file is reversed in place before any edit, so a failure leaves the project as it was and
    // only shows a notice. Each channel is reversed by itself, which keeps left and right where
    // they are.
    if (purpose.kind == RenderKind::ProcessClip && purpose.flags[0] != 0) {
        auto decoded = media::decode_file(rendered.path);
        if (!decoded) {
            document.push_notice(notice_text("Cannot reverse: {error}", { { "error", decoded.error().text() } }),
                                 NoticeKind::Failure);
            return;
        }
        // Read before the next line moves the decoded audio away.
        const std::uint32_t rate = decoded->sample_rate;
        auto channels = std::move(*decoded).take_channels();
        for (auto& channel : channels)
            std::reverse(channel.begin(), channel.end());
        if (auto written = media::write_wav_f32(rendered.path, media::AudioData::create(std::move(channels), rate));
            !written) {
            document.push_notice(notice_text("Cannot reverse: {error}", { { "error", written.error().message } }),
                                 NoticeKind::Failure);
            return;
        }
    }

    // A saved document refers to the file relative to its own location; an unsaved one has no
    // location yet, so the path is kept as it is.
    const fs::path stored = document.path ? relative_media_path(*document.path, rendered.path) : rendered.path;
    // Called inside each edit, so that the source is added, undone and redone together with the
    // clip or track that uses it.
    const auto register_source = [&](Project& p) {
        const std::uint64_t id = p.alloc_id();
        p.sources[id] = Source{ FilePath(stored), 2, rendered.sample_rate, rendered.frames };
        return id;
    };

    switch (purpose.kind) {
    case RenderKind::Freeze:
        document.history.edit(notice_text("Freeze track"), std::nullopt, [&](Project& p) {
            const std::uint64_t source = register_source(p);
            p.track_mut(a)->frozen = Frozen{ source, 0 };
        });
        document.push_notice(notice_text("Track frozen"), NoticeKind::Info);
        break;
    case RenderKind::Bounce:
        document.history.edit(notice_text("Bounce track"), std::nullopt, [&](Project& p) {
            const std::uint64_t source = register_source(p);
            // A copy, because add_track changes the track list and could leave a reference into it
            // dangling.
            const Track original = *p.track(a);
            const std::uint64_t added = p.add_track(original.name + " (bounce)");
            Track* bounce = p.track_mut(added);
            bounce->parent = original.parent;
            bounce->color = original.color;
            bounce->stereo = true;
            (void)p.add_audio_clip(added, source, 0);
            // The bounce now carries this sound, so leaving the source audible would play it
            // twice.
            p.track_mut(a)->mute = true;
            // After the last of the source and its feeders, in the list as it is.
            const auto set = Project::routed_into(p.tracks, a);
            auto it = std::find_if(p.tracks.begin(), p.tracks.end(),
                                   [&](const Shared<Track>& t) { return t->id == added; });
            // The new track is taken out first, so the position is counted in a list without it.
            // With A, its feeder F, B and the bounce, the list becomes A, F, B, the position is 2,
            // and the result is A, F, bounce, B.
            Shared<Track> moved = std::move(*it);
            p.tracks.erase(it);
            std::size_t after = 0;
            for (std::size_t i = 0; i < p.tracks.size(); ++i)
                if (std::find(set.begin(), set.end(), p.tracks[i]->id) != set.end())
                    after = i + 1;
            p.tracks.insert(p.tracks.begin() + static_cast<std::ptrdiff_t>(after), std::move(moved));
        });
        document.push_notice(notice_text("Track bounced to a new track"), NoticeKind::Info);
        break;
    case RenderKind::Consolidate: {
        const std::uint64_t start = purpose.values[1];
        const std::uint64_t end = purpose.values[2];
        document.history.edit(notice_text("Consolidate"), std::nullopt, [&](Project& p) {
            const std::uint64_t source = register_source(p);
            // The old clips go before the new one is added; the other way round, the range
            // deletion would cut the new clip as well.
            p.delete_range({ a }, start, end, false);
            // The clip is named after its track; its file keeps the safe name.
            const std::string name = p.track(a)->name + " (consolidated)";
            // A clip of instruments holds their ring-out past the range too.
            const bool rang_out = purpose.flags[0] != 0;
            if (const auto clip_id = p.add_audio_clip(a, source, start))
                if (Clip* clip = main_clip_mut(p, *clip_id)) {
                    // The file may hold more than the range, so a clip without instruments is cut
                    // to it: for 48000 to 96000 it is at most 48000 long.
                    if (!rang_out)
                        clip->length = std::min(clip->length, end - start);
                    clip->name = name;
                }
            // The clip holds the instruments' sound: left in place they
            // would play it again, or replace it with silence. Their lanes
            // go with them; the effects after them stay.
            const std::vector<Insert>& chain = p.track(a)->inserts;
            // The chain may have changed during the render, so no more is removed than what still
            // leads it: if two instruments were rendered and only one is left at the head, one
            // goes. For audio the count is 0 and nothing is removed.
            const std::size_t played = std::min<std::size_t>(purpose.flags[0], leading_instruments(document, chain));
            // The ids are collected first because remove_insert changes the chain that is being
            // read.
            std::vector<std::uint64_t> ids;
            for (std::size_t i = 0; i < played; ++i)
                ids.push_back(chain[i].id);
            for (const std::uint64_t id : ids)
                (void)p.remove_insert(ChainOwner::track(a), id);
        });
        // Undone, the file is its redo's; the document keeps it until a save
        // names it or the document ends.
        document.unsaved_renders.add(rendered.path);
        document.push_notice(notice_text("Clips consolidated"), NoticeKind::Info);
        break;
    }
    case RenderKind::ConvertToStereo: {
        const std::uint64_t right = purpose.values[1];
        const std::uint64_t start = purpose.values[2];
        document.history.edit(notice_text("Convert to a stereo track"), std::nullopt, [&](Project& p) {
            const std::uint64_t source = register_source(p);
            // Worked out while both tracks still exist under their own names; the lines below
            // rename one and remove the other.
            const std::string name = stereo_track_name(p, a, right);
            Track* left = p.track_mut(a);
            left->name = name;
            left->clips.clear();
            left->alternates.clear();
            left->takes.clear();
            left->stereo = true;
            left->pan = 0.0f;
            left->frozen.reset();
            (void)p.add_audio_clip(a, source, start);
            if (right != a)
                (void)p.remove_track(right);
            // Pruned last, once the old clips, alternates and takes and the right track have
            // stopped using their sources.
            p.prune_sources();
        });
        document.push_notice(notice_text("Converted to a stereo track"), NoticeKind::Info);
        break;
    }
    case RenderKind::ProcessClip: {
        const bool lengthen = purpose.flags[1] != 0;
        document.history.edit(notice_text("Process clip"), std::nullopt, [&](Project& p) {
            const std::uint64_t source = register_source(p);
            Clip* clip = main_clip_mut(p, a);
            clip->source = source;
            // The render already contains the clip's offset, stretch, gain, pitch and fades, so
            // they return to neutral; left in place they would act on the audio a second time.
            clip->offset = 0;
            clip->stretch = 1.0;
            clip->gain_db = 0.0f;
            clip->pitch = 0.0f;
            clip->fade_in = 0;
            clip->fade_out = 0;
            if (lengthen) {
                const std::uint32_t project_rate = p.sample_rate;
                // Clip lengths count in the project's rate, so the file's frames are converted:
                // 96000 frames at 96 kHz become 48000 in a 48 kHz project. An unknown rate of 0
                // takes the frames as they are, which also avoids dividing by zero.
                clip->length = rendered.sample_rate == 0 || rendered.sample_rate == project_rate
                                   ? rendered.frames
                                   : round_to_u64(static_cast<double>(rendered.frames) *
                                                  static_cast<double>(project_rate) /
                                                  static_cast<double>(rendered.sample_rate));
            }
        });
        break;
    }
    // Already returned above; the case only completes the switch.
    case RenderKind::Export:
        break;
    }
}

} // namespace orvella::ui
