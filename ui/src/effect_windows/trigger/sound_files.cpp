/*
 * Reduces a sound file to a row of peaks for drawing and plays a file through the engine. For a
 * drawing, file_waveform builds a key from the path, looks in the shared cache under its lock, and
 * on a miss decodes the file and passes its first channel through waveform_columns. A preview goes
 * round the cache: preview_sound_file decodes on each call, asks preview_rate for the target rate
 * and resamples before handing the audio over.
 */
#include "effect_windows/trigger/sound_files.hpp"

#include "orvella/engine/media/media_pool.hpp"
#include "orvella/media/decode_file.hpp"
#include "orvella/ui/document/document.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <tuple>

namespace orvella::ui::trigger {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t k_columns = 80;
constexpr float k_tail_share = 0.002f;
constexpr std::uint32_t k_fallback_rate = 48000;

using CacheKey = std::tuple<std::string, std::uintmax_t, std::int64_t>;

struct Cache {
    std::mutex mutex;
    std::map<CacheKey, SoundWaveform> entries;
};

Cache& cache() {
    static Cache instance;
    return instance;
}

// When the time cannot be read, as for a missing file, size and time are both stored as 0. The
// empty result is then remembered under that key, and the file gets a new key once it appears.
CacheKey key_of(const fs::path& path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    const auto time = fs::last_write_time(path, error);
    return { path.native(), error ? 0 : size,
             error ? 0 : static_cast<std::int64_t>(time.time_since_epoch().count()) };
}

/** `x` at `from` Hz read at `to` Hz, interpolated linearly. */
std::vector<float> resampled(std::span<const float> x, std::uint32_t from, std::uint32_t to) {
    if (x.empty())
        return {};
    // Source samples per output sample. From 44100 to 48000 it is 0.91875, so output 2 reads at
    // 1.8375: sample 1 plus 0.8375 of the step to sample 2.
    const double ratio = static_cast<double>(from) / static_cast<double>(to);
    // floor(n / ratio) in whole numbers, so that 44100 frames at 44.1 kHz
    // give 48000 at 48 kHz and not one fewer.
    const auto n = static_cast<std::size_t>(static_cast<std::uint64_t>(x.size()) * to / from);
    std::vector<float> out(n);
    for (std::size_t j = 0; j < n; ++j) {
        const double p = static_cast<double>(j) * ratio;
        // The clamp keeps a rounded-up position inside the signal. Past the last sample there is
        // no neighbour, so its value is held.
        const std::size_t i = std::min(static_cast<std::size_t>(p), x.size() - 1);
        const float next = i + 1 < x.size() ? x[i + 1] : x[i];
        out[j] = x[i] + (next - x[i]) * static_cast<float>(p - static_cast<double>(i));
    }
    return out;
}

} // namespace

std::vector<float> waveform_columns(std::span<const float> signal) {
    // The floor keeps the divisor above zero for a silent signal.
    float peak = 0.000001f;
    for (const float s : signal)
        if (std::isfinite(s))
            peak = std::max(peak, std::fabs(s));
    const float threshold = peak * k_tail_share;
    std::size_t length = signal.size();
    // Written as a negated "greater than" so that a trailing NaN, which fails each comparison, is
    // trimmed like silence.
    while (length > 0 && !(std::fabs(signal[length - 1]) > threshold))
        --length;
    if (length == 0)
        return {};
    // The width rounds down, so 80 is a target and not a limit: 1000 samples give width 12 and 84
    // columns, the last holding 4 samples.
    const std::size_t width = std::max<std::size_t>(1, length / k_columns);
    std::vector<float> columns((length + width - 1) / width, 0.0f);
    for (std::size_t i = 0; i < length; ++i) {
        const float a = std::fabs(signal[i]);
        if (std::isfinite(a))
            columns[i / width] = std::max(columns[i / width], a / peak);
    }
    return columns;
}

SoundWaveform file_waveform(const fs::path& path) {
    // The key is taken before decoding, so a file rewritten meanwhile has a different key at the
    // next call.
    CacheKey key = key_of(path);
    Cache& c = cache();
    const std::lock_guard lock(c.mutex);
    if (const auto found = c.entries.find(key); found != c.entries.end())
        return found->second;
    std::vector<float> columns;
    if (auto decoded = media::decode_file(path); decoded && !decoded->channels.empty())
        columns = waveform_columns(decoded->channels.front().floats());
    auto made = std::make_shared<const std::vector<float>>(std::move(columns));
    c.entries.emplace(std::move(key), made);
    return made;
}

std::uint32_t preview_rate(const Document& document) {
    std::uint32_t rate = document.engine ? document.engine->stream_rate() : 0;
    if (rate == 0 && document.media_pool)
        rate = document.media_pool->sample_rate();
    return rate == 0 ? k_fallback_rate : rate;
}

void preview_sound_file(Document& document, const fs::path& path) {
    auto decoded = media::decode_file(path);
    // A zero rate has to stop here, because resampled divides by it.
    if (!decoded || decoded->sample_rate == 0)
        return;
    const std::uint32_t rate = preview_rate(document);
    std::vector<std::vector<float>> channels;
    for (std::size_t c = 0; c < std::min<std::size_t>(decoded->channel_count(), 2); ++c)
        channels.push_back(resampled(decoded->channels[c].floats(), decoded->sample_rate, rate));
    document.engine->play_preview(
        std::make_shared<const engine::AudioData>(engine::AudioData::create(std::move(channels), rate)));
}

} // namespace orvella::ui::trigger
