/*
 * Decodes the embedded FLAC recordings into two equally long float channels, close and room, and
 * cuts each into hits by a table of lengths. The result is built once, on first use, and the set
 * lookups, pitch, waveform and preview functions all read that one shared list. A second group of
 * functions works on plain mono audio: find_hits locates strokes by level, and hit_low_share and
 * drum_pitch average over the strokes it returns. A recording that fails to decode leaves empty
 * channels, which the later steps turn into zero-length hits and empty results.
 */
#include <orvella/dsp/trigger_sounds.hpp>

#include <orvella/dsp/biquad.hpp>
#include <orvella/dsp/real_fft.hpp>

#include "trigger/trigger_recordings.hpp"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::dsp {
namespace {

// Handed to the FLAC callbacks as their untyped data pointer. The two vectors are borrowed from
// the caller of decode_trigger_recording and have to be set before decoding starts, as write_frame
// dereferences them unchecked.
struct DecodeState {
    std::span<const std::uint8_t> bytes;
    std::size_t read = 0;
    std::vector<float>* close = nullptr;
    std::vector<float>* room = nullptr;
    bool failed = false;
    FLAC__uint64 total = 0; ///< from the stream information; 0 when unknown
};

FLAC__StreamDecoderReadStatus read_bytes(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                         size_t* bytes, void* data) {
    auto& s = *static_cast<DecodeState*>(data);
    // Since read grows by no more than what is left, the subtraction cannot wrap below zero.
    const std::size_t n = std::min(*bytes, s.bytes.size() - s.read);
    if (n == 0) {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    std::copy_n(s.bytes.data() + s.read, n, buffer);
    s.read += n;
    *bytes = n;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus write_frame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                           const FLAC__int32* const buffer[], void* data) {
    auto& s = *static_cast<DecodeState*>(data);
    const unsigned bits = frame->header.bits_per_sample;
    if (bits == 0 || bits > 32) {
        s.failed = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // Full scale of a signed sample is 2^(bits-1): at 16 bits the factor is 1/32768, so -32768
    // becomes -1.0 and 16384 becomes 0.5.
    const float scale = 1.0f / static_cast<float>(std::ldexp(1.0, static_cast<int>(bits) - 1));
    const FLAC__int32* left = buffer[0];
    // A mono stream feeds its one channel to both outputs, which keeps close and room the same
    // length; later code indexes both with one position.
    const FLAC__int32* right = frame->header.channels > 1 ? buffer[1] : buffer[0];
    for (unsigned i = 0; i < frame->header.blocksize; ++i) {
        s.close->push_back(static_cast<float>(left[i]) * scale);
        s.room->push_back(static_cast<float>(right[i]) * scale);
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void note_metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* meta, void* data) {
    if (meta->type == FLAC__METADATA_TYPE_STREAMINFO) {
        static_cast<DecodeState*>(data)->total = meta->data.stream_info.total_samples;
    }
}

void note_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data) {
    // The decoder can resynchronise after an error and go on to a normal end of stream, so the
    // error has to be remembered here to be noticed.
    static_cast<DecodeState*>(data)->failed = true;
}

// The sets of one kind; a kind other than 0 reads as the snare.
std::span<const TriggerSound> sets_of(std::size_t kind) {
    return kind == 0 ? kick_sounds() : snare_sounds();
}

// Picks hit 8, or the last one when there are fewer; 8 is also what builtin_drum_preview plays at
// full velocity. `sound` is written only when a hit is returned.
const TriggerHit* showcase_hit(std::size_t kind, std::size_t index, const TriggerSound*& sound) {
    const auto sets = sets_of(kind);
    if (index >= sets.size() || sets[index].hits.empty()) return nullptr;
    sound = &sets[index];
    return &sound->hits[std::min<std::size_t>(8, sound->hits.size() - 1)];
}

} // namespace

void decode_trigger_recording(std::span<const std::uint8_t> flac, std::vector<float>& close,
                              std::vector<float>& room) {
    close.clear();
    room.clear();
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (!decoder) return;
    // Lives on this stack frame, which works because the decoder that holds its address is deleted
    // before the function returns.
    DecodeState state { flac, 0, &close, &room, false, 0 };
    // The null callbacks are seek, tell, length and end-of-file: the stream is read once from
    // front to back and needs none of them.
    bool ok = FLAC__stream_decoder_init_stream(decoder, read_bytes, nullptr, nullptr, nullptr,
                                               nullptr, write_frame, note_metadata, note_error,
                                               &state) == FLAC__STREAM_DECODER_INIT_STATUS_OK;
    ok = ok && FLAC__stream_decoder_process_until_end_of_stream(decoder);
    ok = ok && FLAC__stream_decoder_get_state(decoder) == FLAC__STREAM_DECODER_END_OF_STREAM;
    FLAC__stream_decoder_delete(decoder);
    // A damaged recording would play with holes or clicks; none at all is safer.
    // A cut-off stream ends cleanly at a frame boundary; the stream
    // information still tells how long it should have been.
    if (!ok || state.failed || state.total == 0 || state.total != close.size()) {
        close.clear();
        room.clear();
    }
}

void cut_trigger_hits(TriggerSound& sound, std::span<const std::uint64_t> lengths) {
    sound.hits.clear();
    std::uint64_t h = 0;
    const auto total = static_cast<std::uint64_t>(sound.close.size());
    for (const std::uint64_t length : lengths) {
        // Clamped to the decoded audio: lengths 100 and 50 over 120 samples give hits of 100 and
        // 20. Hits past the end get length 0 but keep their place, so hit numbers still match the
        // table.
        const std::uint64_t l = std::min(h + length, total);
        float peak = 0.0f;
        for (std::uint64_t i = h; i < l; ++i) peak = std::max(peak, std::abs(sound.close[i]));
        std::uint64_t onset = 0;
        for (std::uint64_t i = h; i < l && peak > 0.0f; ++i) {
            // The onset is the first sample at 15 % of the hit's own peak, counted from the hit's
            // start; a peak of 0.8 puts the threshold at 0.12. A silent hit keeps onset 0.
            if (std::abs(sound.close[i]) >= 0.15f * peak) {
                onset = i - h;
                break;
            }
        }
        sound.hits.push_back({ h, l - h, onset });
        h = l;
    }
}

const std::vector<TriggerSound>& builtin_trigger_sounds() {
    // Initialised on the first call, with concurrent callers waiting until it is done. That call
    // decodes every recording, so it costs far more than later ones. The list is not changed
    // afterwards, so pointers and spans into it stay valid.
    static const std::vector<TriggerSound> sounds = [] {
        std::vector<TriggerSound> list(k_trigger_recordings.size());
        for (std::size_t row = 0; row < list.size(); ++row) {
            decode_trigger_recording(k_trigger_recordings[row].bytes(), list[row].close,
                                     list[row].room);
            cut_trigger_hits(list[row], k_trigger_recordings[row].hit_lengths);
            list[row].sample_rate = 48000.0f;
        }
        return list;
    }();
    return sounds;
}

std::span<const TriggerSound> kick_sounds() {
    // Relies on the table's row order: the kick sets come first and the snare sets fill the rest.
    return std::span(builtin_trigger_sounds()).first(k_kick_sets);
}

std::span<const TriggerSound> snare_sounds() {
    return std::span(builtin_trigger_sounds()).subspan(k_kick_sets);
}

const TriggerSound* sound_for(const std::optional<TriggerSound> (&user)[2], std::size_t kind,
                              std::size_t index) noexcept {
    const std::size_t slot = kind == 0 ? 0 : 1;
    // Any index past the built-in sets means the user's own recording of that kind, or null if
    // there is none. That pointer leads into the caller's array and lasts only as long as the
    // recording stored there.
    if (index >= (slot == 0 ? k_kick_sets : k_snare_sets)) {
        return user[slot] ? &*user[slot] : nullptr;
    }
    const auto sets = sets_of(slot);
    return index < sets.size() ? &sets[index] : nullptr;
}

std::vector<std::uint64_t> find_hits(std::span<const float> mono, float sample_rate) {
    // Blocks of about one millisecond, 48 samples at 48 kHz; the minimum of 1 keeps the loop below
    // advancing at very low rates.
    const std::size_t block = std::max<std::size_t>(1, static_cast<std::size_t>(sample_rate / 1000.0f));
    std::vector<float> peaks;
    peaks.reserve(mono.size() / block + 1);
    for (std::size_t i = 0; i < mono.size(); i += block) {
        float p = 0.0f;
        for (std::size_t k = i; k < std::min(mono.size(), i + block); ++k) {
            p = std::max(p, std::abs(mono[k]));
        }
        peaks.push_back(p);
    }
    const float top = peaks.empty() ? 0.0f : *std::max_element(peaks.begin(), peaks.end());
    std::vector<std::uint64_t> hits;
    std::optional<std::size_t> last;
    for (std::size_t b = 1; b < peaks.size() && hits.size() < 32; ++b) {
        // Compares with the level four blocks earlier, or with block 0 near the start. The floor
        // of 1 % of the top keeps near-silence from making tiny noises look like a sharp rise.
        const float before = std::max(peaks[b - std::min<std::size_t>(b, 4)], 0.01f * top);
        // With a top of 1.0, a block at 0.3 after 0.1 is a hit, but after 0.2 it is not, since it
        // would have to exceed 0.4. The next hit must come at least 101 blocks after the last
        // accepted one. Silence fails the first test, as 0 is not above 0.
        if (peaks[b] > 0.25f * top && peaks[b] > 2.0f * before && (!last || b >= *last + 101)) {
            // Reports the block before the rise so that the start of the attack is included: block
            // 10 at 48 kHz gives sample 432.
            hits.push_back(static_cast<std::uint64_t>((b - 1) * block));
            last = b;
        }
    }
    return hits;
}

// Returns a kind, not a share: 0 for kick, 1 for snare, and nothing when undecided. Each hit is
// judged by the part of its energy that survives a low-pass at 120 Hz, a ratio that does not
// depend on how loud the hit is.
std::optional<std::size_t> hit_low_share(std::span<const float> mono, std::uint32_t sample_rate) {
    const auto rate = static_cast<double>(sample_rate);
    const auto window = static_cast<std::size_t>(0.06 * rate);
    // The cap keeps the cutoff below half the sample rate when that rate is very low.
    const Biquad low = Biquad::design(FilterKind::low_pass, std::min(120.0, 0.49 * rate),
                                      std::numbers::sqrt2 / 2.0, 0.0, rate);
    std::vector<float> shares;
    for (const std::uint64_t p : find_hits(mono, static_cast<float>(sample_rate))) {
        if (p + window > mono.size()) continue;
        // Fresh states per hit, so no ringing carries over from the one before. The same filter
        // runs twice in series for a steeper slope.
        BiquadState s1, s2;
        float low_sum = 0.0f, sum = 0.0f;
        for (std::size_t i = p; i < p + window; ++i) {
            const double x = mono[i];
            const auto y = static_cast<float>(low.step(s2, low.step(s1, x)));
            low_sum += y * y;
            sum += mono[i] * mono[i];
        }
        shares.push_back(low_sum / std::max(sum, 1e-12f));
    }
    if (shares.size() < 2) return std::nullopt;
    std::sort(shares.begin(), shares.end());
    // The median lets a stray hit pass without effect: shares 0.05, 0.3 and 0.4 give 0.3, a kick.
    // Values from 0.1 to 0.2 are left undecided.
    const float median = shares[shares.size() / 2];
    if (median > 0.2f) return 0;
    if (median < 0.1f) return 1;
    return std::nullopt;
}

std::optional<float> drum_pitch(std::span<const float> mono, std::uint32_t sample_rate,
                                std::size_t kind) {
    constexpr std::size_t n = 8192;
    constexpr std::size_t bins = n / 2 + 1;
    // Starts 15 ms into the hit, past the broadband attack, so the ringing tone dominates the
    // spectrum.
    const auto skip = static_cast<std::size_t>(0.015 * sample_rate);
    auto hits = find_hits(mono, static_cast<float>(sample_rate));
    hits.resize(std::min<std::size_t>(hits.size(), 16));
    RealFft fft(n);
    std::vector<double> sum(bins, 0.0);
    bool any = false;
    for (const std::uint64_t p : hits) {
        if (p + skip >= mono.size()) continue;
        auto time = fft.time();
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = p + skip + i;
            const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / n);
            time[i] = at < mono.size() ? static_cast<float>(mono[at] * w) : 0.0f;
        }
        fft.forward();
        double total = 0.0;
        for (const auto& x : fft.bins()) total += std::abs(x);
        total = std::max(total, 1e-12);
        const auto spectrum = fft.bins();
        // Dividing by the hit's total magnitude gives loud and soft hits equal weight in the sum.
        for (std::size_t k = 0; k < bins; ++k) sum[k] += std::abs(spectrum[k]) / total;
        any = true;
    }
    if (!any) return std::nullopt;
    const double lo_hz = kind == 0 ? 30.0 : 120.0;
    const double hi_hz = kind == 0 ? 150.0 : 400.0;
    const double rate = sample_rate;
    // At 48 kHz a bin is about 5.86 Hz wide, so the kick's 30 to 150 Hz become bins 6 to 26. The
    // limits 1 and bins - 2 keep the neighbours k - 1 and k + 1 inside the array.
    const auto k_lo = std::max<std::size_t>(static_cast<std::size_t>(std::ceil(lo_hz / rate * n)), 1);
    const auto k_hi = std::min<std::size_t>(static_cast<std::size_t>(std::ceil(hi_hz / rate * n)), bins - 2);
    if (k_hi < k_lo) return std::nullopt;
    const double theta =
        0.35 * *std::max_element(sum.begin() + static_cast<std::ptrdiff_t>(k_lo),
                                 sum.begin() + static_cast<std::ptrdiff_t>(k_hi) + 1);
    // Scans upward and takes the lowest peak reaching 35 % of the band's maximum, so a stronger
    // overtone above it does not win.
    for (std::size_t k = k_lo; k <= k_hi; ++k) {
        if (sum[k] >= theta && sum[k] >= sum[k - 1] && sum[k] >= sum[k + 1]) {
            const double a = std::log(std::max(sum[k - 1], 1e-12));
            const double b = std::log(std::max(sum[k], 1e-12));
            const double c = std::log(std::max(sum[k + 1], 1e-12));
            // Fits a parabola through the three log magnitudes to place the peak between bins. For
            // a = -1, b = 0, c = -2 the shift is -0.167, so bin 10 reads as 9.833, about 57.6 Hz
            // at 48 kHz. The -1e-9 bound avoids dividing by zero on a flat top.
            const double delta = std::clamp(0.5 * (a - c) / std::min(a - 2 * b + c, -1e-9), -0.5, 0.5);
            return static_cast<float>((static_cast<double>(k) + delta) * rate / n);
        }
    }
    return std::nullopt;
}

std::optional<float> builtin_drum_pitch(std::size_t kind, std::size_t index) {
    const TriggerSound* sound = nullptr;
    const TriggerHit* hit = showcase_hit(kind, index, sound);
    if (!hit) return std::nullopt;
    return drum_pitch(std::span(sound->close).subspan(hit->start, hit->length), 48000, kind);
}

std::vector<float> builtin_drum_waveform(std::size_t kind, std::size_t index, std::size_t columns) {
    const TriggerSound* sound = nullptr;
    const TriggerHit* hit = showcase_hit(kind, index, sound);
    if (!hit) return {};
    const auto frames = std::span(sound->close).subspan(hit->start, hit->length);
    // The slice is rounded down, so the result can hold more entries than columns: 1000 frames in
    // 300 columns give slices of 3 and 334 peaks. Fewer frames than columns give one entry per
    // frame.
    const std::size_t slice = std::max<std::size_t>(1, frames.size() / std::max<std::size_t>(columns, 1));
    std::vector<float> peaks;
    for (std::size_t i = 0; i < frames.size(); i += slice) {
        float p = 0.0f;
        for (std::size_t k = i; k < std::min(frames.size(), i + slice); ++k) {
            p = std::max(p, std::abs(frames[k]));
        }
        peaks.push_back(p);
    }
    return peaks;
}

std::vector<float> builtin_drum_preview(std::size_t kind, std::size_t index,
                                        std::uint32_t sample_rate, float velocity,
                                        float room_blend) {
    const auto sets = sets_of(kind);
    if (index >= sets.size() || sets[index].hits.empty() || sample_rate == 0) return {};
    const TriggerSound& sound = sets[index];
    // One layer per 6 dB below full velocity: 1.0 gives layer 4 and hit 8, 0.5 gives about 3 and
    // hit 6. The floor on velocity keeps the logarithm finite at 0.
    const double layer_db = 20.0 * std::log10(std::max(velocity, 1e-6f)) / 6.0 + 4.0;
    const auto layer = static_cast<std::size_t>(std::clamp(std::round(layer_db), 0.0, 4.0));
    const TriggerHit& hit = sound.hits[std::min(2 * layer, sound.hits.size() - 1)];
    const double step = static_cast<double>(48000.0f / static_cast<float>(sample_rate));
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(static_cast<double>(hit.length) / step) + 1);
    // Stops while a following sample still exists within the hit, because the interpolation reads
    // j + 1; a hit of length 0 or 1 yields nothing.
    for (double position = 0.0; static_cast<std::uint64_t>(position) + 1 < hit.length;
         position += step) {
        const auto i = static_cast<std::size_t>(position);
        const auto f = static_cast<float>(position - static_cast<double>(i));
        const std::size_t j = hit.start + i;
        const float c = sound.close[j] + (sound.close[j + 1] - sound.close[j]) * f;
        const float o = sound.room[j] + (sound.room[j + 1] - sound.room[j]) * f;
        // A blend of 0 is close only and 1 is room only. Velocity scales the output as well as
        // choosing the hit.
        out.push_back((c + (o - c) * room_blend) * velocity);
    }
    return out;
}

} // namespace orvella::dsp
