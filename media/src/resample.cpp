#include <orvella/media/resample.hpp>

#include <orvella/media/audio_cache.hpp>
#include <orvella/media/decode_file.hpp>

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>

namespace orvella::media {
namespace {

constexpr std::size_t k_chunk_frames = 1024;
constexpr std::size_t k_release_frames = std::size_t{ 1 } << 20;
constexpr std::uint64_t k_target_segment_frames = 256;

struct Segments {
    std::uint64_t input_frames;
    std::uint64_t output_frames;
};

// The converter works on segments of k·in/g input and k·out/g output frames,
// k chosen so an input segment spans at least 256 frames. The length rule
// below is defined on these segments, not on the plain rate ratio.
Segments segments_for(std::uint32_t from_rate_hz, std::uint32_t to_rate_hz) {
    const std::uint64_t g = std::gcd(std::uint64_t{ from_rate_hz }, std::uint64_t{ to_rate_hz });
    const std::uint64_t in_step = from_rate_hz / g;
    const std::uint64_t out_step = to_rate_hz / g;
    const std::uint64_t k =
        std::max<std::uint64_t>(1, (k_target_segment_frames + in_step - 1) / in_step);
    return { k * in_step, k * out_step };
}

struct SoxrDeleter {
    void operator()(soxr_t converter) const { soxr_delete(converter); }
};

/** Takes converted samples in order; false when they cannot be kept. */
using Emit = std::function<std::optional<MediaError>(const float* samples, std::size_t count)>;

/** Converts one channel, handing the output on in pieces as the converter
    makes it; gives the frames handed on. */
MediaResult<std::uint64_t> resample_channel(const AudioData& audio, std::size_t channel,
                                            std::uint32_t target_rate_hz, const Emit& emit) {
    if (audio.sample_rate == 0 || target_rate_hz == 0)
        return fail(
            MediaError::resample("invalid sample rate: " + std::to_string(audio.sample_rate) +
                                 " Hz to " + std::to_string(target_rate_hz) + " Hz"));

    // One thread per converter: the channels already run in parallel.
    const soxr_io_spec_t io_spec = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    std::unique_ptr<soxr, SoxrDeleter> converter(
        soxr_create(audio.sample_rate, target_rate_hz, 1, &error, &io_spec, &quality, &runtime));
    if (error || !converter)
        return fail(MediaError::resample(error ? error : "the converter could not be created"));

    const std::uint64_t expected =
        resampled_length(audio.frames, audio.sample_rate, target_rate_hz);
    // What the converter makes between two hand-ons; its output does not
    // depend on how much room it is given per call.
    std::vector<float> output(k_chunk_frames * 16, 0.0f);
    std::uint64_t produced = 0;
    const ChannelSpan& input = audio.channels[channel];
    const std::vector<float> silence(k_chunk_frames, 0.0f);
    // The converter reads floats; a record read in place may hold them at
    // any byte, so each chunk is copied out first.
    std::vector<float> chunk(k_chunk_frames);

    auto process = [&](const float* in, std::size_t in_frames) -> std::optional<MediaError> {
        std::size_t consumed_total = 0;
        do {
            std::size_t consumed = 0;
            std::size_t made = 0;
            const soxr_error_t failed = soxr_process(
                converter.get(), in ? in + consumed_total : nullptr, in_frames - consumed_total,
                &consumed, output.data(), output.size(), &made);
            if (failed)
                return MediaError::resample(failed);
            consumed_total += consumed;
            // The length rule cuts what comes after the expected frames.
            const std::uint64_t kept = std::min<std::uint64_t>(made, expected - std::min(expected, produced));
            if (kept > 0)
                if (auto refused = emit(output.data(), static_cast<std::size_t>(kept)))
                    return refused;
            produced += made;
            if (consumed == 0 && made == 0)
                break;
        } while (consumed_total < in_frames);
        return std::nullopt;
    };

    // soxr removes its own latency, so output frame 0 already lines up with
    // input frame 0. Silence is fed after the end until the length rule is
    // met, the way a segment converter is flushed.
    for (std::size_t start = 0; start < input.size(); start += k_chunk_frames) {
        // A mapped input's pages go once read: an hour is read through, not held.
        if (audio.storage && start > 0 && start % k_release_frames == 0)
            audio.storage->release(start - k_release_frames, start);
        const std::size_t n = std::min(k_chunk_frames, input.size() - start);
        input.subspan(start, n).copy_to({ chunk.data(), n });
        if (auto failed = process(chunk.data(), n))
            return fail(std::move(*failed));
    }
    // The filter's tail is a few thousand frames at most; the bound only
    // guards against a converter that stops producing altogether.
    for (int idle = 0; produced < expected && idle < 256;) {
        const std::uint64_t before = produced;
        if (auto failed = process(silence.data(), silence.size()))
            return fail(std::move(*failed));
        idle = produced == before ? idle + 1 : 0;
    }
    return std::min(expected, produced);
}

/** Runs `work` for every channel on a thread of its own (on this thread for
    a channel whose thread cannot start); the lowest failing channel's error,
    or the frames of every channel. */
MediaResult<std::vector<std::uint64_t>>
each_channel(std::size_t count, const std::function<MediaResult<std::uint64_t>(std::size_t)>& work) {
    std::vector<std::optional<MediaResult<std::uint64_t>>> results(count);
    {
        std::vector<std::jthread> workers;
        workers.reserve(count);
        for (std::size_t c = 0; c < count; ++c) {
            auto run = [&work, &results, c] {
                try {
                    results[c].emplace(work(c));
                } catch (...) {
                    results[c].emplace(fail(MediaError::resample("resampling panicked")));
                }
            };
            try {
                workers.emplace_back(run);
            } catch (const std::system_error&) {
                run(); // out of threads: convert this channel here instead
            }
        }
    } // every worker joins here, also when a later thread failed to start
    std::vector<std::uint64_t> frames;
    frames.reserve(count);
    for (auto& result : results) {
        if (!result)
            return fail(MediaError::resample("resampling panicked"));
        if (!*result)
            return fail(std::move(*result).error());
        frames.push_back(result->value());
    }
    return frames;
}

} // namespace

std::uint64_t resampled_length(std::uint64_t frames, std::uint32_t from_rate_hz,
                               std::uint32_t to_rate_hz) {
    if (from_rate_hz == 0 || to_rate_hz == 0)
        return 0;
    const Segments segments = segments_for(from_rate_hz, to_rate_hz);
    const double ratio =
        static_cast<double>(segments.output_frames) / static_cast<double>(segments.input_frames);
    return static_cast<std::uint64_t>(std::ceil(static_cast<double>(frames) * ratio));
}

MediaResult<AudioData> resample(const AudioData& audio, std::uint32_t target_rate_hz) {
    if (target_rate_hz == audio.sample_rate || audio.frames == 0)
        return AudioData::create(audio.copy_channels(), target_rate_hz);

    const std::size_t count = audio.channels.size();
    const std::uint64_t expected = resampled_length(audio.frames, audio.sample_rate, target_rate_hz);
    std::vector<std::vector<float>> channels(count);
    auto converted = each_channel(count, [&](std::size_t c) {
        std::vector<float>& out = channels[c];
        out.reserve(expected);
        return resample_channel(audio, c, target_rate_hz, [&out](const float* samples, std::size_t n) {
            out.insert(out.end(), samples, samples + n);
            return std::optional<MediaError>();
        });
    });
    if (!converted)
        return fail(std::move(converted).error());
    return AudioData::create(std::move(channels), target_rate_hz);
}

Status<MediaError> resample_into(const AudioData& audio, std::uint32_t target_rate_hz, AudioCacheWriter& writer) {
    const std::size_t count = audio.channels.size();
    writer.set_sample_rate(target_rate_hz);
    if (target_rate_hz == audio.sample_rate || audio.frames == 0) {
        for (std::size_t c = 0; c < count; ++c)
            if (auto wrote = writer.write_at(c, 0, audio.channels[c]); !wrote)
                return wrote;
        writer.set_written(std::vector<std::uint64_t>(count, audio.frames));
        return k_ok;
    }
    auto converted = each_channel(count, [&](std::size_t c) {
        std::uint64_t at = 0;
        return resample_channel(audio, c, target_rate_hz, [&](const float* samples, std::size_t n) {
            auto wrote = writer.write_at(c, at, { samples, n });
            at += n;
            return wrote ? std::optional<MediaError>() : std::optional<MediaError>(std::move(wrote).error());
        });
    });
    if (!converted)
        return fail(std::move(converted).error());
    writer.set_written(std::move(converted).value());
    return k_ok;
}

MediaResult<AudioData> load_audio_file(const std::filesystem::path& path,
                                       std::uint32_t target_rate_hz) {
    auto decoded = decode_file(path);
    if (!decoded)
        return decoded;
    const AudioData audio = std::move(decoded).value();
    return resample(audio, target_rate_hz);
}

} // namespace orvella::media
