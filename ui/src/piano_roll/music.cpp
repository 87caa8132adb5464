/*
 * Answers the piano roll's questions about keys, scales and chords, and shades its notes. Scale
 * queries rest on one table of twelve flags per scale, counted from the root: snapping a key
 * searches that table outwards, stepping starts from a snapped key, and diatonic chords are built
 * from such steps. The intervals found that way, or those of a named chord, can go to
 * `build_chord`, which inverts and spreads them into MIDI keys. Nothing here changes shared state.
 */
#include "orvella/ui/piano_roll/music.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace orvella::ui {

namespace {

// The entries index the flags unchecked, so they must lie between 0 and 11.
constexpr std::array<bool, 12> degrees_of(std::initializer_list<int> semitones) {
    std::array<bool, 12> flags{};
    for (int s : semitones)
        flags[static_cast<std::size_t>(s)] = true;
    return flags;
}

// A scale's number is its position in this table, so moving a row changes what existing numbers
// select.
const std::array<ScaleRow, k_scale_count> k_scales{ {
    { "Major", degrees_of({ 0, 2, 4, 5, 7, 9, 11 }) },
    { "Minor", degrees_of({ 0, 2, 3, 5, 7, 8, 10 }) },
    { "Harmonic minor", degrees_of({ 0, 2, 3, 5, 7, 8, 11 }) },
    { "Dorian", degrees_of({ 0, 2, 3, 5, 7, 9, 10 }) },
    { "Pentatonic major", degrees_of({ 0, 2, 4, 7, 9 }) },
    { "Pentatonic minor", degrees_of({ 0, 3, 5, 7, 10 }) },
    { "Blues", degrees_of({ 0, 3, 5, 6, 7, 10 }) },
} };

int clamp_key(int key) { return std::clamp(key, 0, 127); }

// One channel step of the colour: rounded half away from zero, then held
// to a byte.
std::uint8_t channel(float value) {
    // The clamp must precede the cast: converting a float outside the byte's range is undefined.
    return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0f, 255.0f));
}

} // namespace

std::string_view pitch_class_name(std::uint8_t key) noexcept {
    static constexpr std::array<std::string_view, 12> names{ "C",  "C#", "D",  "D#", "E",  "F",
                                                             "F#", "G",  "G#", "A",  "A#", "B" };
    return names[key % 12];
}

std::string key_name(std::uint8_t key) {
    std::string name(pitch_class_name(key));
    // Key 60 gives "C4", key 0 "C-1" and key 127 "G9".
    name += std::to_string(static_cast<int>(key / 12) - 1);
    return name;
}

const ScaleRow& scale_row(std::uint64_t scale) noexcept {
    // A number past the table selects the last row.
    return k_scales[std::min<std::uint64_t>(scale, k_scale_count - 1)];
}

const std::array<ChordKind, k_chord_kind_count>& chord_kinds() {
    static const std::array<ChordKind, k_chord_kind_count> kinds{ {
        { "maj", { 0, 4, 7 } },         { "m", { 0, 3, 7 } },          { "dim", { 0, 3, 6 } },
        { "aug", { 0, 4, 8 } },         { "sus2", { 0, 2, 7 } },       { "sus4", { 0, 5, 7 } },
        { "5", { 0, 7, 12 } },          { "6", { 0, 4, 7, 9 } },       { "m6", { 0, 3, 7, 9 } },
        { "7", { 0, 4, 7, 10 } },       { "maj7", { 0, 4, 7, 11 } },   { "m7", { 0, 3, 7, 10 } },
        { "m7b5", { 0, 3, 6, 10 } },    { "dim7", { 0, 3, 6, 9 } },    { "add9", { 0, 4, 7, 14 } },
        { "9", { 0, 4, 7, 10, 14 } },   { "maj9", { 0, 4, 7, 11, 14 } }, { "m9", { 0, 3, 7, 10, 14 } },
    } };
    return kinds;
}

bool key_in_scale(std::uint64_t scale, std::uint8_t root, int key) noexcept {
    // Adding 12 keeps the remainder from going negative: key 1 over root 11 gives 1 - 11 + 12 = 2.
    // `key` itself must not be negative, which the callers here ensure.
    const int degree = ((key % 12) - (root % 12) + 12) % 12;
    return scale_row(scale).degrees[static_cast<std::size_t>(degree)];
}

std::uint8_t snap_into_scale(std::uint64_t scale, std::uint8_t root, std::uint8_t key) noexcept {
    // The lower neighbour is tried first and wins a tie: in C major, key 61 becomes 60. Every row
    // contains its root, so twelve distances are enough to find a key.
    for (int d = 0; d < 12; ++d) {
        const int lower = std::max(key - d, 0);
        if (key_in_scale(scale, root, lower))
            return static_cast<std::uint8_t>(lower);
        const int upper = std::min(key + d, 127);
        if (key_in_scale(scale, root, upper))
            return static_cast<std::uint8_t>(upper);
    }
    return key;
}

// From key 61 in C major, two steps snap to 60 and then reach 62 and 64. Running off the keyboard
// returns the scale key nearest that end, which also cuts huge step counts short. The count is 64
// bits wide because the smallest 32-bit value has no positive counterpart.
std::uint8_t step_in_scale(std::uint64_t scale, std::uint8_t root, std::uint8_t key,
                           std::int32_t steps) noexcept {
    int at = snap_into_scale(scale, root, key);
    const int direction = steps < 0 ? -1 : 1;
    const std::int64_t count = std::abs(static_cast<std::int64_t>(steps));
    for (std::int64_t i = 0; i < count; ++i) {
        do {
            at += direction;
            if (at < 0 || at > 127)
                return snap_into_scale(scale, root, static_cast<std::uint8_t>(clamp_key(at)));
        } while (!key_in_scale(scale, root, at));
    }
    return static_cast<std::uint8_t>(at);
}

std::vector<std::uint8_t> diatonic_chord_intervals(std::uint64_t scale, std::uint8_t root,
                                                   std::uint8_t key, std::int32_t size) {
    std::vector<std::uint8_t> intervals;
    if (size <= 0)
        return intervals;
    const std::uint8_t tonic = snap_into_scale(scale, root, key);
    intervals.reserve(static_cast<std::size_t>(size));
    // Takes every second scale key: D in C major with size 4 gives 62, 65, 69, 72, so 0, 3, 7, 10.
    // The intervals count from the snapped key, not from `key`, and repeat once the top of the
    // keyboard is reached.
    for (std::int32_t i = 0; i < size; ++i) {
        const int note = step_in_scale(scale, root, tonic, static_cast<std::int32_t>(
                                                               std::min<std::int64_t>(2 * std::int64_t{ i }, INT32_MAX)));
        intervals.push_back(static_cast<std::uint8_t>(std::max(note - tonic, 0)));
    }
    return intervals;
}

std::vector<std::uint8_t> build_chord(std::uint8_t root, const std::vector<std::uint8_t>& intervals,
                                      std::uint64_t inversion, std::uint8_t voicing) {
    std::vector<int> keys;
    keys.reserve(intervals.size());
    for (std::uint8_t interval : intervals)
        keys.push_back(root + interval);
    std::sort(keys.begin(), keys.end());

    // Inversions wrap round, so the fourth of a triad equals the first; the test for empty avoids
    // a division by zero.
    const std::uint64_t turns = keys.empty() ? 0 : inversion % keys.size();
    for (std::uint64_t i = 0; i < turns; ++i) {
        const int lowest = keys.front();
        keys.erase(keys.begin());
        keys.push_back(lowest + 12);
    }
    // The voicing picks keys by position, so order must be restored: 60, 64, 67, 74 turned once is
    // 64, 67, 74, 72.
    std::sort(keys.begin(), keys.end());

    const std::size_t n = keys.size();
    switch (static_cast<Voicing>(std::min<std::uint8_t>(voicing, 4))) {
    case Voicing::Close:
        break;
    case Voicing::Drop2:
        if (n >= 3)
            keys[n - 2] -= 12;
        break;
    case Voicing::Spread:
        for (std::size_t i = 1; i < n; ++i)
            keys[i] += 12;
        break;
    default: // Open, and any value past the named ones
        if (n >= 3)
            keys[1] += 12;
        break;
    }
    std::sort(keys.begin(), keys.end());
    // Turning can double a key: 60, 67, 72 becomes 67, 72, 72. Keys outside 0 to 127 are dropped
    // below, not clamped, so the chord may come out smaller.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    std::vector<std::uint8_t> chord;
    chord.reserve(keys.size());
    for (int k : keys)
        if (k >= 0 && k <= 127)
            chord.push_back(static_cast<std::uint8_t>(k));
    return chord;
}

// Velocity blends from a dimmed base towards the full colour, then slightly towards white;
// selection adds 28 percent of the way to white. A channel of 200 becomes 125 at velocity 0, 207
// at 127, and 220 when that note is selected.
editors::Rgba note_fill_color(editors::Rgba base, std::uint8_t velocity, bool selected) noexcept {
    const float w = static_cast<float>(velocity) / 127.0f;
    const auto shade = [&](std::uint8_t value) {
        const float x = static_cast<float>(value);
        const float dim = std::floor(std::clamp(x * 0.42f + 0.5f, 0.0f, 255.0f));
        const float y = channel((x - dim) * (0.65f * w + 0.35f) + dim);
        float z = channel((255.0f - y) * (w * 0.12f) + y);
        if (selected)
            z = channel((255.0f - z) * 0.28f + z);
        return static_cast<std::uint8_t>(z);
    };
    return editors::Rgba::rgb(shade(base.r), shade(base.g), shade(base.b));
}

} // namespace orvella::ui
