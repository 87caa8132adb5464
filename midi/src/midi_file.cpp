/*
 * Turns tracks of notes and controls into the bytes of a standard MIDI file and back. Export
 * converts beats to ticks, sorts each track's events by absolute tick and then stores the gaps
 * between them, behind a first track that holds only the tempo. Import builds one clock from the
 * file's division and tempo changes, then walks each track with it, pairing note ons with note
 * offs. The units differ: export takes note and control times as beats, import returns them in
 * seconds.
 */
#include "orvella/midi/midi_file.hpp"

#include "smf.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/core/text.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

namespace orvella::midi {

namespace {

std::uint64_t beat_ticks(double beats) {
    return round_to_u64(std::fmax(beats, 0.0) * k_export_ticks_per_quarter);
}

struct Timed {
    std::uint64_t tick = 0;
    int order = 0;  // controllers, then note offs, then note ons at one tick
    smf::Event event;
};

smf::Event channel_event(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    smf::Event e;
    e.kind = smf::Event::Kind::Channel;
    e.status = status;
    e.data1 = data1;
    e.data2 = data2;
    return e;
}

std::vector<smf::Event> export_track(const MidiFileTrack& track) {
    std::vector<Timed> timed;
    timed.reserve(1 + 2 * track.notes.size() + track.controls.size());
    smf::Event name;
    name.kind = smf::Event::Kind::Meta;
    name.status = 0xFF;
    name.meta_type = 0x03;
    name.data.assign(track.name.begin(), track.name.end());
    timed.push_back({ 0, 0, std::move(name) });
    for (const MidiFileNote& note : track.notes) {
        const std::uint64_t s = beat_ticks(note.start);
        // A note lasts at least one tick. With start and end both at tick 480 the note off moves
        // to 481; otherwise its lower order would sort it before its own note on.
        const std::uint64_t e = std::max(saturating_add(s, 1), beat_ticks(note.start + note.length));
        const std::uint8_t key = note.key & 0x7F, channel = note.channel & 0x0F;
        // Velocity 0 would make the note on mean a note off, so the lowest value written is 1.
        const auto velocity = static_cast<std::uint8_t>(std::clamp<int>(note.velocity, 1, 127));
        timed.push_back({ s, 2, channel_event(static_cast<std::uint8_t>(0x90 | channel), key, velocity) });
        timed.push_back({ e, 1, channel_event(static_cast<std::uint8_t>(0x80 | channel), key, 0) });
    }
    for (const MidiFileControl& control : track.controls) {
        const std::uint64_t t = beat_ticks(control.time);
        const std::uint8_t channel = control.status & 0x0F;
        switch (control.status & 0xF0) {
        case 0xB0:
            timed.push_back({ t, 0, channel_event(static_cast<std::uint8_t>(0xB0 | channel), control.data1 & 0x7F,
                                                  control.data2 & 0x7F) });
            break;
        case 0xD0:
            timed.push_back({ t, 0, channel_event(static_cast<std::uint8_t>(0xD0 | channel), control.data1 & 0x7F, 0) });
            break;
        case 0xE0: {
            // The two data bytes are joined to the 14-bit bend and split again, which drops stray
            // high bits: data1 0x00 and data2 0x40 give 0x2000, the centre, and go out as 0x00 and
            // 0x40.
            const unsigned bend = (unsigned { control.data2 } << 7 | (control.data1 & 0x7Fu)) & 0x3FFF;
            timed.push_back({ t, 0, channel_event(static_cast<std::uint8_t>(0xE0 | channel),
                                                  static_cast<std::uint8_t>(bend & 0x7F),
                                                  static_cast<std::uint8_t>(bend >> 7)) });
            break;
        }
        default: break;
        }
    }
    // A key that ends and starts again at tick 480 gets its note off first, so the new note is not
    // cut. Stability keeps the track name, added first at tick 0, ahead of controls at tick 0.
    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<smf::Event> events;
    events.reserve(timed.size());
    std::uint64_t previous = 0;
    for (Timed& t : timed) {
        // Ticks 0, 480, 480, 960 become deltas 0, 480, 0, 480. The mask keeps 28 bits, the most
        // that a four-byte variable-length number holds.
        t.event.delta = static_cast<std::uint32_t>((t.tick - previous) & 0x0FFFFFFF);
        previous = t.tick;
        events.push_back(std::move(t.event));
    }
    return events;
}

bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
        || c == 0x3000;
}

/** Decodes the code point starting at `i` of well-formed UTF-8; returns its length. */
std::size_t decode_at(const std::string& s, std::size_t i, char32_t& c) {
    // The lead byte gives the length, and the mask takes its marker bits off. For E3 80 80 the
    // length is 3, the lead leaves 3, and two rounds of six bits make 0x3000.
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    c = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k)
        c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return n;
}

std::string trimmed(std::string text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        char32_t c = 0;
        const std::size_t n = decode_at(text, begin, c);
        if (!is_space(c))
            break;
        begin += n;
    }
    std::size_t end = begin;
    for (std::size_t i = begin; i < text.size();) {
        char32_t c = 0;
        const std::size_t n = decode_at(text, i, c);
        i += n;
        if (!is_space(c))
            end = i;
    }
    return text.substr(begin, end - begin);
}

/** Seconds at an absolute tick: through the tempo list with metrical
    timing, straight from the time code otherwise. */
class Clock {
public:
    explicit Clock(const smf::File& file) {
        if ((file.division & 0x8000) != 0) {
            // The high byte is the negated frame rate and the low byte the ticks per frame: 0xE728
            // holds -25 and 40, so a second has 1000 ticks.
            const int code = -static_cast<int>(static_cast<std::int8_t>(file.division >> 8));
            // Drop-frame time code runs at the single-precision rate, widened.
            const double fps = code == 29 ? static_cast<double>(29.970027923583984f) : code;
            ticks_per_second_ = std::max(fps * (file.division & 0xFF), 1.0);
            return;
        }
        ticks_per_beat_ = std::max<double>(file.division, 1.0);
        for (const std::vector<smf::Event>& track : file.tracks) {
            std::uint64_t tick = 0;
            for (const smf::Event& e : track) {
                tick += e.delta;
                // Changes are gathered from every track, as each applies to the whole file. The
                // three bytes are microseconds per beat, highest first: 07 A1 20 is 500000, or 120
                // beats a minute.
                if (e.kind == smf::Event::Kind::Meta && e.meta_type == 0x51 && e.data.size() >= 3)
                    tempos_.push_back({ tick, double((e.data[0] << 16) | (e.data[1] << 8) | e.data[2]), 0.0 });
            }
        }
        // Stable, so of several changes at one tick the last one listed stays last and is the one
        // that holds afterwards.
        std::stable_sort(tempos_.begin(), tempos_.end(),
                         [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
        // Seconds up to each change, summed in list order as the reading walk does.
        double seconds = 0.0, current = 500000.0;
        std::uint64_t last = 0;
        for (Tempo& t : tempos_) {
            seconds += static_cast<double>(t.tick - last) * current / 1000000.0 / ticks_per_beat_;
            t.seconds = seconds;
            current = t.value;
            last = t.tick;
        }
    }

    double seconds(std::uint64_t tick) const {
        if (ticks_per_second_ > 0.0)
            return static_cast<double>(tick) / ticks_per_second_;
        // Finds the last change at or before the tick and adds the rest at its tempo. If a change
        // at tick 960 and 1.0 second sets 1000000, tick 1440 with 480 ticks a beat is 2.0 seconds.
        // Before the first change 500000 holds.
        auto after = std::upper_bound(tempos_.begin(), tempos_.end(), tick,
                                      [](std::uint64_t t, const Tempo& e) { return t < e.tick; });
        double seconds = 0.0, current = 500000.0;
        std::uint64_t last = 0;
        if (after != tempos_.begin()) {
            const Tempo& t = *(after - 1);
            seconds = t.seconds;
            current = t.value;
            last = t.tick;
        }
        return seconds + static_cast<double>(tick - last) * current / 1000000.0 / ticks_per_beat_;
    }

private:
    struct Tempo {
        std::uint64_t tick;
        double value;
        double seconds;  // at `tick`, before this change applies
    };
    double ticks_per_second_ = 0.0;
    double ticks_per_beat_ = 1.0;
    std::vector<Tempo> tempos_;
};

struct PendingNote {
    std::uint64_t tick;
    std::uint8_t channel, key, velocity;
};

MidiFileTrack import_track(const std::vector<smf::Event>& events, std::size_t number, const Clock& clock) {
    MidiFileTrack track;
    track.name = "MIDI " + std::to_string(number);
    std::vector<PendingNote> pending;
    std::uint64_t tick = 0;
    // Ends the note at the current tick, which the lambda sees by reference. A note with no
    // duration gets 0.001 seconds.
    auto end_note = [&](const PendingNote& p) {
        const double start = clock.seconds(p.tick);
        track.notes.push_back({ start, std::max(clock.seconds(tick) - start, 0.001), p.key, p.velocity, p.channel });
    };
    for (const smf::Event& e : events) {
        tick += e.delta;
        if (e.kind == smf::Event::Kind::Meta) {
            if (e.meta_type == 0x03 && !e.data.empty()) {
                // utf8_lossy has to run first, since trimmed walks well-formed UTF-8. A later name
                // event replaces an earlier one, and a name of spaces alone becomes empty yet
                // still counts as named.
                track.name = trimmed(utf8_lossy(std::string_view(reinterpret_cast<const char*>(e.data.data()),
                                                                 e.data.size())));
                track.named = true;
            }
            continue;
        }
        if (e.kind != smf::Event::Kind::Channel)
            continue;
        const std::uint8_t kind = e.status & 0xF0, channel = e.status & 0x0F;
        // A note on with velocity 0 counts as a note off and falls to the next branch.
        if (kind == 0x90 && e.data2 > 0) {
            pending.push_back({ tick, channel, e.data1, e.data2 });
        } else if (kind == 0x80 || kind == 0x90) {
            // The oldest open note of the same channel and key ends first. With two note ons of
            // key 60 open, the first note off closes the earlier one. A note off with no open note
            // does nothing.
            auto it = std::find_if(pending.begin(), pending.end(), [&](const PendingNote& p) {
                return p.channel == channel && p.key == e.data1;
            });
            if (it != pending.end()) {
                const PendingNote p = *it;
                pending.erase(it);
                end_note(p);
            }
        } else if (kind == 0xB0) {
            track.controls.push_back({ clock.seconds(tick), e.status, e.data1, e.data2 });
        } else if (kind == 0xD0) {
            track.controls.push_back({ clock.seconds(tick), e.status, e.data1, 0 });
        } else if (kind == 0xE0) {
            track.controls.push_back({ clock.seconds(tick), e.status, e.data1, e.data2 });
        }
    }
    // Notes still sounding end at the track's last event.
    for (const PendingNote& p : pending)
        end_note(p);
    std::stable_sort(track.notes.begin(), track.notes.end(), [](const MidiFileNote& a, const MidiFileNote& b) {
        return std::strong_order(a.start, b.start) < 0;
    });
    return track;
}

} // namespace

Result<std::vector<std::uint8_t>> export_midi_file(std::span<const MidiFileTrack> tracks, double bpm) {
    smf::File file;
    file.format = 1;
    file.division = k_export_ticks_per_quarter;
    smf::Event tempo;
    tempo.kind = smf::Event::Kind::Meta;
    tempo.status = 0xFF;
    tempo.meta_type = 0x51;
    // The tempo has 24 bits: 120 beats a minute is 500000, while 1 or less would be 60000000 and
    // is held at 16777215.
    const double micros = std::clamp(round_half_away(60000000.0 / std::fmax(bpm, 1.0)), 0.0, 16777215.0);
    const auto value = static_cast<std::uint32_t>(micros);
    tempo.data = { static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                   static_cast<std::uint8_t>(value) };
    file.tracks.push_back({ std::move(tempo) });
    // The writer would refuse the file; say so before building its tracks.
    if (tracks.size() >= smf::k_max_tracks)
        return fail(std::string(smf::k_too_many_tracks));
    for (const MidiFileTrack& track : tracks)
        file.tracks.push_back(export_track(track));
    return smf::write(file);
}

Result<std::vector<MidiFileTrack>> import_midi_file(std::span<const std::uint8_t> bytes) {
    auto file = smf::read(bytes);
    if (!file) {
        const smf::ReadError& e = file.error();
        return fail((e.kind == smf::ReadError::Kind::Malformed ? "malformed midi: " : "invalid midi: ") + e.reason);
    }
    const Clock clock(file.value());
    std::vector<MidiFileTrack> tracks;
    for (std::size_t i = 0; i < file.value().tracks.size(); ++i) {
        // The number counts every track of the file, so after a skipped tempo track the first note
        // track is "MIDI 2" when it has no name.
        MidiFileTrack track = import_track(file.value().tracks[i], i + 1, clock);
        if (!track.notes.empty() || !track.controls.empty())
            tracks.push_back(std::move(track));
    }
    return tracks;
}

} // namespace orvella::midi
