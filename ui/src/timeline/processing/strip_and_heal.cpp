/*
 * Turns selected clips into silence-detection jobs, and writes the detected ranges back to the
 * project. Detection reads a const document, so nothing changes until apply_strip_silence gets the
 * ranges, keyed by clip id. That step and heal_clips both change the project inside a history edit
 * with a translated label.
 */
#include "orvella/ui/timeline/processing/strip_and_heal.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/engine/media/media_key.hpp"
#include "orvella/ui/document/document.hpp"

namespace orvella::ui {

std::string strip_mode_label(StripMode mode) {
    switch (mode) {
    case StripMode::Strip:
        return std::string(editors::tr("Strip silence"));
    case StripMode::Extract:
        return std::string(editors::tr("Extract silence"));
    default:
        return std::string(editors::tr("Separate at silences"));
    }
}

// Clips that can't be analysed are skipped without a report: unknown ids, MIDI clips, and clips
// whose source, media path or pooled audio is missing. The list can thus be shorter than clip_ids,
// so match results by clip id and not by position.
std::vector<SilenceJob> silence_jobs(const Document& document, const std::vector<std::uint64_t>& clip_ids,
                                     const StripSilenceSettings& settings) {
    const Project& project = document.project();
    std::vector<SilenceJob> jobs;
    if (clip_ids.empty() || project.tracks.empty() || !document.media_pool)
        return jobs;
    for (const std::uint64_t id : clip_ids) {
        const Clip* found = project.clip(id);
        if (found == nullptr || found->is_midi())
            continue;
        const auto source = project.sources.find(found->source);
        if (source == project.sources.end())
            continue;
        const auto key = engine::clip_media_path(project, document.path, *found);
        if (!key)
            continue;
        engine::SharedAudio audio = document.media_pool->audio(*key);
        if (!audio)
            continue;
        // Both rates are passed because the source's sample rate may differ from the project's.
        jobs.push_back(make_silence_job(*found, std::move(audio), source->second.sample_rate, project.sample_rate,
                                        settings));
    }
    return jobs;
}

ClipSoundRanges analyze_silences(const Document& document, const std::vector<std::uint64_t>& clip_ids,
                                 const StripSilenceSettings& settings) {
    return detect_silences(silence_jobs(document, clip_ids, settings));
}

std::vector<std::uint64_t> apply_strip_silence(Document& document, const ClipSoundRanges& results, StripMode mode) {
    std::vector<std::uint64_t> remaining;
    // Returning before the edit keeps an empty result from opening a history edit.
    if (results.empty())
        return remaining;
    // One edit covers all clips in the results. The lambda fills remaining by reference, so the
    // ids are gathered while the edit runs.
    document.history.edit(strip_mode_label(mode), std::nullopt, [&](Project& project) {
        for (const auto& [clip_id, parts] : results) {
            const auto kept = project.strip_silence(clip_id, parts, mode);
            remaining.insert(remaining.end(), kept.begin(), kept.end());
        }
    });
    return remaining;
}

std::uint64_t heal_clips(Document& document, const std::vector<std::uint64_t>& track_ids, std::uint64_t start,
                         std::uint64_t end) {
    return document.history.edit(std::string(editors::tr("Heal")), std::nullopt,
                                 [&](Project& project) { return project.heal_clips(track_ids, start, end); });
}

} // namespace orvella::ui
