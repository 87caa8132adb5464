#include "orvella/engine/nodes/clip_player.hpp"

#include "orvella/engine/realtime.hpp"

#include "log.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvella::engine {

namespace {
constexpr std::size_t k_clip_ring_slots = 16;

// The 5 ms over which a punch recording's window opens and closes.
std::uint64_t record_ramp(std::uint32_t rate) noexcept {
    return std::max<std::uint64_t>(static_cast<std::uint64_t>(rate * 0.005), 1);
}
}

namespace {

// Where a clip plays inside the chunk [p, e): from frame a (d frames into the
// clip, s into its media) for m frames.
struct ClipSpan {
    bool plays = false;
    bool fades = false;
    std::uint64_t a = 0, d = 0, s = 0, m = 0;
};

// Inlined: a player asks it of its first clip two or three times a block.
[[gnu::always_inline]] inline ClipSpan clip_span(const ClipEntry& clip, std::uint64_t p, std::uint64_t e) noexcept {
    ClipSpan span;
    if (!(clip.start < e && p < clip.start + clip.length))
        return span;
    if (!clip.media || clip.media->channels.empty())
        return span;
    const AudioData& media = *clip.media;
    span.a = std::max(clip.start, p);
    span.d = span.a - clip.start;
    span.s = clip.offset + span.d;
    if (span.s >= media.frames)
        return span;
    std::uint64_t b = std::min(e, clip.start + clip.length);
    b = std::min(b, span.a + (media.frames - span.s));
    span.m = b - span.a;
    span.fades = span.d < clip.fade_in || clip.length - span.d - span.m < clip.fade_out;
    span.plays = true;
    return span;
}

} // namespace

float fade_gain(FadeShape shape, float x) noexcept {
    switch (shape) {
    case FadeShape::EqualPower: return std::sin(x * 1.5707964f);
    case FadeShape::Linear: return x;
    case FadeShape::Fast: {
        const float u = 1.0f - x;
        return 1.0f - u * u * u;
    }
    case FadeShape::Slow: return x * x * x;
    case FadeShape::SCurve: return x * x * (3.0f - 2.0f * x);
    }
    return x;
}

bool ClipPlayerHandle::update(std::vector<ClipEntry> clips) {
    while (returns.pop()) {
    }
    ClipList list = std::make_shared<const std::vector<ClipEntry>>(std::move(clips));
    if (updates.push(std::move(list)))
        return true;
    log::warn(detail::k_log_clip_player, "player update queue full, clip change dropped");
    return false;
}

std::pair<std::unique_ptr<ClipPlayerNode>, ClipPlayerHandle> ClipPlayerNode::create(std::vector<ClipEntry> clips) {
    auto [update_producer, update_consumer] = make_ring<ClipList>(k_clip_ring_slots);
    auto [return_producer, return_consumer] = make_ring<ClipList>(k_clip_ring_slots);
    auto node = std::unique_ptr<ClipPlayerNode>(new ClipPlayerNode());
    node->clips_ = std::make_shared<const std::vector<ClipEntry>>(std::move(clips));
    node->updates_ = std::move(update_consumer);
    node->returns_ = std::move(return_producer);
    ClipPlayerHandle handle;
    handle.updates = std::move(update_producer);
    handle.returns = std::move(return_consumer);
    return { std::move(node), std::move(handle) };
}

namespace {

// Whether a live player may read the clip's media for the span: what the
// read-ahead has not made resident yet plays as silence (and is counted)
// rather than making the audio thread wait for the disk.
bool readable(const ClipEntry& clip, const ClipSpan& span, const TimeRecord& t, bool count) noexcept {
    if (t.waits_for_media || clip.media->resident(span.s, span.s + span.m))
        return true;
    if (count && t.late_media_frames)
        t.late_media_frames->fetch_add(span.m, std::memory_order_relaxed);
    return false;
}

// Asks memory for the first of `frames` samples from `first`: a chunk's
// worth is all a call reads of each channel; past a few lines the
// processor's own prefetching has caught up.
void prefetch_samples(const void* first, std::uint64_t frames) noexcept {
    constexpr std::uint64_t k_line = 64, k_most = 1024;
    const std::uint64_t bytes = std::min<std::uint64_t>(frames * sizeof(float), k_most);
    if (first == nullptr || bytes == 0)
        return;
    const auto* at = static_cast<const unsigned char*>(first);
    for (std::uint64_t j = 0; j < bytes; j += k_line)
        __builtin_prefetch(at + j);
    __builtin_prefetch(at + bytes - 1);
}

} // namespace

void ClipPlayerNode::look_ahead(std::size_t frames, const TimeRecord& t) const noexcept {
    if (!t.playing)
        return;
    if (hint_[0] != nullptr) {
        for (const void* at : hint_)
            __builtin_prefetch(at);
        __builtin_prefetch(record_cell.get());
        for (const void* next : next_samples_)
            prefetch_samples(next, frames);
        return;
    }
    const std::uint64_t p = t.position, e = p + frames;
    for (const ClipEntry& clip : *clips_) {
        const ClipSpan span = clip_span(clip, p, e);
        if (!span.plays)
            continue;
        // The channels `process` reads: two at most.
        const std::size_t channels = std::min<std::size_t>(clip.media->channels.size(), 2);
        for (std::size_t ch = 0; ch < channels; ++ch)
            prefetch_samples(clip.media->channels[ch].subspan(span.s).bytes(), span.m);
        return;
    }
}

void ClipPlayerNode::process(const ProcessContext& c) noexcept {
    while (auto next = updates_.pop()) {
        ClipList old = std::move(clips_);
        clips_ = std::move(*next);
        if (!returns_.push(std::move(old))) {
            AllocPermit permit;
            old.reset();
        }
    }
    const std::size_t n = c.frames;
    const TimeRecord& t = *c.time;
    const std::uint64_t p = t.position, e = p + n;
    const std::size_t outs = std::min<std::size_t>(c.output_count, 2);

    // The first clip that plays in this chunk, when it covers all of it
    // without a fade (the common case), writes 0 + gain × sample straight
    // into the outputs instead of clearing them and adding to them: the same
    // sums, one pass fewer.
    const ClipEntry* direct = nullptr;
    if (t.playing) {
        for (const ClipEntry& clip : *clips_) {
            const ClipSpan span = clip_span(clip, p, e);
            if (!span.plays || !readable(clip, span, t, false))
                continue;
            if (span.a == p && span.m == n && !span.fades)
                direct = &clip;
            break;
        }
    }
    remember(direct, direct ? direct->offset + (e - direct->start) : 0);
    // A chunk that plays one clip alone and whole, along a chain that takes
    // its samples from the media (`deferred_samples`), writes nothing: the
    // nodes after it read the clip there, or write it where they must.
    DeferredSamples* left = c.deferred_samples;
    if (left)
        left->on = false;
    if (direct && left && outs == 2 && c.output_count == 2 && plays_alone(*direct, p, e)
        && !record_touches(p, e, t.sample_rate)) {
        const AudioData& media = *direct->media;
        const std::uint64_t s = direct->offset + (p - direct->start);
        for (std::size_t ch = 0; ch < 2; ++ch)
            left->bytes[ch] = static_cast<const unsigned char*>(
                media.channels[std::min(ch, media.channels.size() - 1)].subspan(s, n).bytes());
        left->gain = direct->gain;
        left->on = true;
        return;
    }
    std::size_t cleared_from = 0;
    if (direct) {
        const AudioData& media = *direct->media;
        const std::uint64_t s = direct->offset + (p - direct->start);
        const float g = direct->gain;
        if (outs == 2 && media.channels.size() == 1) {
            // Mono onto both sides in the same pass.
            const ChannelSpan in = media.channels[0].subspan(s, n);
            float* left = c.outputs[0];
            float* right = c.outputs[1];
            for (std::size_t j = 0; j < n; ++j) {
                const float v = g * in[j] + 0.0f;
                left[j] = v;
                right[j] = v;
            }
        } else {
            for (std::size_t ch = 0; ch < outs; ++ch) {
                const ChannelSpan in = media.channels[std::min(ch, media.channels.size() - 1)].subspan(s, n);
                float* out = c.outputs[ch];
                for (std::size_t j = 0; j < n; ++j)
                    out[j] = g * in[j] + 0.0f;
            }
        }
        cleared_from = outs;
    }
    for (std::size_t k = cleared_from; k < c.output_count; ++k)
        std::memset(c.outputs[k], 0, n * sizeof(float));
    if (!t.playing)
        return;

    for (const ClipEntry& clip : *clips_) {
        if (&clip == direct)
            continue;
        const ClipSpan span = clip_span(clip, p, e);
        if (!span.plays || !readable(clip, span, t, true))
            continue;
        const AudioData& media = *clip.media;
        const std::uint64_t a = span.a, d = span.d, s = span.s, m = span.m;
        const bool fades = span.fades;
        for (std::size_t ch = 0; ch < outs; ++ch) {
            const std::size_t source = media.channels.size() == 1 ? 0 : ch;
            if (source >= media.channels.size())
                continue;
            const ChannelSpan in = media.channels[source].subspan(s, m);
            float* out = c.outputs[ch] + (a - p);
            if (!fades) {
                for (std::uint64_t j = 0; j < m; ++j)
                    out[j] += clip.gain * in[j];
                continue;
            }
            for (std::uint64_t j = 0; j < m; ++j) {
                float g = clip.gain;
                if (d + j < clip.fade_in)
                    g *= fade_gain(clip.fade_in_shape,
                                   std::min(static_cast<float>(d + j) / static_cast<float>(clip.fade_in), 1.0f));
                const std::uint64_t r = clip.start + clip.length - (a + j);
                if (r <= clip.fade_out)
                    g *= fade_gain(clip.fade_out_shape,
                                   std::min(static_cast<float>(r) / static_cast<float>(clip.fade_out), 1.0f));
                out[j] += g * in[j];
            }
        }
    }

    if (record_touches(p, e, t.sample_rate)) {
        const std::uint64_t r = record_ramp(t.sample_rate);
        const std::uint64_t start = record_cell->start.load(std::memory_order_relaxed);
        const std::uint64_t end = record_cell->end.load(std::memory_order_relaxed);
        for (std::size_t ch = 0; ch < c.output_count; ++ch)
            for (std::size_t j = 0; j < n; ++j)
                c.outputs[ch][j] *= 1.0f - record_window(p + j, start, end, r);
    }
}

void ClipPlayerNode::remember(const ClipEntry* played, std::uint64_t next_sample) noexcept {
    hint_ = {};
    next_samples_ = {};
    if (played == nullptr)
        return;
    const AudioData& media = *played->media;
    hint_ = { played, &media, media.channels.data(), media.storage.get() };
    const std::size_t channels = std::min<std::size_t>(media.channels.size(), 2);
    for (std::size_t ch = 0; ch < channels; ++ch)
        if (next_sample < media.channels[ch].size())
            next_samples_[ch] = media.channels[ch].subspan(next_sample).bytes();
}

bool ClipPlayerNode::plays_alone(const ClipEntry& only, std::uint64_t p, std::uint64_t e) const noexcept {
    // What plays nothing here (it does not overlap the chunk, or its media
    // has nothing there) adds nothing.
    for (const ClipEntry& clip : *clips_)
        if (&clip != &only && clip_span(clip, p, e).plays)
            return false;
    return true;
}

bool ClipPlayerNode::record_touches(std::uint64_t p, std::uint64_t e, std::uint32_t rate) const noexcept {
    if (!record_cell || !record_cell->recording.load(std::memory_order_relaxed))
        return false;
    const std::uint64_t r = record_ramp(rate);
    const std::uint64_t start = record_cell->start.load(std::memory_order_relaxed);
    const std::uint64_t end = record_cell->end.load(std::memory_order_relaxed);
    return p < (end > UINT64_MAX - r ? UINT64_MAX : end + r) && start < e + r;
}

} // namespace orvella::engine
