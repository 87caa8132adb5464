#include "orvella/ui/piano_roll/transform.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/editors/text/translation.hpp"
#include "piano_roll/clip_by_clip.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace orvella::ui {

namespace {

constexpr std::array<NameAndHelp, k_transform_kind_count> k_kind_texts{ {
    { "Quantize", "To the grid, with a strength and a swing" },
    { "Humanize", "Small variations of timing, velocity and length" },
    { "Strum", "Spreads the chords like a guitar strum" },
    { "Arpeggiate", "Plays the chords one note after another" },
    { "Harmonize", "Adds a second voice, in the scale when there is one" },
    { "Chords from notes", "Turns each note into the chord the scale builds on it" },
    { "Variation", "A new take on the rhythm and the melody" },
    { "Randomize", "Random velocities and chances of playing" },
    { "Velocity shape", "A ramp of velocities, more or less contrasted" },
    { "Stretch", "Longer or shorter, from the first note" },
} };

const NameAndHelp& kind_text(TransformKind kind) { return row_of(k_kind_texts, static_cast<std::size_t>(kind)); }

// Grid steps in beats by grid division; the two tables differ only in "1 bar".
constexpr std::array<double, 9> k_division_beats{ 4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0 };

double division_beats(std::uint8_t division) {
    return k_division_beats[std::min<std::size_t>(division, k_division_beats.size() - 1)];
}

// Marsaglia's 32-bit xorshift (13, 17, 5), seeded anew for every clip so
// that two clips with the same notes change alike; a draw lies in (0, 1].
class Draws {
public:
    explicit Draws(std::uint32_t seed) : state_(seed == 0 ? 1 : seed) {}
    double next() noexcept {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 4294967295.0;
    }
    double signed_next() noexcept { return 2.0 * next() - 1.0; }

private:
    std::uint32_t state_;
};

// beat(x) and sample(b) between note positions and the tempo map's beats.
// A transformation reads a clip's notes mostly in time order, so the tempo
// in force is walked to from one position to the next, not searched for.
class TempoWalk {
public:
    explicit TempoWalk(const TempoContext& t)
        : to_beat_(t.tempo, t.sample_rate), to_sample_(t.tempo, t.sample_rate), offset_(t.offset) {}
    double beat(std::uint64_t sample) noexcept {
        // A chord held until the next begins ends on the next one's start:
        // the same sample twice in a row is converted once.
        if (!asked_ || sample != last_sample_) {
            asked_ = true;
            last_sample_ = sample;
            last_beat_ = to_beat_(saturating_add(sample, offset_));
        }
        return last_beat_;
    }
    std::uint64_t sample(double beat) noexcept {
        return saturating_sub(to_sample_(beat > 0.0 ? beat : 0.0), offset_);
    }

private:
    SampleToBeat to_beat_;
    BeatToSample to_sample_;
    std::uint64_t offset_;
    bool asked_ = false;
    std::uint64_t last_sample_ = 0;
    double last_beat_ = 0.0;
};

std::uint64_t samples_of_ms(double ms, std::uint32_t rate) { return saturate_u64(ms * rate / 1000.0); }

std::uint64_t at_least_shortest(std::uint64_t length) { return std::max(length, k_shortest_note); }

// Rounded half away from zero, then held to lo..hi, lo at least 1 (NaN
// gives lo). Past 0..255 only the bound matters, and within it the whole
// part and the fraction come apart exactly; the half is added as a number,
// not taken as a branch that random values would mispredict.
std::uint8_t rounded_within(double value, std::int32_t lo, std::int32_t hi) {
    const double held = value > 0.0 ? std::min(value, 255.0) : 0.0;
    const auto whole = static_cast<std::int32_t>(held);
    const std::int32_t rounded = whole + static_cast<std::int32_t>(held - whole >= 0.5);
    return static_cast<std::uint8_t>(std::clamp(rounded, lo, hi));
}

std::uint8_t velocity_of(double value) { return rounded_within(value, 1, 127); }

std::uint8_t key_within(std::int64_t key) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(key, 0, 127)); }

std::uint64_t scaled(std::uint64_t value, double factor) { return saturate_u64(static_cast<double>(value) * factor); }

// The valid targets, in target order.
template <class Visit>
void each_target(std::span<const std::size_t> targets, std::size_t count, Visit&& visit) {
    for (std::size_t t : targets)
        if (t < count)
            visit(t);
}

// A stable sort for the few notes of a chord: std::stable_sort would make
// and free a buffer for each of the thousands of chords of a preview. A
// chord of many notes goes to it all the same.
template <class It, class Less>
void sort_chord(It first, It last, Less less) {
    if (last - first > 16) {
        std::stable_sort(first, last, less);
        return;
    }
    for (It i = first; i != last; ++i)
        for (It j = i; j != first && less(*j, *(j - 1)); --j)
            std::iter_swap(j, j - 1);
}

// The chord scan (group_into_chords) as one flat run of note indexes:
// chord i is order[starts[i]] .. order[starts[i + 1] - 1], which spares a
// list per chord.
struct ChordRuns {
    std::vector<std::size_t> order{};
    std::vector<std::size_t> starts{};
    std::size_t count() const { return starts.empty() ? 0 : starts.size() - 1; }
    std::span<const std::size_t> chord(std::size_t i) const {
        return std::span<const std::size_t>(order).subspan(starts[i], starts[i + 1] - starts[i]);
    }
};

ChordRuns chord_runs(std::span<const Note> notes, std::span<const std::size_t> targets, std::uint64_t tolerance) {
    ChordRuns runs;
    runs.order.reserve(targets.size());
    each_target(targets, notes.size(), [&](std::size_t t) { runs.order.push_back(t); });
    const auto earlier = [&](std::size_t a, std::size_t b) { return notes[a].start < notes[b].start; };
    // A clip's notes mostly come in time order, which the sort would keep.
    if (!std::is_sorted(runs.order.begin(), runs.order.end(), earlier))
        std::stable_sort(runs.order.begin(), runs.order.end(), earlier);
    std::uint64_t opened = 0;
    for (std::size_t i = 0; i < runs.order.size(); ++i) {
        const std::uint64_t start = notes[runs.order[i]].start;
        if (i == 0 || start - opened > tolerance) {
            runs.starts.push_back(i);
            opened = start;
        }
    }
    if (!runs.order.empty())
        runs.starts.push_back(runs.order.size());
    return runs;
}

struct Setting {
    const TempoContext& tempo;
    const ScaleSetting& scale;
};

void run_kind(ClipWork& w, const QuantizeFields& f, const Setting& s) {
    quantize_note_list(w.notes, w.targets, s.tempo, f);
}

void run_kind(ClipWork& w, const HumanizeFields& f, const Setting& s) {
    const double shift = static_cast<double>(samples_of_ms(f.timing_ms, s.tempo.sample_rate));
    Draws draws(f.seed);
    each_target(w.targets, w.notes.size(), [&](std::size_t t) {
        Note& n = w.notes[t];
        const double r1 = draws.signed_next();
        const double r2 = draws.signed_next();
        n.start = saturating_offset(n.start, saturate_i64(r1 * shift));
        n.velocity = velocity_of(n.velocity + r2 * f.velocity);
        const double r3 = draws.signed_next();
        n.length = at_least_shortest(scaled(n.length, 1.0 + r3 * f.length));
    });
}

void run_kind(ClipWork& w, const StrumFields& f, const Setting& s) {
    const ChordRuns chords = chord_runs(w.notes, w.targets, samples_of_ms(30.0, s.tempo.sample_rate));
    const std::uint64_t spread = samples_of_ms(f.spread_ms, s.tempo.sample_rate);
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < chords.count(); ++k) {
        const auto chord = chords.chord(k);
        order.assign(chord.begin(), chord.end());
        sort_chord(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return w.notes[a].key < w.notes[b].key; });
        if (f.direction == StrumDirection::Down || (f.direction == StrumDirection::Alternate && k % 2 == 1))
            std::reverse(order.begin(), order.end());
        std::uint64_t first = UINT64_MAX;
        for (std::size_t i : order)
            first = std::min(first, w.notes[i].start);
        std::uint64_t offset = 0;
        for (std::size_t i : order) {
            Note& n = w.notes[i];
            const std::uint64_t end = saturating_add(n.start, n.length);
            n.start = saturating_add(first, offset);
            n.length = at_least_shortest(saturating_sub(end, n.start));
            offset = saturating_add(offset, spread);
        }
    }
}

struct KeyAndVelocity {
    std::uint8_t key;
    std::uint8_t velocity;
};

// The keys a chord plays, entries[from, end) as read, put in the order the
// pattern plays them round.
void arpeggio_round(std::vector<KeyAndVelocity>& entries, std::size_t from, ArpeggioPattern pattern,
                    std::uint8_t octaves) {
    if (pattern != ArpeggioPattern::AsPlayed)
        sort_chord(entries.begin() + static_cast<std::ptrdiff_t>(from), entries.end(),
                   [](const KeyAndVelocity& a, const KeyAndVelocity& b) {
                       return a.key != b.key ? a.key < b.key : a.velocity < b.velocity;
                   });
    const std::size_t played = entries.size() - from;
    for (std::int64_t o = 1; o < std::min<std::int64_t>(octaves, 4); ++o)
        for (std::size_t e = 0; e < played; ++e)
            entries.push_back({ key_within(entries[from + e].key + 12 * o), entries[from + e].velocity });
    if (pattern == ArpeggioPattern::Down)
        std::reverse(entries.begin() + static_cast<std::ptrdiff_t>(from), entries.end());
    if (const std::size_t top = entries.size() - from; pattern == ArpeggioPattern::UpAndDown && top >= 3)
        for (std::size_t i = top - 2; i >= 1; --i)
            entries.push_back(entries[from + i]);
}

void run_kind(ClipWork& w, const ArpeggiateFields& f, const Setting& s) {
    TempoWalk walk(s.tempo);
    const std::uint64_t tolerance = std::max<std::uint64_t>(walk.sample(walk.beat(0) + 0.0625), 1);
    const ChordRuns chords = chord_runs(w.notes, w.targets, tolerance);

    // Each chord's keys in playing order, its span in beats and its first
    // note (its earliest), read before the clip's notes make way for the
    // arpeggio.
    struct Chord {
        double b0;
        std::uint64_t steps;
        std::size_t entries_end;
        Note lead;
    };
    std::vector<Chord> plans;
    plans.reserve(chords.count());
    std::vector<KeyAndVelocity> entries;
    entries.reserve(2 * chords.order.size());
    const double step = f.step;
    const double step_floor = step > 0.000001 ? step : 0.000001;
    std::uint64_t written = 0;
    for (std::size_t c = 0; c < chords.count(); ++c) {
        const auto chord = chords.chord(c);
        const std::size_t from = entries.size();
        std::uint64_t c0 = UINT64_MAX;
        std::uint64_t c1 = 0;
        for (std::size_t i : chord) {
            const Note& n = w.notes[i];
            entries.push_back({ n.key, n.velocity });
            c0 = std::min(c0, n.start);
            c1 = std::max(c1, saturating_add(n.start, n.length));
        }
        arpeggio_round(entries, from, f.pattern, f.octaves);
        const double b0 = walk.beat(c0);
        const double b1 = walk.beat(c1);
        const std::uint64_t steps = std::max<std::uint64_t>(rounded_u64((b1 - b0) / step_floor), 1);
        plans.push_back({ b0, steps, entries.size(), w.notes[chord.front()] });
        written = saturating_add(written, steps);
    }

    // The untouched notes stay in their order, the arpeggio follows them,
    // and only the arpeggio is selected.
    std::size_t kept = w.base;
    if (!w.all_targeted) {
        std::vector<bool> targeted(w.read, false);
        for (std::size_t i : chords.order)
            targeted[i - w.base] = true;
        for (std::size_t k = 0; k < w.read; ++k)
            if (!targeted[k])
                w.notes[kept++] = w.notes[w.base + k];
    }
    make_room(w, kept - w.base + written, written);
    w.notes.resize(saturating_add(kept, written));
    Note* out = w.notes.data() + kept;

    Draws draws(f.seed);
    const double gate = f.gate >= 0.05 ? std::min(f.gate, 1.0) : 0.05;
    std::size_t from = 0;
    for (const Chord& chord : plans) {
        const KeyAndVelocity* const played = entries.data() + from;
        const std::size_t m = chord.entries_end - from;
        from = chord.entries_end;
        // Step i plays played[i mod m], counted round; `at` is i, exactly.
        std::size_t next = 0;
        double at = 0.0;
        for (std::uint64_t i = 0; i < chord.steps; ++i, at += 1.0) {
            std::size_t pick = next;
            next = next + 1 == m ? 0 : next + 1;
            if (f.pattern == ArpeggioPattern::Random)
                pick = static_cast<std::size_t>(saturate_u64(draws.next() * static_cast<double>(m)) % m);
            const KeyAndVelocity e = played[pick];
            const std::uint64_t start = walk.sample(chord.b0 + step * at);
            const std::uint64_t end = walk.sample(chord.b0 + (at + gate) * step);
            *out++ = Note{ .start = start,
                           .length = at_least_shortest(saturating_sub(end, start)),
                           .key = e.key,
                           .velocity = e.velocity,
                           .channel = chord.lead.channel,
                           .probability = chord.lead.probability,
                           .muted = chord.lead.muted };
        }
    }
    w.selection.resize(w.selection_base + (w.notes.size() - kept));
    std::iota(w.selection.begin() + static_cast<std::ptrdiff_t>(w.selection_base), w.selection.end(), kept);
}

// Harmonize and Chords from notes: after the notes, a copy of each target
// with each of its new keys that differ from its own, every copy selected.
// A key's new keys are the same for every note of it: they are worked out
// once a clip, not once a note.
template <class KeysOf>
void add_voices_by_key(ClipWork& w, KeysOf keys_of) {
    std::array<std::optional<std::vector<std::uint8_t>>, 256> by_key{};
    const std::size_t count = w.notes.size();
    std::size_t added = 0;
    each_target(w.targets, count, [&](std::size_t t) {
        const std::uint8_t key = w.notes[t].key;
        if (!by_key[key]) {
            std::vector<std::uint8_t> voices = keys_of(key);
            std::erase(voices, key);
            by_key[key] = std::move(voices);
        }
        added += by_key[key]->size();
    });
    // Made at their size first: a push_back a voice costs more than the voice.
    const std::size_t selected = w.selection.size();
    make_room(w, count + added - w.base, selected + added - w.selection_base);
    w.notes.resize(count + added);
    w.selection.resize(selected + added);
    std::size_t at = count;
    each_target(w.targets, count, [&](std::size_t t) {
        for (std::uint8_t key : *by_key[w.notes[t].key]) {
            w.notes[at] = w.notes[t];
            w.notes[at].key = key;
            w.selection[selected + (at - count)] = at;
            ++at;
        }
    });
}

void run_kind(ClipWork& w, const HarmonizeFields& f, const Setting& s) {
    add_voices_by_key(w, [&](std::uint8_t key) {
        return std::vector<std::uint8_t>{ s.scale.active ? step_in_scale(s.scale.scale, s.scale.root, key, f.interval)
                                                         : key_within(std::int64_t{ key } + f.interval) };
    });
}

void run_kind(ClipWork& w, const ChordsFromNotesFields& f, const Setting& s) {
    const auto size = static_cast<std::int32_t>(std::min<std::uint64_t>(f.size, INT32_MAX));
    add_voices_by_key(w, [&](std::uint8_t key) {
        const std::vector<std::uint8_t> intervals = s.scale.active
                                                        ? diatonic_chord_intervals(s.scale.scale, s.scale.root, key, size)
                                                        : std::vector<std::uint8_t>{ 0, 4, 7 };
        return build_chord(key, intervals, 0, f.voicing);
    });
}

void run_kind(ClipWork& w, const VariationFields& f, const Setting& s) {
    TempoWalk walk(s.tempo);
    const double lowest = walk.beat(0);
    Draws draws(f.seed);
    each_target(w.targets, w.notes.size(), [&](std::size_t t) {
        Note& n = w.notes[t];
        if (f.rhythm > draws.next()) {
            const double b = walk.beat(n.start);
            double moved = draws.next() < 0.5 ? b - f.grid : b + f.grid;
            if (moved < lowest)
                moved = lowest;
            n.start = walk.sample(moved);
        }
        if (f.melody > draws.next()) {
            std::int32_t steps = draws.next() < 0.5 ? -1 : 1;
            if (draws.next() < 0.3)
                steps *= 2;
            n.key = s.scale.active ? step_in_scale(s.scale.scale, s.scale.root, n.key, steps)
                                   : key_within(std::int64_t{ n.key } + 2 * steps);
        }
    });
}

void run_kind(ClipWork& w, const RandomizeFields& f, const Setting&) {
    Draws draws(f.seed);
    const double lowest = f.lowest_chance;
    each_target(w.targets, w.notes.size(), [&](std::size_t t) {
        Note& n = w.notes[t];
        n.velocity = velocity_of(n.velocity + draws.signed_next() * f.velocity_range);
        if (f.lowest_chance < 100)
            n.probability = rounded_within(lowest + draws.next() * (100.0 - lowest), 1, 100);
    });
}

void run_kind(ClipWork& w, const VelocityShapeFields& f, const Setting&) {
    shape_velocities(w.notes, w.targets, { VelocityShapeMode::Ramp, f.from, f.to, f.curve });
    shape_velocities(w.notes, w.targets, { VelocityShapeMode::Contrast, 0, 0, f.contrast });
}

void run_kind(ClipWork& w, const StretchFields& f, const Setting&) {
    std::uint64_t anchor = UINT64_MAX;
    each_target(w.targets, w.notes.size(), [&](std::size_t t) { anchor = std::min(anchor, w.notes[t].start); });
    each_target(w.targets, w.notes.size(), [&](std::size_t t) {
        Note& n = w.notes[t];
        n.start = saturating_add(anchor, scaled(n.start - anchor, f.factor));
        n.length = at_least_shortest(scaled(n.length, f.factor));
    });
}

} // namespace

std::string_view transform_name(TransformKind kind) { return editors::tr(kind_text(kind).name); }

std::string_view transform_help(TransformKind kind) { return editors::tr(kind_text(kind).help); }

TransformKind transform_kind(const TransformParams& params) noexcept {
    return static_cast<TransformKind>(params.index());
}

TransformParams default_transform_params(TransformKind kind, double grid_step) {
    switch (kind) {
    case TransformKind::Humanize: return HumanizeFields{};
    case TransformKind::Strum: return StrumFields{};
    case TransformKind::Arpeggiate: return ArpeggiateFields{ .step = grid_step };
    case TransformKind::Harmonize: return HarmonizeFields{};
    case TransformKind::ChordsFromNotes: return ChordsFromNotesFields{};
    case TransformKind::Variation: return VariationFields{ .grid = grid_step };
    case TransformKind::Randomize: return RandomizeFields{};
    case TransformKind::VelocityShape: return VelocityShapeFields{};
    case TransformKind::Stretch: return StretchFields{};
    default: return QuantizeFields{ .grid = grid_step };
    }
}

double transform_grid_step(std::uint8_t grid_division) noexcept {
    return grid_division == 0 ? 1.0 : division_beats(grid_division);
}

double quantize_grid_beats(std::uint8_t grid_division) noexcept { return division_beats(grid_division); }

TransformResult transform_each_clip(std::span<const Note> notes, std::span<const std::size_t> clip_indexes,
                                    std::span<const std::size_t> targets, const std::function<void(ClipWork&)>& run) {
    TransformResult result;
    result.placements.assign(notes.size(), {});
    // The notes past the clip indexes belong to no clip.
    const std::size_t n = std::min(notes.size(), clip_indexes.size());
    if (n == 0)
        return result;

    // The stretches of the list that hold notes of one clip, in list order:
    // the note editor holds a clip's notes together, so there are few, and
    // the notes are worked through a stretch at a time rather than one by one.
    struct Stretch {
        std::size_t begin;
        std::size_t end;
        std::size_t clip; ///< the clip index, then its rank among the clips
    };
    std::vector<Stretch> stretches;
    for (std::size_t j = 0; j < n; ++j)
        if (j == 0 || clip_indexes[j] != clip_indexes[j - 1])
            stretches.push_back({ j, n, clip_indexes[j] });
    for (std::size_t k = 0; k + 1 < stretches.size(); ++k)
        stretches[k].end = stretches[k + 1].begin;

    // The clips that hold notes, ascending; a clip index naming none adds
    // nothing, so only these are visited.
    std::vector<std::size_t> clips;
    for (const Stretch& s : stretches)
        clips.push_back(s.clip);
    std::sort(clips.begin(), clips.end());
    clips.erase(std::unique(clips.begin(), clips.end()), clips.end());

    // Each note's clip (its rank) and position in it, and how many notes
    // each clip holds, written a stretch at a time while it is in cache.
    std::vector<std::size_t> clip_of;
    clip_of.reserve(n);
    std::vector<std::size_t> position;
    position.reserve(n);
    std::vector<std::size_t> clip_sizes(clips.size(), 0);
    for (Stretch& s : stretches) {
        s.clip = static_cast<std::size_t>(std::lower_bound(clips.begin(), clips.end(), s.clip) - clips.begin());
        clip_of.insert(clip_of.end(), s.end - s.begin, s.clip);
        position.resize(s.end);
        std::iota(position.begin() + static_cast<std::ptrdiff_t>(s.begin), position.end(), clip_sizes[s.clip]);
        clip_sizes[s.clip] += s.end - s.begin;
    }
    // Each clip's stretches together, still in list order.
    std::stable_sort(stretches.begin(), stretches.end(),
                     [](const Stretch& a, const Stretch& b) { return a.clip < b.clip; });

    // The valid targets, each clip's together in target order: they mostly
    // come so already, which the sort would keep.
    std::vector<std::size_t> by_clip;
    by_clip.reserve(targets.size());
    each_target(targets, n, [&](std::size_t t) { by_clip.push_back(t); });
    const auto clip_before = [&](std::size_t a, std::size_t b) { return clip_of[a] < clip_of[b]; };
    if (!std::is_sorted(by_clip.begin(), by_clip.end(), clip_before))
        std::stable_sort(by_clip.begin(), by_clip.end(), clip_before);

    result.notes.reserve(n);
    result.clip_indexes.reserve(n);
    std::vector<std::size_t>& selection = result.selection.emplace();
    selection.reserve(targets.size());
    ClipWork w{ .notes = result.notes, .selection = selection };
    std::size_t next_stretch = 0;
    std::size_t next_target = 0;
    std::size_t notes_done = 0;
    for (std::size_t c = 0; c < clips.size(); ++c) {
        const std::size_t first_stretch = next_stretch;
        while (next_stretch < stretches.size() && stretches[next_stretch].clip == c)
            ++next_stretch;
        const std::span<const Stretch> clip(stretches.data() + first_stretch, next_stretch - first_stretch);
        w.base = result.notes.size();
        for (const Stretch& s : clip)
            result.notes.insert(result.notes.end(), notes.begin() + static_cast<std::ptrdiff_t>(s.begin),
                                notes.begin() + static_cast<std::ptrdiff_t>(s.end));
        w.read = clip_sizes[c];
        w.targets.clear();
        bool in_order = true;
        for (; next_target < by_clip.size() && clip_of[by_clip[next_target]] == c; ++next_target) {
            const std::size_t k = position[by_clip[next_target]];
            in_order = in_order && k == w.targets.size();
            w.targets.push_back(w.base + k);
        }
        w.all_targeted = in_order && w.targets.size() == w.read;
        w.selection_base = selection.size();
        selection.insert(selection.end(), w.targets.begin(), w.targets.end());
        w.moved.clear();
        notes_done += w.read;
        w.to_come = n - notes_done;
        run(w);
        if (result.clip_indexes.capacity() < result.notes.capacity())
            result.clip_indexes.reserve(result.notes.capacity());

        // The clip's note k is its k-th in list order, stretch after stretch.
        const std::size_t kept = result.notes.size() - w.base;
        std::size_t k = 0;
        for (const Stretch& s : clip)
            for (std::size_t j = s.begin; j < s.end; ++j, ++k) {
                const std::size_t now = w.moved.empty() ? k : k < w.moved.size() ? w.moved[k] : k_note_gone;
                if (now < kept)
                    result.placements[j] = { true, w.base + now };
            }
        result.clip_indexes.insert(result.clip_indexes.end(), kept, clips[c]);
    }
    return result;
}

void make_room(ClipWork& work, std::size_t clip_notes, std::size_t clip_selected) {
    const double growth = static_cast<double>(std::max(clip_notes, clip_selected)) /
                          static_cast<double>(std::max<std::size_t>(work.read, 1));
    // At most 64 notes a note read are foreseen; past that the lists grow.
    const std::size_t later = saturate_u64(std::min(growth, 64.0) * static_cast<double>(work.to_come));
    if (const std::size_t need = work.base + clip_notes; need + later > work.notes.capacity())
        work.notes.reserve(need + later);
    if (const std::size_t need = work.selection_base + clip_selected; need + later > work.selection.capacity())
        work.selection.reserve(need + later);
}

std::vector<std::size_t> placed_selection(std::span<const std::size_t> selection,
                                          std::span<const NotePlacement> placements) {
    std::vector<std::size_t> placed;
    placed.reserve(selection.size());
    for (std::size_t i : selection)
        if (i < placements.size() && placements[i].present)
            placed.push_back(placements[i].index);
    return placed;
}

TransformResult apply_note_transform(const TransformPreview& preview, const TempoContext& tempo,
                                     const ScaleSetting& scale) {
    const Setting setting{ tempo, scale };
    return transform_each_clip(preview.notes, preview.clip_indexes, preview.targets, [&](ClipWork& w) {
        std::visit([&](const auto& fields) { run_kind(w, fields, setting); }, preview.params);
    });
}

std::vector<std::vector<std::size_t>> group_into_chords(std::span<const Note> notes,
                                                        std::span<const std::size_t> targets, std::uint64_t tolerance) {
    const ChordRuns runs = chord_runs(notes, targets, tolerance);
    std::vector<std::vector<std::size_t>> chords;
    chords.reserve(runs.count());
    for (std::size_t i = 0; i < runs.count(); ++i) {
        const auto chord = runs.chord(i);
        chords.emplace_back(chord.begin(), chord.end());
    }
    return chords;
}

void quantize_note_list(std::vector<Note>& notes, std::span<const std::size_t> targets, const TempoContext& tempo,
                        const QuantizeFields& fields) {
    const double g = fields.grid > 0.000001 ? fields.grid : 0.000001;
    const double strength = fields.strength >= 0.0 ? std::min(fields.strength, 1.0) : 0.0;
    const double swing_shift = fields.swing * g / 3.0;
    // The grid point of a beat, the odd ones delayed by the swing.
    const auto on_grid = [&](double beat) {
        const std::int64_t q = saturate_i64(round_half_away_inline(beat / g));
        return static_cast<double>(q) * g + (q % 2 != 0 ? swing_shift : 0.0);
    };
    TempoWalk walk(tempo);
    const auto quantized = [&](const Note& n) {
        const double b0 = walk.beat(n.start);
        const double b1 = walk.beat(saturating_add(n.start, n.length));
        const double t0 = on_grid(b0);
        const double p0 = b0 + (t0 - b0) * strength;
        double p1 = p0 + (b1 - b0);
        if (fields.ends) {
            const double end_target = std::max(on_grid(b1), t0 + fields.grid * 0.5);
            p1 = b1 + (end_target - b1) * strength;
        }
        const std::uint64_t start = walk.sample(p0);
        return std::pair{ start, at_least_shortest(saturating_sub(walk.sample(p1), start)) };
    };
    // The notes of a chord start and end together, and so move alike.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> before;
    std::pair<std::uint64_t, std::uint64_t> after;
    each_target(targets, notes.size(), [&](std::size_t t) {
        Note& n = notes[t];
        if (before != std::pair{ n.start, n.length }) {
            before = std::pair{ n.start, n.length };
            after = quantized(n);
        }
        std::tie(n.start, n.length) = after;
    });
}

void shape_velocities(std::vector<Note>& notes, std::span<const std::size_t> targets, const VelocityShape& shape) {
    double sum = 0.0;
    std::size_t count = 0;
    std::uint64_t first = UINT64_MAX;
    std::uint64_t last = 0;
    each_target(targets, notes.size(), [&](std::size_t t) {
        sum += notes[t].velocity;
        ++count;
        first = std::min(first, notes[t].start);
        last = std::max(last, notes[t].start);
    });
    if (count == 0)
        return;
    const double mean = sum / static_cast<double>(count);
    const double exponent = shape.amount >= 0.05 ? shape.amount : 0.05;
    // The notes of a chord share a start, and so their place on the ramp.
    std::uint64_t ramp_start = 0;
    double ramp = std::pow(0.0, exponent);
    each_target(targets, notes.size(), [&](std::size_t t) {
        Note& n = notes[t];
        double v = n.velocity;
        switch (shape.mode) {
        case VelocityShapeMode::Set: v = shape.from; break;
        case VelocityShapeMode::Contrast: v = mean + (n.velocity - mean) * shape.amount; break;
        case VelocityShapeMode::Ramp: {
            if (n.start != ramp_start && last > first) {
                ramp_start = n.start;
                const double share = static_cast<double>(n.start - first) / static_cast<double>(last - first);
                // A straight ramp, the default, raises to no power: x to the 1 is x.
                ramp = exponent == 1.0 ? share : std::pow(share, exponent);
            }
            v = shape.from + ramp * (shape.to - shape.from);
            break;
        }
        }
        n.velocity = velocity_of(v);
    });
}

void commit_each_clip(PianoRollView& view, std::string label,
                      const std::function<void(ClipWork&, const NoteEditContext&)>& run) {
    const auto c = note_edit_context(view);
    if (!c)
        return;
    std::vector<std::size_t> targets = view.selection;
    if (targets.empty()) {
        targets.resize(std::min(c->notes.size(), c->clip_indexes.size()));
        std::iota(targets.begin(), targets.end(), std::size_t{ 0 });
    }
    TransformResult r = transform_each_clip(c->notes, c->clip_indexes, targets, [&](ClipWork& w) { run(w, *c); });
    view.selection = placed_selection(view.selection, r.placements);
    commit_note_edit(view, std::move(label), std::move(r.notes), std::move(r.clip_indexes));
}

void quantize_notes(PianoRollView& view) {
    const QuantizeFields fields{ .grid = quantize_grid_beats(view.grid_division) };
    commit_each_clip(view, std::string(editors::tr("Quantize notes")), [&](ClipWork& w, const NoteEditContext& c) {
        // The context's starts are timeline positions: no offset.
        quantize_note_list(w.notes, w.targets, { c.snapshot.tempo, 0, c.snapshot.sample_rate }, fields);
    });
}

} // namespace orvella::ui
