/*
 * Estimates how loud a track's audio clips are from their media, not from playback. Each clip's
 * span is converted from project frames to media frames and cut into windows, and the mean squares
 * of the windows above the silence limit go into one sum. The average is thus taken over windows,
 * not clips, so a long clip weighs more than a short one. Clip gain counts; the track's own gain
 * is not read.
 */
#include "orvella/ui/mixer/track_level.hpp"

#include "orvella/engine/media/media_key.hpp"

#include <algorithm>
#include <cmath>

namespace orvella::ui {
namespace {

// Only every fourth frame is read. The divisor in add_windows uses the same step, so the two must
// change together.
constexpr std::uint64_t k_step = 4;

// A product of a frame position and a rate ratio as whole frames: truncated,
// negative or not-a-number values giving 0.
std::uint64_t whole_frames(double value) noexcept {
    // The negated test also catches not-a-number, for which every comparison is false.
    if (!(value > 0.0))
        return 0;
    // This is the largest double below 2^64; casting anything from 2^64 up would be undefined, so
    // it saturates here.
    if (value >= 18446744073709549568.0)
        return UINT64_MAX;
    return static_cast<std::uint64_t>(value);
}

struct WindowSum {
    double sum = 0.0;
    std::uint64_t count = 0;
};

// The counted windows of one clip's span [start, end) of `audio`.
void add_windows(WindowSum& total, const engine::AudioData& audio, std::uint64_t start, std::uint64_t end,
                 double gain_squared) {
    const std::size_t channels = audio.channel_count();
    // Media without channels count as one, which keeps the divisor above zero.
    const double samples = static_cast<double>(k_level_window_frames / k_step) *
                           static_cast<double>(channels == 0 ? 1 : channels);
    // start <= end, and a window is taken only while it fits whole.
    for (std::uint64_t window = start; end - window >= k_level_window_frames; window += k_level_window_frames) {
        double squares = 0.0;
        for (const auto& channel : audio.channels) {
            const engine::ChannelSpan x = channel.subspan(window, k_level_window_frames);
            for (std::uint64_t i = 0; i < k_level_window_frames; i += k_step)
                squares += static_cast<double>(x[i]) * static_cast<double>(x[i]);
        }
        // A mean square is a power, so the gain enters squared, and the silence test sees the
        // level after clip gain.
        const double mean_square = squares / samples * gain_squared;
        if (mean_square > k_level_silence) {
            total.sum += mean_square;
            ++total.count;
        }
    }
}

} // namespace

std::optional<float> track_level_db(const Document& document, const Project& project, std::uint64_t track_id) {
    const Track* track = project.track(track_id);
    if (track == nullptr || !document.media_pool)
        return std::nullopt;
    const double project_rate = project.sample_rate == 0 ? 1.0 : static_cast<double>(project.sample_rate);
    WindowSum total;
    for (const Clip& clip : track->clips) {
        if (clip.muted || clip.is_midi())
            continue;
        const auto key = engine::clip_media_path(project, document.path, clip);
        if (!key)
            continue;
        const engine::SharedAudio audio = document.media_pool->playback_audio(*key);
        if (!audio)
            continue;
        // With media at 48000 and a project at 96000 the ratio is 0.5, so an offset of 1000
        // project frames starts at media frame 500.
        const double ratio = static_cast<double>(audio->sample_rate) / project_rate;
        const std::uint64_t start =
            std::min(whole_frames(static_cast<double>(clip.offset) * ratio), audio->frames);
        const std::uint64_t length = whole_frames(static_cast<double>(clip.length) * ratio);
        // Comparing what is left, not start + length, avoids overflow with a saturated length; the
        // subtraction cannot wrap because start is capped at the frame count. With 1000 frames,
        // start 900 and length 200, the end is 1000.
        const std::uint64_t end = audio->frames - start < length ? audio->frames : start + length;
        const double gain = std::pow(10.0, static_cast<double>(clip.gain_db) / 20.0);
        add_windows(total, *audio, start, end, gain * gain);
    }
    if (total.count == 0)
        return std::nullopt;
    // Powers take a factor of 10, not 20: a mean square of 0.01 gives -20 dB.
    return static_cast<float>(10.0 * std::log10(total.sum / static_cast<double>(total.count)));
}

} // namespace orvella::ui
