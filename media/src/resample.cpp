#include <orvella/media/resample.hpp>

#include <orvella/media/decode_file.hpp>

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>

namespace orvella::media {
namespace {

constexpr std::size_t k_chunk_frames = 1024;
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

using ChannelResult = MediaResult<std::vector<float>>;

ChannelResult resample_channel(const AudioData& audio, std::size_t channel,
                               std::uint32_t target_rate_hz) {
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
    std::vector<float> output(expected + k_chunk_frames * 4, 0.0f);
    std::size_t produced = 0;
    const std::vector<float>& input = audio.channels[channel];
    const std::vector<float> silence(k_chunk_frames, 0.0f);

    auto process = [&](const float* in, std::size_t in_frames) -> std::optional<MediaError> {
        std::size_t consumed_total = 0;
        do {
            if (output.size() - produced < k_chunk_frames * 4)
                output.resize(output.size() + k_chunk_frames * 4, 0.0f);
            std::size_t consumed = 0;
            std::size_t made = 0;
            const soxr_error_t failed = soxr_process(
                converter.get(), in ? in + consumed_total : nullptr, in_frames - consumed_total,
                &consumed, output.data() + produced, output.size() - produced, &made);
            if (failed)
                return MediaError::resample(failed);
            consumed_total += consumed;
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
        if (auto failed =
                process(input.data() + start, std::min(k_chunk_frames, input.size() - start)))
            return fail(std::move(*failed));
    }
    // The filter's tail is a few thousand frames at most; the bound only
    // guards against a converter that stops producing altogether.
    for (int idle = 0; produced < expected && idle < 256;) {
        const std::size_t before = produced;
        if (auto failed = process(silence.data(), silence.size()))
            return fail(std::move(*failed));
        idle = produced == before ? idle + 1 : 0;
    }
    output.resize(std::min<std::uint64_t>(expected, produced));
    return output;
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
        return AudioData::create(audio.channels, target_rate_hz);

    const std::size_t count = audio.channels.size();
    std::vector<std::optional<ChannelResult>> results(count);
    {
        std::vector<std::jthread> workers;
        workers.reserve(count);
        for (std::size_t c = 0; c < count; ++c) {
            auto work = [&audio, &results, c, target_rate_hz] {
                try {
                    results[c].emplace(resample_channel(audio, c, target_rate_hz));
                } catch (...) {
                    results[c].emplace(fail(MediaError::resample("resampling panicked")));
                }
            };
            try {
                workers.emplace_back(work);
            } catch (const std::system_error&) {
                work(); // out of threads: convert this channel here instead
            }
        }
    } // every worker joins here, also when a later thread failed to start

    std::vector<std::vector<float>> channels;
    channels.reserve(count);
    for (auto& result : results) {
        if (!result)
            return fail(MediaError::resample("resampling panicked"));
        if (!*result)
            return fail(std::move(*result).error());
        channels.push_back(std::move(*result).value());
    }
    return AudioData::create(std::move(channels), target_rate_hz);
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
