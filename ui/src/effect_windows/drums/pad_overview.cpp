/*
 * Turns the sound of a drum pad into a short list of levels and paints such a list as a waveform.
 * pad_envelope hashes a set of pad parameters and the sample file's identity, and hands back the
 * pad's cached levels while that hash stays the same. Otherwise it decodes the file or renders the
 * synthesized voice, and overview_levels condenses the signal. The cache is one static object
 * behind a mutex, shared by all callers, while the painting keeps no state between calls.
 */
#include "orvella/ui/effect_windows/drums/pad_overview.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/drums/drum_voices.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "orvella/core/file_path.hpp"
#include "orvella/core/project_paths.hpp"
#include "orvella/dsp/drums.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/media/decode_file.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>

namespace orvella::ui::drums {
namespace {

namespace fs = std::filesystem;

constexpr float k_silence = 0.002f;
constexpr std::size_t k_buckets = 160;
constexpr float k_render_seconds = 2.0f;

/** FNV-1a, 64 bits, fed in runs. */
class Fingerprint {
public:
    void bytes(std::string_view run) noexcept {
        for (const char c : run) {
            hash_ ^= static_cast<unsigned char>(c);
            hash_ *= 1099511628211ull;
        }
    }
    // Feeds all eight bytes, lowest first, so the result does not depend on the machine's byte
    // order.
    void word(std::uint64_t w) noexcept {
        for (int i = 0; i < 8; ++i) {
            hash_ ^= (w >> (8 * i)) & 0xffu;
            hash_ *= 1099511628211ull;
        }
    }
    // Hashes the bit pattern, so even the smallest change of a knob gives different input.
    void value(float v) noexcept { word(std::bit_cast<std::uint32_t>(v)); }
    std::uint64_t get() const noexcept { return hash_; }

private:
    std::uint64_t hash_ = 1469598103934665603ull;
};

struct Entry {
    std::uint64_t fingerprint = 0;
    // Null until the pad is first asked for; afterwards it points to a list, which may be empty.
    PadEnvelope envelope{};
};

/** One entry per pad, so the cache never holds more than sixteen. */
struct Cache {
    std::mutex mutex;
    std::array<Entry, k_voice_count> pads{};
};

Cache& cache() {
    static Cache instance;
    return instance;
}

// A project that has no file yet offers nothing to resolve against, so the stored path is used as
// it stands.
fs::path resolved(const InsertParamHost& host, const std::string& stored) {
    const auto& project_file = host.document().path;
    return project_file ? resolve_media_path(*project_file, fs::path(stored)) : fs::path(stored);
}

// Only the first channel is drawn. A file that cannot be decoded gives an empty signal, which ends
// as an empty picture and not as an error.
std::vector<float> sample_signal(const fs::path& file) {
    auto decoded = media::decode_file(file);
    if (!decoded || decoded->channels.empty())
        return {};
    const auto& first = decoded->channels.front();
    return std::vector<float>(first.begin(), first.end());
}

std::uint64_t fingerprint(const InsertParamHost& host, std::size_t pad, const std::optional<std::string>& sample,
                          const fs::path& file) {
    Fingerprint f;
    const std::string id(drum_voices[pad].id);
    for (const char* suffix : { "_tune", "_decay", "_tone", "_model" })
        f.value(host.get(id + suffix));
    f.value(host.get("drive"));
    f.value(host.get("crush"));
    // Keeps a synthesized pad apart from a sampled one before the path is added.
    f.word(sample ? 1 : 0);
    if (sample) {
        hash_path(*sample, [&f](std::string_view run) { f.bytes(run); });
        // The path alone would keep the picture of a file replaced on disk
        // under the same name; its size and time tell the two apart.
        std::error_code error;
        // A missing file counts as size 0 and time 0, so the key changes once the file appears and
        // the picture is then read again.
        const auto size = fs::file_size(file, error);
        f.word(error ? 0 : size);
        const auto time = fs::last_write_time(file, error);
        f.word(error ? 0 : static_cast<std::uint64_t>(time.time_since_epoch().count()));
    }
    return f.get();
}

} // namespace

std::optional<std::string> pad_sample_path(const InsertParamHost& host, std::size_t pad) {
    const Insert* insert = find_insert(host.document().project().inserts(host.owner()), host.id());
    if (insert == nullptr)
        return std::nullopt;
    const auto file = insert->files.find(std::string(drum_voices[std::min(pad, k_voice_count - 1)].id));
    if (file == insert->files.end())
        return std::nullopt;
    return file->second.str();
}

// Condenses a signal in four passes: cut the quiet tail, take the peak of each bucket, widen and
// smooth the peaks, then scale the largest level to 1. A silent signal gives an empty list.
std::vector<float> overview_levels(std::span<const float> signal) {
    std::size_t n = signal.size();
    // The negated comparison also drops trailing NaN samples, which a plain "at or below" test
    // would keep.
    while (n > 0 && !(std::fabs(signal[n - 1]) > k_silence))
        --n;
    if (n == 0)
        return {};
    // Whole division makes k_buckets a target, not a limit: 1000 samples give buckets of 6 and 167
    // levels, 319 samples give buckets of 1 and 319 levels.
    const std::size_t bucket = std::max<std::size_t>(1, n / k_buckets);
    const std::size_t count = (n + bucket - 1) / bucket;
    std::vector<float> peaks(count, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        const float a = std::fabs(signal[i]);
        if (std::isfinite(a))
            peaks[i / bucket] = std::max(peaks[i / bucket], a);
    }
    // Each level takes the highest of up to seven neighbouring peaks, which closes the dips
    // between single waves.
    std::vector<float> widened(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t from = i >= 3 ? i - 3 : 0;
        const std::size_t to = std::min(count, i + 4);
        widened[i] = *std::max_element(peaks.begin() + static_cast<std::ptrdiff_t>(from),
                                       peaks.begin() + static_cast<std::ptrdiff_t>(to));
    }
    // A mean over up to three neighbours rounds the steps the widening leaves; at the ends it
    // divides by the two that exist.
    std::vector<float> levels(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t from = i >= 1 ? i - 1 : 0;
        const std::size_t to = std::min(count, i + 2);
        float sum = 0.0f;
        for (std::size_t j = from; j < to; ++j)
            sum += widened[j];
        levels[i] = sum / static_cast<float>(to - from);
    }
    // The floor prevents a division by zero when no finite sample was counted.
    const float largest = std::max(*std::max_element(levels.begin(), levels.end()), 0.000001f);
    for (float& v : levels)
        v /= largest;
    return levels;
}

PadEnvelope pad_envelope(const InsertParamHost& host, std::size_t pad, const std::optional<std::string>& sample) {
    pad = std::min(pad, k_voice_count - 1);
    const fs::path file = sample ? resolved(host, *sample) : fs::path();
    const std::uint64_t key = fingerprint(host, pad, sample, file);
    Cache& c = cache();
    // Held through decoding and rendering, so a second caller waits for the finished entry and
    // does not repeat the work.
    const std::lock_guard lock(c.mutex);
    Entry& entry = c.pads[pad];
    if (entry.envelope && entry.fingerprint == key)
        return entry.envelope;
    const std::vector<float> signal =
        sample ? sample_signal(file) : dsp::render_pad_preview(host.values(), pad, k_render_seconds);
    // An empty result is stored too, so a failing file is not decoded again until its key changes.
    // Callers holding the former list keep it alive through their own pointer.
    entry = Entry{ key, std::make_shared<const std::vector<float>>(overview_levels(signal)) };
    return entry.envelope;
}

void paint_wave_samples(editors::Painter& painter, editors::Rect rect, std::span<const float> levels,
                        editors::Rgba colour) {
    const std::size_t n = levels.size();
    // One level has no width to span, and n - 1 divides below.
    if (n < 2)
        return;
    const float centre = (rect.min.y + rect.max.y) * 0.5f;
    const editors::Rgba edge = editors::scale_opacity(colour, 0.18f);
    editors::Mesh mesh;
    mesh.vertices.reserve(3 * n);
    mesh.indices.reserve(12 * (n - 1));
    std::vector<editors::Vec2> top(n), bottom(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float x = rect.min.x + static_cast<float>(i) / static_cast<float>(n - 1) * rect.width();
        // The square root lifts quiet parts: a level of 0.25 reaches half the full height.
        const float half = std::sqrt(std::clamp(levels[i], 0.0f, 1.0f)) * rect.height() * 0.5f;
        top[i] = { x, centre - half };
        bottom[i] = { x, centre + half };
        mesh.vertices.push_back({ top[i], edge });
        mesh.vertices.push_back({ { x, centre }, colour });
        mesh.vertices.push_back({ bottom[i], edge });
    }
    // Each column owns three vertices: top, centre, bottom. Four triangles join it to the next, so
    // column 1 uses vertices 3 to 8.
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
        const std::uint32_t v = 3 * i;
        for (const std::uint32_t index : { v, v + 3, v + 1, v + 1, v + 3, v + 4, v + 1, v + 4, v + 2, v + 2, v + 4,
                                           v + 5 })
            mesh.indices.push_back(index);
    }
    painter.mesh(mesh);
    if (colour.a == 0)
        return;
    painter.path(top, false, editors::transparent, { 1.3f, colour });
    painter.path(bottom, false, editors::transparent, { 1.3f, colour });
}

} // namespace orvella::ui::drums
