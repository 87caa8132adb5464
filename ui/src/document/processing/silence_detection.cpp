/*
 * Finds the sounding parts of clips and gives them as ranges on the project's timeline.
 * make_silence_job gathers what the analysis needs from a clip, in source frames, and
 * detect_silences then works from the jobs alone, without the project. The job's ratio links the
 * two time bases: it multiplies on the way into the source and divides on the way back.
 */
#include "orvella/ui/document/analysis_workers.hpp"

#include "orvella/core/numeric.hpp"

#include <algorithm>
#include <span>

namespace orvella::ui {

namespace {

// The dialog's settings are f32, and so is the count: a frame more or less
// than an f64 count would give moves every cut the analysis makes.
std::uint64_t ms_to_frames(float ms, std::uint32_t rate) {
    const float frames = std::max(ms, 0.0f) / 1000.0f * static_cast<float>(rate);
    return saturate_u64(static_cast<double>(frames));
}

} // namespace

SilenceJob make_silence_job(const Clip& clip, engine::SharedAudio audio, std::uint32_t source_rate,
                            std::uint32_t project_rate, const StripSilenceSettings& settings) {
    SilenceJob job;
    const std::uint64_t frames = audio ? audio->frames : 0;
    // Source frames per project frame: 96000 over 48000 gives 2. A project rate of 0 is treated as
    // 1 to avoid dividing by zero.
    job.ratio = project_rate == 0 ? static_cast<double>(source_rate)
                                  : static_cast<double>(source_rate) / static_cast<double>(project_rate);
    // Both ends are limited to the audio's length, so a clip without audio gets the empty range 0
    // to 0.
    job.first = std::min(saturate_u64(static_cast<double>(clip.offset) * job.ratio), frames);
    job.end = std::min(saturate_u64(static_cast<double>(saturating_add(clip.offset, clip.length)) * job.ratio), frames);
    job.min_silence = ms_to_frames(settings.shortest_silence_ms, source_rate);
    job.pad_before = ms_to_frames(settings.keep_before_ms, source_rate);
    job.pad_after = ms_to_frames(settings.keep_after_ms, source_rate);
    // The samples are measured before the clip's gain, so the gain moves the threshold instead:
    // -40 dB on a clip raised by 6 dB becomes -46 dB.
    job.threshold = settings.threshold_db - clip.gain_db;
    job.start = clip.start;
    job.stop = clip.end();
    job.clip = clip.id;
    job.audio = std::move(audio);
    return job;
}

ClipSoundRanges detect_silences(std::vector<SilenceJob> jobs) {
    ClipSoundRanges out;
    out.reserve(jobs.size());
    std::vector<std::span<const float>> channels;
    std::vector<media::ChannelFloats> held;
    for (SilenceJob& job : jobs) {
        SoundRanges ranges;
        channels.clear();
        held.clear();
        if (job.audio) {
            held.reserve(job.audio->channels.size());
            for (const auto& channel : job.audio->channels) {
                const std::size_t first = std::min<std::size_t>(job.first, channel.size());
                const std::size_t end = std::clamp<std::size_t>(job.end, first, channel.size());
                // `held` keeps the floats that the spans in `channels` view, so it must live
                // unchanged until the search below is done.
                held.push_back(channel.subspan(first, end - first).floats());
                channels.push_back(held.back());
            }
        }
        const dsp::SilenceSettings settings{ job.min_silence, job.pad_before, job.pad_after, job.threshold };
        for (const dsp::SampleRange& r : dsp::find_sound_regions(channels, settings)) {
            // A ratio of 0 (a file without a rate) maps everything past the
            // clip's first frame beyond its end, where `stop` limits it.
            const std::uint64_t s = saturating_add(job.start, saturate_u64(static_cast<double>(r.start) / job.ratio));
            // Regions count from the clip's first source frame. At ratio 2, a region end of 9600
            // lands 4800 project frames after the clip's start.
            const std::uint64_t e = saturating_add(job.start, saturate_u64(static_cast<double>(r.end) / job.ratio));
            ranges.emplace_back(std::min(s, job.stop), std::min(e, job.stop));
        }
        // A clip with no sound still gets its entry, with an empty list.
        out.emplace_back(job.clip, std::move(ranges));
    }
    return out;
}

} // namespace orvella::ui
