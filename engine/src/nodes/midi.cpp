/*
 * Builds one time-ordered list of MIDI events for each audio block from clips, live input and
 * queued key messages. The control side sends whole clip lists through a ring; events switches to
 * the newest, hands replaced lists back through a second ring, adds the clip events and then the
 * live ones, and sorts. The sounding_ bitmap ties the steps together: play_clips marks the notes
 * it starts, and a stop, a jump or a panic message clears them. The finished list goes to the
 * caller and, if a MidiShare is set, to its readers as well.
 */
#include "orvella/engine/nodes/midi.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/engine/realtime.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace orvella::engine {

namespace {

constexpr std::size_t k_clip_ring_slots = 16;
constexpr std::size_t k_chase_pairs = 32;

// Lists in the same box are equal without a look at their elements; separately built lists still
// match by content.
bool same_list(const auto& a, const auto& b) {
    return a.same_box(b) || a == b;
}

/** A controller point as the event it sends. */
struct ControlBytes {
    std::uint8_t status, data1, data2;
};

// Controller 128 becomes pitch bend, 129 channel pressure, and the others a control change. For
// example, 0.5 on 128 gives 8191.5, rounded to 8192, which splits into the data bytes 0 and 64,
// the bend's centre.
ControlBytes control_bytes(std::uint16_t controller, float value, std::uint8_t channel) noexcept {
    double v = value;
    // Written as a negation so that NaN ends up at 0 too, before the casts to integer.
    if (!(v >= 0.0))
        v = 0.0;
    if (v > 1.0)
        v = 1.0;
    const std::uint8_t ch = channel & 0x0F;
    if (controller == 128) {
        const auto b = static_cast<std::uint32_t>(round_half_away(v * 16383.0));
        return { static_cast<std::uint8_t>(0xE0 | ch), static_cast<std::uint8_t>(b & 0x7F),
                 static_cast<std::uint8_t>(b >> 7) };
    }
    const auto scaled = static_cast<std::uint8_t>(round_half_away(v * 127.0));
    if (controller == 129)
        return { static_cast<std::uint8_t>(0xD0 | ch), scaled, 0 };
    return { static_cast<std::uint8_t>(0xB0 | ch), static_cast<std::uint8_t>(controller & 0x7F), scaled };
}

} // namespace

// Clips are compared by index, so the same clips in another order count as a change.
bool same_clips(const MidiClipList& a, const MidiClipList& b) {
    if (!(a.scale == b.scale) || a.clips.size() != b.clips.size())
        return false;
    for (std::size_t i = 0; i < a.clips.size(); ++i) {
        const MidiClip& x = a.clips[i];
        const MidiClip& y = b.clips[i];
        if (x.start != y.start || x.offset != y.offset || x.length != y.length)
            return false;
        if (!same_list(x.notes, y.notes) || !same_list(x.controls, y.controls))
            return false;
    }
    return true;
}

// Packs each event into one word: the offset from bit 32, then status, data1 and data2 in the low
// 24 bits. Offset 5 with 0x90, 60, 100 becomes 0x500903C64. Events past k_block_events are left
// out.
void MidiShare::publish(std::span<const MidiEvent> events) noexcept {
    const std::size_t n = std::min(events.size(), k_block_events);
    for (std::size_t i = 0; i < n; ++i) {
        const MidiEvent& e = events[i];
        items[i].store(std::uint64_t { e.frame_offset } << 32 | std::uint64_t { e.status } << 16
                           | std::uint64_t { e.data1 } << 8 | e.data2,
                       std::memory_order_relaxed);
    }
    count.store(static_cast<std::uint32_t>(n), std::memory_order_relaxed);
    // Must come last: the release pairs with the acquire in take, so a reader that sees the new
    // generation also sees the items and count stored before it.
    generation.fetch_add(1, std::memory_order_release);
}

MidiShareReader::MidiShareReader(SharedMidiShare share) : share_(std::move(share)) {
    // take caps its count at the same number, so its push_back never has to allocate.
    events_.reserve(k_block_events);
}

std::span<const MidiEvent> MidiShareReader::take() noexcept {
    events_.clear();
    const std::uint64_t generation = share_->generation.load(std::memory_order_acquire);
    // An unchanged generation means nothing new was published, and the list stays empty rather
    // than playing a block twice.
    if (generation == last_generation_)
        return events_;
    last_generation_ = generation;
    const std::size_t n = std::min<std::size_t>(share_->count.load(std::memory_order_relaxed), k_block_events);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t item = share_->items[i].load(std::memory_order_relaxed);
        events_.push_back({ static_cast<std::uint32_t>(item >> 32), static_cast<std::uint8_t>(item >> 16),
                            static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item) });
    }
    return events_;
}

// last_sent moves only when the push succeeds, so a list refused by a full ring is not mistaken
// for a sent one and goes out at the next call.
void MidiSourceHandle::set_clips(const MidiClipList& list) {
    // Popping destroys the lists that events has replaced, which keeps that work out of the audio
    // block.
    while (returns.pop()) {
    }
    if (last_sent && same_clips(*last_sent, list))
        return;
    // Copying shares the note and point lists; only the clip records are new.
    if (updates.push(std::make_unique<MidiClipList>(list)))
        last_sent = list;
}

// Sends all notes off (123) and all sound off (120) on each channel. They travel through the keys
// queue, which the input switch does not gate, and take_live_input clears the sounding_ marks when
// it meets them.
void midi_panic(MidiSourceHandle& handle) {
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        const auto status = static_cast<std::uint8_t>(0xB0 | channel);
        handle.keys->push(midi::pack_midi_word(status, 123, 0));
        handle.keys->push(midi::pack_midi_word(status, 120, 0));
    }
}

std::pair<MidiSource, MidiSourceHandle> MidiSource::create(SharedMidiQueue input, std::uint64_t read) {
    auto [update_producer, update_consumer] = make_ring<BoxedClipList>(k_clip_ring_slots);
    auto [return_producer, return_consumer] = make_ring<BoxedClipList>(k_clip_ring_slots);
    MidiSource source;
    source.input_ = std::move(input);
    source.input_read_ = read;
    source.keys_ = MidiQueue::create();
    source.events_.reserve(k_block_events);
    // Starts with an empty list, so events can read clips_ before the first update arrives.
    source.clips_ = std::make_unique<MidiClipList>();
    source.updates_ = std::move(update_consumer);
    source.returns_ = std::move(return_producer);
    source.input_enabled_ = make_cell(false);
    MidiSourceHandle handle;
    handle.updates = std::move(update_producer);
    handle.returns = std::move(return_consumer);
    handle.input_enabled = source.input_enabled_;
    handle.keys = source.keys_;
    return { std::move(source), std::move(handle) };
}

// Events beyond the reserved capacity are dropped, since growing the vector would allocate during
// the block.
void MidiSource::add(std::uint32_t offset, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept {
    if (events_.size() < k_block_events)
        events_.push_back({ offset, status, data1, data2 });
}

void MidiSource::end_sounding_notes() noexcept {
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        const auto& bits = sounding_.channel_bits(channel);
        for (std::uint8_t word = 0; word < 2; ++word) {
            std::uint64_t w = bits[word];
            while (w != 0) {
                // The lowest set bit gives the key: bit 3 of word 1 is key 67. The line that
                // clears that bit then moves the loop to the next one.
                const auto key = static_cast<std::uint8_t>(word * 64 + std::countr_zero(w));
                add(0, static_cast<std::uint8_t>(0x80 | channel), key, 0);
                w &= w - 1;
            }
        }
    }
    sounding_.clear_all();
}

std::span<const MidiEvent> MidiSource::events(const TimeRecord& time, std::size_t frames) noexcept {
    // Several lists may have queued up since the last block; the newest wins and each older one is
    // passed back.
    while (auto next = updates_.pop()) {
        BoxedClipList old = std::exchange(clips_, std::move(*next));
        // With the return ring full, the old list is freed here instead, under an AllocPermit.
        if (!returns_.push(std::move(old))) {
            AllocPermit permit;
            old.reset();
        }
    }
    events_.clear();
    const std::uint64_t p = time.position;
    if (!time.playing) {
        if (was_playing_)
            end_sounding_notes();
        expected_.reset();
    } else {
        // A start counts as a jump, so that controllers are brought up to date, but there is
        // nothing to end because the stop already did that.
        bool jumped = !was_playing_;
        // A block of 512 frames at 48000 expects the next at 48512. Another position means the
        // transport moved, and notes begun before it would never reach their ends.
        if (!jumped && (!expected_ || *expected_ != p)) {
            end_sounding_notes();
            jumped = true;
        }
        if (!clips_->clips.empty())
            play_clips(p, frames, jumped);
        expected_ = saturating_add(p, frames);
    }
    was_playing_ = time.playing;
    // Runs while stopped too, so keys can be played without the transport.
    take_live_input();

    // Insertion sort: stable, allocation-free, and nearly free on lists that
    // are mostly in order already.
    for (std::size_t i = 1; i < events_.size(); ++i) {
        const MidiEvent e = events_[i];
        std::size_t j = i;
        // The strict comparison keeps events of equal offset in the order they were added:
        // note-offs from a jump stay ahead of new notes at frame 0, and live events follow the
        // clips.
        for (; j > 0 && events_[j - 1].frame_offset > e.frame_offset; --j)
            events_[j] = events_[j - 1];
        events_[j] = e;
    }
    if (share)
        share->publish(events_);
    return events_;
}

void MidiSource::play_clips(std::uint64_t p, std::size_t n, bool jumped) noexcept {
    const double s = std::fmax(clips_->scale, 1e-9);
    // Block edges are converted to clip time, and t1 equals the next block's t0, so each moment
    // belongs to one block. With a scale of 100, frames 1000 to 1511 cover times 10 to 14; time
    // 15, at frame 1500, goes to the next block, where offset_of clamps it to 0.
    const std::uint64_t t0 = saturate_u64(std::floor(static_cast<double>(p) / s));
    const std::uint64_t t1 = saturate_u64(std::floor(static_cast<double>(saturating_add(p, n)) / s));
    const std::uint64_t last = n > 0 ? n - 1 : 0;
    auto offset_of = [&](std::uint64_t x) noexcept {
        const std::uint64_t frame = saturate_u64(std::floor(static_cast<double>(x) * s));
        return static_cast<std::uint32_t>(std::min(saturating_sub(frame, p), last));
    };

    for (const MidiClip& clip : clips_->clips) {
        const std::uint64_t end = saturating_add(clip.start, clip.length);
        // A clip that ends exactly at t0 is still visited, because notes cut off by its end get
        // their note-off in this block.
        if (clip.start >= t1 || end < t0)
            continue;
        // The clip time at which the content's own zero lies: start 960 with offset 240 gives 720,
        // so a point at 240 lands on the clip's start.
        const std::uint64_t origin = clip.offset > clip.start ? 0 : clip.start - clip.offset;
        const ControlList& points = *clip.controls;

        // After a jump, the controllers must take the values they would have had by playing up to
        // here. The table keeps the last value in list order for each controller and channel;
        // pairs beyond k_chase_pairs are not chased.
        if (jumped && clip.start <= t0) {
            struct Chased {
                std::uint16_t controller;
                std::uint8_t channel;
                float value;
            };
            std::array<Chased, k_chase_pairs> table;
            std::size_t used = 0;
            for (const ControlPoint& point : points) {
                const std::uint64_t x = saturating_add(origin, point.time);
                if (x < clip.start || x > t0)
                    continue;
                std::size_t i = 0;
                while (i < used && (table[i].controller != point.controller || table[i].channel != point.channel))
                    ++i;
                if (i < used)
                    table[i].value = point.value;
                else if (used < k_chase_pairs)
                    table[used++] = { point.controller, point.channel, point.value };
            }
            for (std::size_t i = 0; i < used; ++i) {
                const ControlBytes b = control_bytes(table[i].controller, table[i].value, table[i].channel);
                add(0, b.status, b.data1, b.data2);
            }
        }

        for (const ControlPoint& point : points) {
            const std::uint64_t x = saturating_add(origin, point.time);
            if (x < t0 || x >= t1 || x < clip.start || x >= end)
                continue;
            const ControlBytes b = control_bytes(point.controller, point.value, point.channel);
            add(offset_of(x), b.status, b.data1, b.data2);
        }

        for (const Note& note : *clip.notes) {
            const std::uint64_t x = saturating_add(origin, note.start);
            // A note that reaches past the clip is cut at the clip's end.
            const std::uint64_t y = std::min(saturating_add(x, note.length), end);
            const std::uint8_t channel = note.channel & 0x0F, key = note.key & 0x7F;
            // Only a note's start triggers it, so a jump into the middle of a note leaves it
            // silent.
            if (x >= t0 && x < t1 && x >= clip.start && x < end) {
                if (note.muted)
                    continue;
                // Draws from a xorshift generator: probability 25 plays on remainders 0 to 24, and
                // 0 never plays. From 100 up, no number is drawn.
                if (note.probability <= 99) {
                    std::uint32_t r = rng_;
                    r ^= r << 13;
                    r ^= r >> 17;
                    r ^= r << 5;
                    rng_ = r;
                    if (r % 100 >= note.probability)
                        continue;
                }
                // A note-on with velocity 0 means note-off in MIDI, so 0 is raised to 1.
                const std::uint8_t velocity = (note.velocity == 0 ? 1 : note.velocity) & 0x7F;
                add(offset_of(x), static_cast<std::uint8_t>(0x90 | channel), key, velocity);
                sounding_.set(channel, key);
            }
            // Tested separately from the start, since a short note can begin and end within one
            // block. The sounding_ test prevents a note-off for a note that chance skipped or a
            // jump already ended.
            if (y >= t0 && y < t1 && x < y && sounding_.test(channel, key)) {
                add(offset_of(y), static_cast<std::uint8_t>(0x80 | channel), key, 0);
                sounding_.clear(channel, key);
            }
        }
    }
}

void MidiSource::take_live_input() noexcept {
    std::array<std::uint32_t, k_block_live_items> gathered;
    std::size_t count = 0;
    const bool enabled = load(input_enabled_);
    if (input_) {
        // The queue is read even while the input is off, so old messages do not burst out when it
        // is switched on.
        input_->read_from(input_read_, [&](std::uint64_t word) noexcept {
            if (count == gathered.size())
                return;
            const auto status = static_cast<std::uint8_t>(word);
            const auto data1 = static_cast<std::uint8_t>(word >> 8);
            const auto data2 = static_cast<std::uint8_t>(word >> 16);
            const std::uint8_t kind = status & 0xF0, channel = status & 0x0F;
            bool pass = enabled;
            if (kind == 0x90 && data2 > 0) {
                if (enabled)
                    let_through_.set(channel, data1);
            } else if (kind == 0x80 || kind == 0x90) {
                // A note let through ends even after the input is switched off.
                if (let_through_.test(channel, data1)) {
                    let_through_.clear(channel, data1);
                    pass = true;
                }
            }
            if (pass)
                gathered[count++] = static_cast<std::uint32_t>(word & 0xFFFFFF);
        });
    }
    keys_->read_from(keys_read_, [&](std::uint64_t word) noexcept {
        if (count < gathered.size())
            gathered[count++] = static_cast<std::uint32_t>(word & 0xFFFFFF);
    });
    for (std::size_t i = 0; i < count; ++i) {
        const auto status = static_cast<std::uint8_t>(gathered[i]);
        const auto data1 = static_cast<std::uint8_t>(gathered[i] >> 8);
        // These messages silence the clip notes on that channel as well; with the marks cleared,
        // play_clips sends no note-offs for them.
        if ((status & 0xF0) == 0xB0 && (data1 == 123 || data1 == 120))
            sounding_.clear_channel(status & 0x0F);
        add(0, status, data1, static_cast<std::uint8_t>(gathered[i] >> 16));
    }
}

void MidiOutNode::process(const ProcessContext& c) noexcept {
    for (std::size_t k = 0; k < c.output_count; ++k)
        std::memset(c.outputs[k], 0, c.frames * sizeof(float));
    for (const MidiEvent& e : source.events(*c.time, c.frames))
        output->push(midi::pack_midi_word(e.status, e.data1, e.data2, e.frame_offset));
}

} // namespace orvella::engine
