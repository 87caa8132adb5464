#include "orvella/ui/piano_roll/transform.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/editors/text/translation.hpp"
#include "piano_roll/clip_by_clip.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <type_traits>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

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

// Two doubles worked on lane by lane, each as a double alone.
using Pair = double __attribute__((vector_size(16)));
using PairBits = std::int64_t __attribute__((vector_size(16)));

// One step of the generator below. Each step is a linear map of the
// state's bits, so k_leap steps are one too: column i of k_leap_columns is
// where they take the state of bit i alone.
constexpr std::uint32_t xorshift_step(std::uint32_t s) noexcept {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}
constexpr std::size_t k_leap = 256;
constexpr std::array<std::uint32_t, 32> k_leap_columns = [] {
    std::array<std::uint32_t, 32> columns{};
    for (std::size_t i = 0; i < 32; ++i) {
        std::uint32_t s = std::uint32_t{ 1 } << i;
        for (std::size_t k = 0; k < k_leap; ++k)
            s = xorshift_step(s);
        columns[i] = s;
    }
    return columns;
}();

// The state k_leap steps after `s`.
std::uint32_t leap(std::uint32_t s) noexcept {
    std::uint32_t to = 0;
    for (std::size_t i = 0; i < 32; ++i)
        to ^= k_leap_columns[i] & (std::uint32_t{ 0 } - ((s >> i) & 1));
    return to;
}

// Marsaglia's 32-bit xorshift (13, 17, 5); a draw lies in (0, 1].
class Draws {
public:
    explicit Draws(std::uint32_t seed) : state_(seed == 0 ? 1 : seed) {}
    double next() noexcept { return of_state(next_state()); }
    std::uint32_t next_state() noexcept {
        state_ = xorshift_step(state_);
        return state_;
    }
    static double of_state(std::uint32_t state) noexcept { return static_cast<double>(state) / 4294967295.0; }
    double signed_next() noexcept { return signed_of(next()); }
    static double signed_of(double draw) noexcept { return 2.0 * draw - 1.0; }

    /** The next `count` draws into `out`, as many next() would give. */
    void fill(double* out, std::size_t count) noexcept;

private:
    std::uint32_t state_;
};

void Draws::fill(double* out, std::size_t count) noexcept {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Each step waits for the one before, a few operations in a row: four
    // runs of k_leap draws go side by side instead, each from the state the
    // run before it ends in, found by a leap. The states are exact in
    // doubles, and each lane's division is the one next() makes.
    const __m128i high_word = _mm_set1_epi32(0x43300000);
    const __m128d two_52 = _mm_set1_pd(4503599627370496.0);
    const __m128d largest = _mm_set1_pd(4294967295.0);
    for (; i + 4 * k_leap <= count; i += 4 * k_leap) {
        const std::uint32_t s1 = leap(state_);
        const std::uint32_t s2 = leap(s1);
        const std::uint32_t s3 = leap(s2);
        __m128i lanes = _mm_setr_epi32(static_cast<std::int32_t>(state_), static_cast<std::int32_t>(s1),
                                       static_cast<std::int32_t>(s2), static_cast<std::int32_t>(s3));
        double* const run = out + i;
        for (std::size_t k = 0; k < k_leap; ++k) {
            lanes = _mm_xor_si128(lanes, _mm_slli_epi32(lanes, 13));
            lanes = _mm_xor_si128(lanes, _mm_srli_epi32(lanes, 17));
            lanes = _mm_xor_si128(lanes, _mm_slli_epi32(lanes, 5));
            // 2^52 + state, exactly, less 2^52.
            const __m128d low = _mm_sub_pd(_mm_castsi128_pd(_mm_unpacklo_epi32(lanes, high_word)), two_52);
            const __m128d high = _mm_sub_pd(_mm_castsi128_pd(_mm_unpackhi_epi32(lanes, high_word)), two_52);
            const __m128d low_draws = _mm_div_pd(low, largest);
            const __m128d high_draws = _mm_div_pd(high, largest);
            _mm_storel_pd(run + k, low_draws);
            _mm_storeh_pd(run + k_leap + k, low_draws);
            _mm_storel_pd(run + 2 * k_leap + k, high_draws);
            _mm_storeh_pd(run + 3 * k_leap + k, high_draws);
        }
        state_ = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(lanes, 3)));
    }
#endif
    for (; i < count; ++i)
        out[i] = next();
}

double beat_of(const TempoContext& t, std::uint64_t sample) {
    return t.tempo.sample_to_beat(saturating_add(sample, t.offset), t.sample_rate);
}

std::uint64_t sample_of(const TempoContext& t, double beat) {
    return saturating_sub(t.tempo.beat_to_sample(t.sample_rate, beat > 0.0 ? beat : 0.0), t.offset);
}

// saturating_offset without a branch on the shift's sign, which Humanize
// draws at random for every note.
std::uint64_t offset_by(std::uint64_t position, std::int64_t shift) {
    const auto bits = static_cast<std::uint64_t>(shift);
    const std::uint64_t later = saturating_add(position, bits);
    const std::uint64_t earlier = saturating_sub(position, std::uint64_t{ 0 } - bits);
    return shift >= 0 ? later : earlier;
}

std::uint64_t samples_of_ms(double ms, std::uint32_t rate) { return saturate_u64(ms * rate / 1000.0); }

std::uint64_t at_least_shortest(std::uint64_t length) { return std::max(length, k_shortest_note); }

// Rounded half away from zero, then held to lo..hi (NaN gives lo).
std::uint8_t rounded_within(double value, double lo, double hi) {
    const double r = round_half_away_inline(value);
    if (!(r >= lo))
        return static_cast<std::uint8_t>(lo);
    return static_cast<std::uint8_t>(std::min(r, hi));
}

// rounded_within(value, 1, 127), which Humanize and Randomize run on every
// note: below 0 and past 255 the rounding only decides the bound, so it is
// taken on 0..255 alone, where the whole part and the fraction come apart
// exactly and the bounds are picks rather than branches.
std::uint8_t velocity_of(double value) {
    double held = value > 0.0 ? value : 0.0; // NaN too
    held = held < 255.0 ? held : 255.0;
    const auto whole = static_cast<std::int32_t>(held);
    std::int32_t rounded = whole + static_cast<std::int32_t>(held - whole >= 0.5);
    rounded = rounded > 1 ? rounded : 1;
    return static_cast<std::uint8_t>(rounded < 127 ? rounded : 127);
}

std::uint8_t key_within(std::int64_t key) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(key, 0, 127)); }

std::uint64_t scaled(std::uint64_t value, double factor) { return saturate_u64(static_cast<double>(value) * factor); }

// The valid targets, in target order.
template <class Visit>
void each_target(std::span<const std::size_t> targets, std::size_t count, Visit&& visit) {
    for (std::size_t t : targets)
        if (t < count)
            visit(t);
}

#if defined(__x86_64__)
// Whether this processor has the 512-bit vectors, with their 64-bit integer
// and double conversions and their 16-bit shuffles, that the wide paths
// below are written for.
bool has_wide_lanes() noexcept {
    static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                             __builtin_cpu_supports("popcnt");
    return wide;
}
#endif

// Whether a list never falls and whether it always rises, as
// std::is_sorted would tell without its early way out: one comparison pair
// a value and no branch on them, for the frame's check of every clip index
// and target of every preview.
struct Rise {
    bool never_falls;
    bool always_rises;
};

Rise rise_of(std::span<const std::size_t> values) {
    const std::size_t n = values.size();
    const std::size_t* v = values.data();
    bool falls = false;
    bool flat = false;
    std::size_t i = 1;
    // Four pairs a turn, for the loop's own cost.
    for (; i + 4 <= n; i += 4) {
        falls |= (v[i] < v[i - 1]) | (v[i + 1] < v[i]) | (v[i + 2] < v[i + 1]) | (v[i + 3] < v[i + 2]);
        flat |= (v[i] == v[i - 1]) | (v[i + 1] == v[i]) | (v[i + 2] == v[i + 1]) | (v[i + 3] == v[i + 2]);
    }
    for (; i < n; ++i) {
        falls |= v[i] < v[i - 1];
        flat |= v[i] == v[i - 1];
    }
    return { !falls, !falls && !flat };
}

#if defined(__x86_64__)
// consecutive's folds, eight values a vector and two vectors a turn, from
// `i` on, which it moves past them; nonzero when a value differs. The
// frame runs it on every target of every preview, and one value a fold
// keeps the processor busier than the memory it reads.
[[gnu::target("avx512f")]] std::size_t differences_wide(const std::size_t* v, std::size_t n, std::size_t& i) {
    const auto first = static_cast<long long>(v[0]);
    __m512i expected = _mm512_add_epi64(_mm512_set1_epi64(first), _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7));
    const __m512i eight = _mm512_set1_epi64(8);
    __m512i low = _mm512_setzero_si512();
    __m512i high = _mm512_setzero_si512();
    for (; i + 16 <= n; i += 16) {
        low = _mm512_or_si512(low, _mm512_xor_si512(_mm512_loadu_si512(v + i), expected));
        expected = _mm512_add_epi64(expected, eight);
        high = _mm512_or_si512(high, _mm512_xor_si512(_mm512_loadu_si512(v + i + 8), expected));
        expected = _mm512_add_epi64(expected, eight);
    }
    const __m512i folded = _mm512_or_si512(low, high);
    const auto differs = static_cast<std::size_t>(_mm512_test_epi64_mask(folded, folded));
    _mm256_zeroupper();
    return differs;
}
#endif

// Whether the values are first, first + 1, ... (the note editor's targets
// when nothing is selected): told by differences folded together, cheaper
// than rise_of's comparisons, which it spares.
bool consecutive(std::span<const std::size_t> values) {
    if (values.empty())
        return true;
    const std::size_t* v = values.data();
    const std::size_t n = values.size();
    const std::size_t first = v[0];
    // Four folds side by side: one alone waits on itself at every value.
    std::size_t differs[4] = { 0, 0, 0, 0 };
    std::size_t i = 0;
#if defined(__x86_64__)
    if (has_wide_lanes())
        differs[1] = differences_wide(v, n, i);
#endif
    for (; i + 4 <= n; i += 4)
        for (std::size_t j = 0; j < 4; ++j)
            differs[j] |= v[i + j] ^ (first + i + j);
    for (; i < n; ++i)
        differs[0] |= v[i] ^ (first + i);
    // A run that wraps past the largest index rises nowhere.
    return (differs[0] | differs[1] | differs[2] | differs[3]) == 0 && first + (n - 1) >= first;
}

#if defined(__x86_64__)
// run_end's walk, sixteen tags a turn, from `k` on: where it stopped, at
// the first tag that differs or where fewer than sixteen are left.
[[gnu::target("avx512f")]] std::size_t run_end_wide(const std::size_t* v, std::size_t n, std::size_t k,
                                                    std::size_t value) {
    const __m512i same = _mm512_set1_epi64(static_cast<long long>(value));
    for (; k + 16 <= n; k += 16) {
        const __mmask8 low = _mm512_cmpneq_epu64_mask(_mm512_loadu_si512(v + k), same);
        const __mmask8 high = _mm512_cmpneq_epu64_mask(_mm512_loadu_si512(v + k + 8), same);
        if ((low | high) != 0) {
            k += low != 0 ? static_cast<std::size_t>(__builtin_ctz(low))
                          : 8 + static_cast<std::size_t>(__builtin_ctz(high));
            break;
        }
    }
    _mm256_zeroupper();
    return k;
}
#endif

// The end of the run of tags equal to tags[from], from on: eight tags are
// folded together at a time, for the frame's walk over every note's clip
// index, where runs are thousands long.
std::size_t run_end(std::span<const std::size_t> tags, std::size_t from) {
    const std::size_t n = tags.size();
    const std::size_t* v = tags.data();
    const std::size_t value = v[from];
    std::size_t k = from + 1;
#if defined(__x86_64__)
    if (has_wide_lanes())
        k = run_end_wide(v, n, k, value);
#endif
    for (; k + 8 <= n; k += 8) {
        // Folded in pairs: one fold alone waits on itself at every tag.
        const std::size_t low = (v[k] ^ value) | (v[k + 1] ^ value) | (v[k + 2] ^ value) | (v[k + 3] ^ value);
        const std::size_t high = (v[k + 4] ^ value) | (v[k + 5] ^ value) | (v[k + 6] ^ value) | (v[k + 7] ^ value);
        if ((low | high) != 0)
            break;
    }
    while (k < n && v[k] == value)
        ++k;
    return k;
}

// The values f(0), f(1), ... as a range, for a list that is built in one
// pass: a resize and then the values would write every element twice.
template <class F>
class Generated {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::remove_cvref_t<std::invoke_result_t<const F&, std::size_t>>;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = value_type;

    Generated(const F& f, std::size_t i) : f_(&f), i_(i) {}
    value_type operator*() const { return (*f_)(i_); }
    value_type operator[](difference_type d) const { return (*f_)(i_ + static_cast<std::size_t>(d)); }
    Generated& operator++() {
        ++i_;
        return *this;
    }
    Generated operator++(int) {
        Generated old = *this;
        ++i_;
        return old;
    }
    Generated& operator--() {
        --i_;
        return *this;
    }
    Generated operator--(int) {
        Generated old = *this;
        --i_;
        return old;
    }
    Generated& operator+=(difference_type d) {
        i_ += static_cast<std::size_t>(d);
        return *this;
    }
    Generated& operator-=(difference_type d) {
        i_ -= static_cast<std::size_t>(d);
        return *this;
    }
    friend Generated operator+(Generated g, difference_type d) { return g += d; }
    friend Generated operator+(difference_type d, Generated g) { return g += d; }
    friend Generated operator-(Generated g, difference_type d) { return g -= d; }
    friend difference_type operator-(const Generated& a, const Generated& b) {
        return static_cast<difference_type>(a.i_ - b.i_);
    }
    friend bool operator==(const Generated& a, const Generated& b) { return a.i_ == b.i_; }
    friend auto operator<=>(const Generated& a, const Generated& b) { return a.i_ <=> b.i_; }

private:
    const F* f_;
    std::size_t i_;
};

// Appends f(0) .. f(count - 1), each written once.
template <class T, class F>
void append_generated(std::vector<T>& list, std::size_t count, const F& f) {
    list.insert(list.end(), Generated<F>(f, 0), Generated<F>(f, count));
}

#if defined(__x86_64__)
// shifted, sixteen values a turn, up to where fewer are left: the frame
// shifts every target of the clips after one that grew (Arpeggiate's).
[[gnu::target("avx512f")]] std::size_t shifted_wide(const std::size_t* values, std::size_t n, std::size_t shift,
                                                    std::size_t* out) {
    const __m512i by = _mm512_set1_epi64(static_cast<long long>(shift));
    std::size_t k = 0;
    for (; k + 16 <= n; k += 16) {
        _mm512_storeu_si512(out + k, _mm512_add_epi64(_mm512_loadu_si512(values + k), by));
        _mm512_storeu_si512(out + k + 8, _mm512_add_epi64(_mm512_loadu_si512(values + k + 8), by));
    }
    _mm256_zeroupper();
    return k;
}
#endif

// out[k] = values[k] + shift for k < n, wrapping round as size_t does.
void shifted(const std::size_t* values, std::size_t n, std::size_t shift, std::size_t* out) {
    std::size_t k = 0;
#if defined(__x86_64__)
    if (has_wide_lanes())
        k = shifted_wide(values, n, shift, out);
#endif
    for (; k < n; ++k)
        out[k] = values[k] + shift;
}

// Appends `count` elements, `block` over and over: the list copies a block
// in wide strokes, where a fill or a resize writes its elements one by one.
// Blocks stay within the size from which the C library copies with a string
// instruction, slower here than its wide copies.
template <class T, std::size_t N>
void append_blocks(std::vector<T>& list, std::size_t count, const std::array<T, N>& block) {
    static_assert(sizeof block <= 2048);
    for (std::size_t done = 0; done < count; done += N)
        list.insert(list.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(std::min(N, count - done)));
}

// Appends `count` copies of `value` (the frame's clip indexes).
void append_copies(std::vector<std::size_t>& list, std::size_t count, std::size_t value) {
    std::array<std::size_t, 256> block;
    block.fill(value);
    append_blocks(list, count, block);
}

// A stable sort that spares std::stable_sort's buffer on the few notes of a
// chord: Strum and Arpeggiate sort every chord of every frame's preview.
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

// An allocator that leaves the room it makes as it is (default
// initialisation): the scratch lists below are sized and then filled
// through pointers, and zeroed first they would be written twice at every
// frame of the preview.
template <class T>
struct Unfilled : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = Unfilled<U>;
    };
    Unfilled() = default;
    template <class U>
    Unfilled(const Unfilled<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <class T>
using Scratch = std::vector<T, Unfilled<T>>;

// Chords as one flat run of note indexes: chord i is
// order[starts[i]] .. order[starts[i + 1] - 1]. Strum and Arpeggiate walk
// thousands of chords per frame; one buffer spares a list per chord.
struct ChordRuns {
    Scratch<std::size_t> order{};
    Scratch<std::size_t> starts{};
    std::size_t count() const { return starts.empty() ? 0 : starts.size() - 1; }
    std::span<const std::size_t> chord(std::size_t i) const {
        return std::span<const std::size_t>(order).subspan(starts[i], starts[i + 1] - starts[i]);
    }
};

// The chords of the targets, or with `all` of every note in list order.
void chord_runs(std::span<const Note> notes, std::span<const std::size_t> targets, std::uint64_t tolerance,
                ChordRuns& runs, bool all = false) {
    // Filled through pointers: a push_back stores the list's end at every
    // note, as the notes could be the list.
    runs.order.resize(all ? notes.size() : targets.size());
    std::size_t* order = runs.order.data();
    std::size_t valid = 0;
    bool in_time = true;
    const auto add = [&](std::size_t t) {
        in_time = in_time && (valid == 0 || notes[order[valid - 1]].start <= notes[t].start);
        order[valid++] = t;
    };
    if (all) {
        for (std::size_t t = 0; t < notes.size(); ++t)
            add(t);
    } else {
        for (std::size_t t : targets)
            if (t < notes.size())
                add(t);
    }
    runs.order.resize(valid);
    // A clip's notes mostly come in time order: then the stable sort would
    // leave them as they are, and is skipped.
    const auto earlier = [&](std::size_t a, std::size_t b) { return notes[a].start < notes[b].start; };
    if (!in_time)
        std::stable_sort(runs.order.begin(), runs.order.end(), earlier);
    runs.starts.resize(valid + 1);
    std::size_t* starts = runs.starts.data();
    std::size_t chords = 0;
    std::uint64_t opened = 0;
    for (std::size_t i = 0; i < valid; ++i) {
        const std::uint64_t start = notes[order[i]].start;
        if (i == 0 || start - opened > tolerance) {
            starts[chords++] = i;
            opened = start;
        }
    }
    starts[chords++] = valid;
    runs.starts.resize(chords);
    if (runs.order.empty())
        runs.starts.clear();
}

ChordRuns chord_runs(std::span<const Note> notes, std::span<const std::size_t> targets, std::uint64_t tolerance) {
    ChordRuns runs;
    chord_runs(notes, targets, tolerance, runs);
    return runs;
}

// The draws of one seed, in order. The generator restarts from the seed for
// every clip, so every clip reads the same draws: the frame's clips share
// them instead of each running the generator again.
class SeedDraws {
public:
    // The first `count` draws of the seed.
    std::span<const double> first(std::uint32_t seed, std::size_t count) {
        if (!draws_ || seed != seed_) {
            draws_.emplace(seed);
            seed_ = seed;
            values_.clear();
        }
        if (const std::size_t from = values_.size(); from < count) {
            values_.resize(count);
            draws_->fill(values_.data() + from, count - from);
        }
        return std::span<const double>(values_).first(count);
    }

private:
    std::optional<Draws> draws_{};
    std::uint32_t seed_ = 0;
    Scratch<double> values_{};
};

// Humanize's whole velocity steps: `steps` is never past this either way.
constexpr std::int32_t k_most_steps = 1024;

// A velocity (0..255) moved by whole steps and held to 1..127, read at the
// velocity plus the steps plus k_most_steps: one load a note, where the two
// bounds cost two comparisons and two picks.
constexpr auto k_stepped_velocity = [] {
    std::array<std::uint8_t, 255 + 2 * k_most_steps + 1> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint8_t>(std::clamp(static_cast<std::int32_t>(i) - k_most_steps, 1, 127));
    return table;
}();

// What one run of the frame holds for all its clips: the shared draws and
// the lists the transformations reuse from clip to clip.
struct Setting {
    const TempoContext& tempo;
    const ScaleSetting& scale;
    SeedDraws draws{};
    ChordRuns chords{};
    Scratch<std::uint8_t> targeted{};
    // Humanize's change of the k-th target of a clip, the same in every
    // clip, worked out once from the k-th three draws, field by field (the
    // common case's loop reads eight notes' worth of each at a time): the
    // start's shift, the velocity's change, the same in whole steps (valid
    // when `whole`) and the length's factor.
    Scratch<std::int64_t> shifts{};
    Scratch<double> velocities{};
    Scratch<std::int64_t> steps{};
    Scratch<double> factors{};
    bool whole = true;  ///< every nudge's velocity change rounds as whole steps
    bool gentle = true; ///< every nudge's length factor lies in [0, 2), its shift within ±2^62
    // Arpeggiate's chords: where each starts in beats, its steps, the end
    // of its entries (the keys it plays, in playing order) and the lead
    // note's channel, chance and mute, which every note of it takes.
    struct Entry {
        std::uint8_t key;
        std::uint8_t velocity;
    };
    struct Arpeggio {
        double b0;
        std::uint64_t steps;
        std::size_t entries;
        std::uint8_t channel;
        std::uint8_t probability;
        bool muted;
    };
    Scratch<Entry> entries{};
    Scratch<Arpeggio> spans{};
    // The same for a whole clip under one tempo (arpeggiate_whole_clip):
    // where the chord's entries begin and end, and the lead's channel,
    // chance and mute as the bytes that follow a note's key and velocity.
    // Its first and last sample are kept apart, chord after chord, until
    // they are turned into beats eight chords at a time, and so are those
    // beats: the chord's start in beats, its steps, its first note among
    // the clip's arpeggio notes and whether every beat of it lands in
    // [0, 2^52) samples (1 or 0), a list each.
    struct WholeChord {
        std::size_t played;
        std::size_t entries;
        std::uint64_t tail;
    };
    Scratch<WholeChord> whole_chords{};
    Scratch<double> chord_beats{};
    Scratch<std::uint64_t> chord_steps{};
    Scratch<std::uint64_t> chord_firsts{};
    Scratch<std::uint8_t> chord_lanes{};
    Scratch<std::uint64_t> chord_starts{};
    Scratch<std::uint64_t> chord_ends{};
    // The wide scan's chords' first notes and lead bytes, and each note's
    // key and velocity, before they are put in playing order.
    Scratch<std::size_t> chord_heads{};
    Scratch<std::uint64_t> chord_tails{};
    Scratch<Entry> chord_keys{};
    // Room for the end of a clip's arpeggio past its last multiple of
    // eight notes, which the block writer fills in whole eights.
    std::vector<Note> arpeggio_block{};
};

// Turns a chord's keys, `round[0, count)` in playing order up, into the
// round the pattern plays: backwards for Down, and for Up and down followed
// by the way back without its ends. The round's length; the room must hold
// twice the keys.
constexpr std::size_t turned_round(Setting::Entry* round, std::size_t count, ArpeggioPattern pattern) {
    if (pattern == ArpeggioPattern::Down)
        std::reverse(round, round + count);
    std::size_t m = count;
    if (pattern == ArpeggioPattern::UpAndDown)
        for (std::size_t e = count >= 3 ? count - 2 : 0; e >= 1; --e)
            round[m++] = round[e];
    return m;
}

/** Puts a chord's keys, `entry[from, filled)` as read, in the order the
    arpeggio plays them: sorted by key (velocity breaking ties) unless played
    as they came, the octaves above added, turned round for Down and, for Up
    and down, followed by the way back without its ends. The end of the
    chord's entries; the room must hold twice its octaves' keys. */
std::size_t play_order(Setting::Entry* entry, std::size_t from, std::size_t filled, ArpeggioPattern pattern,
                       std::uint64_t octaves) {
    if (pattern != ArpeggioPattern::AsPlayed)
        sort_chord(entry + from, entry + filled, [](const Setting::Entry& a, const Setting::Entry& b) {
            return a.key != b.key ? a.key < b.key : a.velocity < b.velocity;
        });
    const std::size_t played = filled - from;
    for (std::uint64_t o = 1; o < octaves; ++o)
        for (std::size_t e = 0; e < played; ++e)
            entry[filled++] = { key_within(entry[from + e].key + 12 * static_cast<std::int64_t>(o)),
                                entry[from + e].velocity };
    return from + turned_round(entry + from, filled - from, pattern);
}

void run_kind(ClipWork& w, const QuantizeFields& f, const Setting& s) {
    quantize_note_list(w.notes, w.targets, s.tempo, f);
}

// The nudges of Humanize's common case, the k-th target's at [k].
struct GentleNudges {
    const std::int64_t* shift;
    const double* factor;
    const std::int64_t* steps;
};

// Humanize's common case for source[0, count), written to notes[0, count)
// (the same notes, or a copy's room) nudged by nudges[from + k]: whole
// velocity steps, shifts within ±2^62 and factors below 2. A start and a
// length below 2^62 then need no saturation but at 0: the shifted start is
// a signed sum, and the scaled length a product under 2^63, where a signed
// truncation is saturate_u64's.
void humanize_gently_one_by_one(Note* notes, const Note* source, std::size_t count, GentleNudges d,
                                std::size_t from) {
    constexpr std::uint64_t wide = std::uint64_t{ 1 } << 62;
    for (std::size_t k = 0; k < count; ++k) {
        Note n = source[k];
        const std::size_t j = from + k;
        n.velocity = k_stepped_velocity[static_cast<std::size_t>(n.velocity + d.steps[j] + k_most_steps)];
        if ((n.start | n.length) < wide) [[likely]] {
            const std::int64_t start = static_cast<std::int64_t>(n.start) + d.shift[j];
            n.start = static_cast<std::uint64_t>(start > 0 ? start : 0);
            n.length = at_least_shortest(static_cast<std::uint64_t>(static_cast<std::int64_t>(
                static_cast<double>(static_cast<std::int64_t>(n.length)) * d.factor[j])));
        } else {
            n.start = offset_by(n.start, d.shift[j]);
            n.length = at_least_shortest(scaled(n.length, d.factor[j]));
        }
        notes[k] = n;
    }
}

#if defined(__x86_64__)
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's vector headers start unmasked results from a value of their own
// left undefined on purpose, which its warning takes for a mistake.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Eight records of three 64-bit words (a note's start, length and last
// eight bytes; Humanize's three draws a target) taken apart from the three
// vectors of memory they take: word 3j + i of the 24 is lane j of part i,
// gathered from the first two vectors, then the third.
struct EightByThree {
    __m512i first;
    __m512i second;
    __m512i third;
};

[[gnu::target("avx512f,avx512dq")]] inline EightByThree load_eight_by_three(const void* at) {
    const char* const from = static_cast<const char*>(at);
    const __m512i x0 = _mm512_loadu_si512(from);
    const __m512i x1 = _mm512_loadu_si512(from + 64);
    const __m512i x2 = _mm512_loadu_si512(from + 128);
    return { _mm512_permutex2var_epi64(_mm512_permutex2var_epi64(x0, _mm512_setr_epi64(0, 3, 6, 9, 12, 15, 0, 0), x1),
                                       _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 10, 13), x2),
             _mm512_permutex2var_epi64(_mm512_permutex2var_epi64(x0, _mm512_setr_epi64(1, 4, 7, 10, 13, 0, 0, 0), x1),
                                       _mm512_setr_epi64(0, 1, 2, 3, 4, 8, 11, 14), x2),
             _mm512_permutex2var_epi64(_mm512_permutex2var_epi64(x0, _mm512_setr_epi64(2, 5, 8, 11, 14, 0, 0, 0), x1),
                                       _mm512_setr_epi64(0, 1, 2, 3, 4, 9, 12, 15), x2) };
}

// Eight notes' starts, lengths and last eight bytes (key, velocity, channel,
// chance, mute) put where the notes lie, as the three vectors of memory
// they take: S0 L0 T0 S1 L1 T1 S2 L2 | T2 S3 L3 T3 S4 L4 T4 S5 | L5 T5 S6 L6 T6 S7 L7 T7.
[[gnu::target("avx512f,avx512dq")]] inline void store_eight_notes(char* at, __m512i start, __m512i length,
                                                                   __m512i tail) {
    static_assert(sizeof(Note) == 24 && offsetof(Note, length) == 8 && offsetof(Note, key) == 16 &&
                  offsetof(Note, velocity) == 17 && offsetof(Note, channel) == 18 &&
                  offsetof(Note, probability) == 19 && offsetof(Note, muted) == 20);
    const __m512i y0 = _mm512_mask_permutexvar_epi64(
        _mm512_permutex2var_epi64(start, _mm512_setr_epi64(0, 8, 0, 1, 9, 0, 2, 10), length), 0x24,
        _mm512_setr_epi64(0, 0, 0, 0, 0, 1, 0, 0), tail);
    const __m512i y1 = _mm512_mask_permutexvar_epi64(
        _mm512_permutex2var_epi64(start, _mm512_setr_epi64(0, 3, 11, 0, 4, 12, 0, 5), length), 0x49,
        _mm512_setr_epi64(2, 0, 0, 3, 0, 0, 4, 0), tail);
    const __m512i y2 = _mm512_mask_permutexvar_epi64(
        _mm512_permutex2var_epi64(start, _mm512_setr_epi64(13, 0, 6, 14, 0, 7, 15, 0), length), 0x92,
        _mm512_setr_epi64(0, 5, 0, 0, 6, 0, 0, 7), tail);
    _mm512_storeu_si512(at, y0);
    _mm512_storeu_si512(at + 64, y1);
    _mm512_storeu_si512(at + 128, y2);
}

// The same eight notes at a time, where the processor converts between
// 64-bit integers and doubles a vector at a time: each lane does the one
// by one arithmetic exactly (the same conversions, rounding and product,
// the same bounds), on the notes' fields taken apart from their three
// vectors of memory and put back. Eight notes with a start or a length
// from 2^62 on go one by one.
[[gnu::target("avx512f,avx512dq")]] void humanize_gently_wide(Note* notes, const Note* source, std::size_t count,
                                                             GentleNudges d) {
    const __m512i wide = _mm512_set1_epi64(static_cast<std::int64_t>(~((std::uint64_t{ 1 } << 62) - 1)));
    const __m512i velocity_byte = _mm512_set1_epi64(0xff00);
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8) {
        const EightByThree fields = load_eight_by_three(source + k);
        const __m512i start = fields.first;
        const __m512i length = fields.second;
        const __m512i tail = fields.third;
        if (_mm512_test_epi64_mask(_mm512_or_si512(start, length), wide) != 0) [[unlikely]] {
            _mm256_zeroupper();
            humanize_gently_one_by_one(notes + k, source + k, 8, d, k);
            continue;
        }
        const __m512i moved =
            _mm512_max_epi64(_mm512_add_epi64(start, _mm512_loadu_si512(d.shift + k)), _mm512_setzero_si512());
        const __m512d product = _mm512_mul_pd(_mm512_cvtepi64_pd(length), _mm512_loadu_pd(d.factor + k));
        const __m512i shortest = _mm512_set1_epi64(static_cast<std::int64_t>(k_shortest_note));
        const __m512i scaled_length = _mm512_max_epi64(_mm512_cvttpd_epi64(product), shortest);
        __m512i velocity = _mm512_and_si512(_mm512_srli_epi64(tail, 8), _mm512_set1_epi64(0xff));
        velocity = _mm512_add_epi64(velocity, _mm512_loadu_si512(d.steps + k));
        velocity = _mm512_min_epi64(_mm512_max_epi64(velocity, _mm512_set1_epi64(1)), _mm512_set1_epi64(127));
        // The tail with its velocity byte from the new velocity's: (t & ~m) | (v & m).
        const __m512i new_tail = _mm512_ternarylogic_epi64(tail, velocity_byte, _mm512_slli_epi64(velocity, 8), 0xB8);
        store_eight_notes(reinterpret_cast<char*>(notes + k), moved, scaled_length, new_tail);
    }
    // Code without these instructions, as all the rest, runs slower after
    // them until the wide registers' upper halves are cleared.
    _mm256_zeroupper();
    humanize_gently_one_by_one(notes + k, source + k, count - k, d, k);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

void humanize_gently(Note* notes, const Note* source, std::size_t count, GentleNudges d) {
#if defined(__x86_64__)
    if (has_wide_lanes()) {
        humanize_gently_wide(notes, source, count, d);
        return;
    }
#endif
    humanize_gently_one_by_one(notes, source, count, d, 0);
}

// Humanize's nudges of targets [from, to): each target's start shift, its
// velocity change, the same in whole steps and its length factor, from its
// three draws u[3k], u[3k + 1], u[3k + 2]. `whole` and `gentle` are kept
// false once a nudge falls outside Setting's common case.
struct NudgeRun {
    const double* u;
    double shift;          ///< the largest start shift, in samples
    double velocity;       ///< the largest velocity change
    double length;         ///< the largest relative length change
    std::int64_t* shifts;
    double* velocities;
    std::int64_t* steps;
    double* factors;
};

void humanize_nudges_one_by_one(const NudgeRun& r, std::size_t from, std::size_t to, bool& whole, bool& gentle) {
    for (std::size_t k = from; k < to; ++k) {
        const double velocity = Draws::signed_of(r.u[3 * k + 1]) * r.velocity;
        // A velocity v (0..255) plus a change d below 1024 is rounded
        // as v + floor(d) + (its fraction >= 0.5): the sum is exact to
        // 2^-42, which decides no rounding but of a fraction within
        // 2^-40 under one half. Such a change, or a larger one, keeps
        // the sum in doubles for every note.
        std::int64_t steps = 0;
        if (std::fabs(velocity) <= static_cast<double>(k_most_steps)) {
            // floor(d) without a library call: below 2^31 in size the
            // truncation is exact, and one less for a negative fraction.
            const auto toward_zero = static_cast<std::int64_t>(velocity);
            const auto truncated = static_cast<double>(toward_zero);
            const std::int64_t down = toward_zero - static_cast<std::int64_t>(truncated > velocity);
            const double fraction = velocity - static_cast<double>(down);
            steps = down + static_cast<std::int64_t>(fraction >= 0.5);
            whole &= !(fraction < 0.5 && fraction >= 0.5 - 0x1p-40);
        } else {
            whole = false;
        }
        const double length = 1.0 + Draws::signed_of(r.u[3 * k + 2]) * r.length;
        const std::int64_t start = saturate_i64(Draws::signed_of(r.u[3 * k]) * r.shift);
        constexpr std::int64_t wide = std::int64_t{ 1 } << 62;
        gentle &= length >= 0.0 && length < 2.0 && start > -wide && start < wide;
        r.shifts[k] = start;
        r.velocities[k] = velocity;
        r.steps[k] = steps;
        r.factors[k] = length;
    }
}

#if defined(__x86_64__)
// The same eight targets at a time, each lane doing the one by one
// arithmetic exactly: the same products and differences, the truncations
// and conversions, the same comparisons (false for NaN), the same
// saturation; a lane whose change is out of whole steps' range works on 0,
// which gives no steps, as one by one.
[[gnu::target("avx512f,avx512dq")]] void humanize_nudges_wide(const NudgeRun& r, std::size_t from, std::size_t to,
                                                             bool& whole, bool& gentle) {
    const __m512d two = _mm512_set1_pd(2.0);
    const __m512d one = _mm512_set1_pd(1.0);
    const __m512d most_steps = _mm512_set1_pd(static_cast<double>(k_most_steps));
    const __m512d half = _mm512_set1_pd(0.5);
    const __m512d near_half = _mm512_set1_pd(0.5 - 0x1p-40);
    const __m512d limit = _mm512_set1_pd(9223372036854775808.0);
    const __m512d largest_velocity = _mm512_set1_pd(r.velocity);
    const __m512d largest_length = _mm512_set1_pd(r.length);
    const __m512d largest_shift = _mm512_set1_pd(r.shift);
    const __m512i one_step = _mm512_set1_epi64(1);
    const __m512i wide_above = _mm512_set1_epi64(std::int64_t{ 1 } << 62);
    const __m512i wide_below = _mm512_set1_epi64(-(std::int64_t{ 1 } << 62));
    __mmask8 all_whole = 0xff;
    __mmask8 all_gentle = 0xff;
    std::size_t k = from;
    for (; k + 8 <= to; k += 8) {
        // Target j's three draws are doubles 3j, 3j + 1 and 3j + 2 of the
        // 24 its eight targets read, laid out as the notes' fields are.
        const EightByThree draws = load_eight_by_three(r.u + 3 * k);
        const __m512d u0 = _mm512_castsi512_pd(draws.first);
        const __m512d u1 = _mm512_castsi512_pd(draws.second);
        const __m512d u2 = _mm512_castsi512_pd(draws.third);

        const __m512d velocity = _mm512_mul_pd(_mm512_sub_pd(_mm512_mul_pd(two, u1), one), largest_velocity);
        const __mmask8 in_steps = _mm512_cmp_pd_mask(_mm512_abs_pd(velocity), most_steps, _CMP_LE_OQ);
        const __m512d held = _mm512_maskz_mov_pd(in_steps, velocity);
        const __m512i toward_zero = _mm512_cvttpd_epi64(held);
        const __mmask8 above = _mm512_cmp_pd_mask(_mm512_cvtepi64_pd(toward_zero), held, _CMP_GT_OQ);
        const __m512i down = _mm512_mask_sub_epi64(toward_zero, above, toward_zero, one_step);
        const __m512d fraction = _mm512_sub_pd(held, _mm512_cvtepi64_pd(down));
        const __m512i steps =
            _mm512_mask_add_epi64(down, _mm512_cmp_pd_mask(fraction, half, _CMP_GE_OQ), down, one_step);
        const __mmask8 near = _mm512_cmp_pd_mask(fraction, half, _CMP_LT_OQ) &
                              _mm512_cmp_pd_mask(fraction, near_half, _CMP_GE_OQ);
        all_whole &= static_cast<__mmask8>(in_steps & ~near);

        const __m512d length = _mm512_add_pd(one, _mm512_mul_pd(_mm512_sub_pd(_mm512_mul_pd(two, u2), one), largest_length));
        const __m512d shift = _mm512_mul_pd(_mm512_sub_pd(_mm512_mul_pd(two, u0), one), largest_shift);
        __m512i start = _mm512_cvttpd_epi64(shift);
        start = _mm512_mask_mov_epi64(start, _mm512_cmp_pd_mask(shift, limit, _CMP_GE_OQ),
                                      _mm512_set1_epi64(INT64_MAX));
        start = _mm512_mask_mov_epi64(start, _mm512_cmp_pd_mask(shift, _mm512_sub_pd(_mm512_setzero_pd(), limit), _CMP_LE_OQ),
                                      _mm512_set1_epi64(INT64_MIN));
        start = _mm512_maskz_mov_epi64(_mm512_cmp_pd_mask(shift, shift, _CMP_ORD_Q), start);
        all_gentle &= static_cast<__mmask8>(_mm512_cmp_pd_mask(length, _mm512_setzero_pd(), _CMP_GE_OQ) &
                                            _mm512_cmp_pd_mask(length, two, _CMP_LT_OQ) &
                                            _mm512_cmpgt_epi64_mask(start, wide_below) &
                                            _mm512_cmpgt_epi64_mask(wide_above, start));
        _mm512_storeu_si512(r.shifts + k, start);
        _mm512_storeu_pd(r.velocities + k, velocity);
        _mm512_storeu_si512(r.steps + k, steps);
        _mm512_storeu_pd(r.factors + k, length);
    }
    _mm256_zeroupper();
    whole &= all_whole == 0xff;
    gentle &= all_gentle == 0xff;
    humanize_nudges_one_by_one(r, k, to, whole, gentle);
}
#endif

void run_kind(ClipWork& w, const HumanizeFields& f, Setting& s) {
    if (const std::size_t count = w.targets.size(), done = s.shifts.size(); done < count) {
        // Three draws a target: the start's, the velocity's, the length's.
        const std::span<const double> u = s.draws.first(f.seed, 3 * count);
        s.shifts.resize(count);
        s.velocities.resize(count);
        s.steps.resize(count);
        s.factors.resize(count);
        const NudgeRun r{ u.data(),       static_cast<double>(samples_of_ms(f.timing_ms, s.tempo.sample_rate)),
                          f.velocity,     f.length,
                          s.shifts.data(), s.velocities.data(),
                          s.steps.data(), s.factors.data() };
#if defined(__x86_64__)
        if (has_wide_lanes())
            humanize_nudges_wide(r, done, count, s.whole, s.gentle);
        else
#endif
            humanize_nudges_one_by_one(r, done, count, s.whole, s.gentle);
    }
    if (w.all_targeted && s.whole && s.gentle) {
        // The common case on its own, over the clip's notes in order, a
        // block at a time: the notes the clip is handed are copied in and
        // changed there while the block is in the nearest cache. Made room
        // for by a resize instead, every note would be written once more
        // with its defaults, a cost as large as the copy's.
        constexpr std::size_t k_block = 512;
        const std::size_t count = w.source.empty() ? w.notes.size() - w.base : w.source.size();
        for (std::size_t from = 0; from < count; from += k_block) {
            const std::size_t block = std::min(k_block, count - from);
            if (!w.source.empty())
                w.notes.insert(w.notes.end(), w.source.data() + from, w.source.data() + from + block);
            Note* const at = w.notes.data() + w.base + from;
            humanize_gently(at, at, block, { s.shifts.data() + from, s.factors.data() + from, s.steps.data() + from });
        }
        return;
    }
    if (!w.source.empty())
        w.notes.insert(w.notes.end(), w.source.begin(), w.source.end());
    const auto velocity = [&s](std::uint8_t v, std::size_t k) {
        if (!s.whole)
            return velocity_of(v + s.velocities[k]);
        return k_stepped_velocity[static_cast<std::size_t>(v + s.steps[k] + k_most_steps)];
    };
    std::size_t k = 0;
    each_target(w.targets, w.notes.size(), [&](std::size_t t) {
        Note& n = w.notes[t];
        n.start = offset_by(n.start, s.shifts[k]);
        n.velocity = velocity(n.velocity, k);
        n.length = at_least_shortest(scaled(n.length, s.factors[k]));
        ++k;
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

// A whole clip's chords' starts in beats, steps, first notes among its
// arpeggio's and whether they are worked in the lanes, a list each.
struct ChordTimes {
    double* b0;
    std::uint64_t* steps;
    std::uint64_t* first;
    std::uint8_t* lanes;
};

// The notes of a clip's arpeggios under one tempo, one after another, for
// the single insert that puts them in the result: each note is worked out
// as the insert reads it, so none is written twice. Stepping on is a step
// of the chord; a jump looks the chord up first. The iterator carries what
// it reads by value, so the loop keeps it in registers: the notes' byte
// fields could alias anything it pointed to.
class ArpeggioNotes {
public:
    struct Shared {
        const Setting::WholeChord* chords;
        ChordTimes times;
        std::size_t chord_count;
        const Setting::Entry* entries;
        BeatToSample::Under under;
        double step;
        double gate;
        std::uint64_t offset;
        double offset_samples; ///< the offset, exact, for chords in lanes
    };

    using iterator_category = std::random_access_iterator_tag;
    using value_type = Note;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Note;

    ArpeggioNotes(const Shared& shared, std::uint64_t k) : shared_(shared) { seek(k); }

    // Inlined into the insert's loop, which it is nearly all of: called, it
    // would pass every note through memory.
    [[gnu::always_inline]] Note operator*() const {
        const Setting::Entry& e = shared_.entries[played_ + next_];
        // A step's start and end go side by side through the same
        // operations, lane by lane: one division for both.
        const BeatToSample::Under& u = shared_.under;
        const Pair zero = { 0.0, 0.0 };
        Pair beats = b0_ + Pair{ at_, at_ + shared_.gate } * step_;
        beats = beats > zero ? beats : zero;
        const Pair x = u.rate * (u.seconds + (beats - u.beat) * 60.0 / u.bpm);
        std::uint64_t on;
        std::uint64_t length;
        if (lanes_) {
            // rounded_u64 and the offset taken off, in the lanes: for x in
            // [0, 2^52) adding and taking off 2^52 rounds to the nearest
            // whole number, a tie to the even one. Half away from zero
            // differs only at a tie rounded down, where x is left exactly
            // one half above (the difference is exact): one comparison adds
            // the one back. Whole numbers below 2^53 then subtract exactly.
            constexpr Pair big = { 0x1p52, 0x1p52 };
            constexpr Pair one = { 1.0, 1.0 };
            constexpr Pair half = { 0.5, 0.5 };
            const Pair nearest = (x + big) - big;
            const Pair up = (Pair)((PairBits)one & (PairBits)(x - nearest == half));
            Pair sample = nearest + up - shared_.offset_samples;
            sample = sample > zero ? sample : zero;
            const double span = sample[1] - sample[0];
            on = static_cast<std::uint64_t>(static_cast<std::int64_t>(sample[0]));
            length = static_cast<std::uint64_t>(
                static_cast<std::int64_t>(span > static_cast<double>(k_shortest_note) ? span : k_shortest_note));
        } else {
            on = saturating_sub(rounded_u64(x[0]), shared_.offset);
            length = at_least_shortest(saturating_sub(saturating_sub(rounded_u64(x[1]), shared_.offset), on));
        }
        const std::uint64_t bytes = tail_ | e.key | std::uint64_t{ e.velocity } << 8;
        return Note{ .start = on,
                     .length = length,
                     .key = static_cast<std::uint8_t>(bytes),
                     .velocity = static_cast<std::uint8_t>(bytes >> 8),
                     .channel = static_cast<std::uint8_t>(bytes >> 16),
                     .probability = static_cast<std::uint8_t>(bytes >> 24),
                     .muted = ((bytes >> 32) & 1) != 0 };
    }
    Note operator[](difference_type d) const { return *(*this + d); }

    ArpeggioNotes& operator++() {
        if (++k_ == end_) {
            if (++chord_ < shared_.chord_count)
                enter(0, 0);
        } else {
            next_ = next_ + 1 == m_ ? 0 : next_ + 1;
            // Counted in doubles, exact: the steps stay far below 2^53.
            at_ += 1.0;
        }
        return *this;
    }
    ArpeggioNotes operator++(int) {
        ArpeggioNotes old = *this;
        ++*this;
        return old;
    }
    ArpeggioNotes& operator--() { return *this -= 1; }
    ArpeggioNotes operator--(int) {
        ArpeggioNotes old = *this;
        --*this;
        return old;
    }
    ArpeggioNotes& operator+=(difference_type d) {
        seek(k_ + static_cast<std::uint64_t>(d));
        return *this;
    }
    ArpeggioNotes& operator-=(difference_type d) {
        seek(k_ - static_cast<std::uint64_t>(d));
        return *this;
    }
    friend ArpeggioNotes operator+(ArpeggioNotes a, difference_type d) { return a += d; }
    // The rest of what a random-access iterator offers, which the insert
    // happens not to use.
    [[maybe_unused]] friend ArpeggioNotes operator+(difference_type d, ArpeggioNotes a) { return a += d; }
    [[maybe_unused]] friend ArpeggioNotes operator-(ArpeggioNotes a, difference_type d) { return a -= d; }
    friend difference_type operator-(const ArpeggioNotes& a, const ArpeggioNotes& b) {
        return static_cast<difference_type>(a.k_ - b.k_);
    }
    friend bool operator==(const ArpeggioNotes& a, const ArpeggioNotes& b) { return a.k_ == b.k_; }
    [[maybe_unused]] friend auto operator<=>(const ArpeggioNotes& a, const ArpeggioNotes& b) { return a.k_ <=> b.k_; }

private:
    // Note k of the clip's arpeggios: its chord is the last one starting at
    // or before it; past the last note, nothing is read.
    void seek(std::uint64_t k) {
        const std::uint64_t* const first = shared_.times.first;
        chord_ = static_cast<std::size_t>(std::upper_bound(first, first + shared_.chord_count, k) - first);
        if (chord_ != 0 && k - first[chord_ - 1] < shared_.times.steps[chord_ - 1]) {
            --chord_;
            const Setting::WholeChord& a = shared_.chords[chord_];
            const std::uint64_t step = k - first[chord_];
            enter(step, static_cast<std::size_t>(step % (a.entries - a.played)));
        } else {
            chord_ = shared_.chord_count;
        }
        k_ = k;
    }
    // The current chord from its step `step` on, which plays entry `next`.
    void enter(std::uint64_t step, std::size_t next) {
        const Setting::WholeChord& a = shared_.chords[chord_];
        at_ = static_cast<double>(step);
        step_ = Pair{ shared_.step, shared_.step };
        const ChordTimes& times = shared_.times;
        b0_ = Pair{ times.b0[chord_], times.b0[chord_] };
        end_ = times.first[chord_] + times.steps[chord_];
        played_ = a.played;
        m_ = a.entries - a.played;
        next_ = next;
        tail_ = a.tail;
        lanes_ = times.lanes[chord_] != 0;
    }

    Shared shared_;
    std::uint64_t k_ = 0;
    std::size_t chord_ = 0;
    // Both lanes' start of the chord in beats and the step, set out once a
    // chord rather than at every note.
    Pair b0_ = { 0.0, 0.0 };
    Pair step_ = { 0.0, 0.0 };
    double at_ = 0.0; ///< the step within the chord
    std::uint64_t end_ = 0;
    std::size_t played_ = 0;
    std::size_t m_ = 1;
    std::size_t next_ = 0;
    std::uint64_t tail_ = 0;
    bool lanes_ = false;
};

#if defined(__x86_64__)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// A clip's arpeggio notes eight at a time, across the chords rather than
// chord by chord (a chord has a few steps): a block at a time, each note's
// chord start, step and bytes are laid out first, then worked out as
// ArpeggioNotes works a chord in the lanes, lane by lane the same
// operations in the same order (its pairs of start and end are two lanes
// here too). `out[0, count)` are notes `k` on, and the room goes on to the
// next multiple of eight; the walk through the chords goes on past them.
// False, with nothing written, for a block holding a chord outside the
// lanes, which the iterator then writes.
struct ArpeggioWalk {
    std::size_t chord = 0;
    std::uint64_t in_chord = 0;
    std::size_t next = 0;
};
constexpr std::size_t k_arpeggio_block = 512;

// The round of a chord whose keys, read in order, are its playing order up:
// turned_round on a copy of them.
constexpr std::size_t chord_round(const Setting::Entry* keys, std::size_t count, ArpeggioPattern pattern,
                                  Setting::Entry* round) {
    std::copy(keys, keys + count, round);
    return turned_round(round, count, pattern);
}

// The same round of a chord of up to eight keys as the places in it of the
// keys read, for one 16-bit shuffle.
struct RoundOrder {
    alignas(32) std::array<std::uint16_t, 16> places{};
    std::size_t length = 0;
};
using RoundOrders = std::array<RoundOrder, 9>; ///< by the chord's keys

constexpr RoundOrders round_orders(ArpeggioPattern pattern) {
    RoundOrders orders{};
    for (std::size_t count = 0; count <= 8; ++count) {
        std::array<Setting::Entry, 16> places{};
        for (std::size_t e = 0; e < count; ++e)
            places[e].key = static_cast<std::uint8_t>(e);
        std::array<Setting::Entry, 16> round{};
        RoundOrder& order = orders[count];
        order.length = chord_round(places.data(), count, pattern, round.data());
        for (std::size_t e = 0; e < order.length; ++e)
            order.places[e] = round[e].key;
    }
    return orders;
}

const RoundOrders& round_orders_of(ArpeggioPattern pattern) {
    static constexpr RoundOrders up = round_orders(ArpeggioPattern::Up);
    static constexpr RoundOrders down = round_orders(ArpeggioPattern::Down);
    static constexpr RoundOrders up_and_down = round_orders(ArpeggioPattern::UpAndDown);
    return pattern == ArpeggioPattern::Down ? down : pattern == ArpeggioPattern::UpAndDown ? up_and_down : up;
}

// A whole clip's chords as the wide scan left them, their keys in the
// order read: chord k's keys are keys[heads[k], heads[k + 1]), its lead's
// bytes tails[k]. The block writer puts each chord's keys in playing order
// as it lays the chord out; a chord of more than eight keys takes its
// round in `spare`, which holds twice the clip's notes.
struct ChordKeys {
    const std::size_t* heads;
    const std::uint64_t* tails;
    const Setting::Entry* keys;
    ArpeggioPattern pattern;
    const RoundOrders* orders;
    Setting::Entry* spare;
};

// Beats' samples, rounded and the offset taken off, as ArpeggioNotes's lanes
// work them out. The lanes only take beats whose samples lie in [0, 2^52),
// where a whole part and its fraction come apart exactly, so half away from
// zero is the whole part plus one from a fraction of a half on; and with no
// offset nothing falls below 0 to be held there. The tempo's values in
// every lane, set out once a block: read from the shared record, they
// would be read again for every eight notes, as the notes' stores could
// change them.
struct LaneTempo {
    __m512d rate;
    __m512d seconds;
    __m512d beat;
    __m512d bpm;
    __m512d offset;
};

template <bool Offset>
[[gnu::target("avx512f,avx512dq")]] inline __m512d lane_samples(__m512d beats, const LaneTempo& u) {
    const __m512d zero = _mm512_setzero_pd();
    beats = _mm512_max_pd(beats, zero);
    const __m512d x = _mm512_mul_pd(
        u.rate, _mm512_add_pd(u.seconds, _mm512_div_pd(_mm512_mul_pd(_mm512_sub_pd(beats, u.beat), _mm512_set1_pd(60.0)),
                                                       u.bpm)));
    const __m512d whole = _mm512_roundscale_pd(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m512d rounded =
        _mm512_mask_add_pd(whole, _mm512_cmp_pd_mask(_mm512_sub_pd(x, whole), _mm512_set1_pd(0.5), _CMP_GE_OQ), whole,
                           _mm512_set1_pd(1.0));
    if constexpr (!Offset)
        return rounded;
    return _mm512_max_pd(_mm512_sub_pd(rounded, u.offset), zero);
}

// The notes of a laid out block worked out, eight at a time.
template <bool Offset>
[[gnu::target("avx512f,avx512dq")]] inline void arpeggio_lanes(Note* out, std::size_t count, const double* b0,
                                                               const double* at, const std::uint64_t* bytes,
                                                               const ArpeggioNotes::Shared& shared) {
    const __m512d step = _mm512_set1_pd(shared.step);
    const __m512d gate = _mm512_set1_pd(shared.gate);
    const __m512d shortest = _mm512_set1_pd(static_cast<double>(k_shortest_note));
    const BeatToSample::Under& u = shared.under;
    const LaneTempo tempo{ .rate = _mm512_set1_pd(u.rate),
                           .seconds = _mm512_set1_pd(u.seconds),
                           .beat = _mm512_set1_pd(u.beat),
                           .bpm = _mm512_set1_pd(u.bpm),
                           .offset = _mm512_set1_pd(shared.offset_samples) };
    for (std::size_t i = 0; i < count; i += 8) {
        const __m512d b = _mm512_load_pd(b0 + i);
        const __m512d a = _mm512_load_pd(at + i);
        const __m512d on = lane_samples<Offset>(_mm512_add_pd(b, _mm512_mul_pd(a, step)), tempo);
        const __m512d off =
            lane_samples<Offset>(_mm512_add_pd(b, _mm512_mul_pd(_mm512_add_pd(a, gate), step)), tempo);
        const __m512i start = _mm512_cvttpd_epi64(on);
        const __m512i length = _mm512_cvttpd_epi64(_mm512_max_pd(_mm512_sub_pd(off, on), shortest));
        const __m512i tail = _mm512_load_si512(bytes + i);
        store_eight_notes(reinterpret_cast<char*>(out + i), start, length, tail);
    }
}

[[gnu::target("avx512f,avx512dq,avx512bw,avx512vl")]] bool arpeggio_block_wide(Note* out, std::size_t count,
                                                                              const ArpeggioNotes::Shared& shared,
                                                                              const ChordKeys* from_keys,
                                                                              ArpeggioWalk& walk) {
    // Laid out eight notes at a time, the lanes past a chord's notes
    // overwritten by the next chord's: hence the room for eight more.
    alignas(64) double b0[k_arpeggio_block + 8];
    alignas(64) double at[k_arpeggio_block + 8];
    alignas(64) std::uint64_t bytes[k_arpeggio_block + 8];
    // A chord's round put in order from its keys, and room for the eight
    // entries read from its last.
    alignas(32) Setting::Entry round[16 + 8]{};
    static_assert(sizeof(Setting::Entry) == 2 && offsetof(Setting::Entry, velocity) == 1);
    const __m512d counting = _mm512_setr_pd(0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0);
    // The walk and the lists in locals: read through the caller's records,
    // every chord would read them again, as a bigger chord's round (a copy
    // the library makes) could change anything they point to.
    std::size_t chord = walk.chord;
    std::uint64_t in_chord = walk.in_chord;
    std::size_t next = walk.next;
    const Setting::WholeChord* const chords = shared.chords;
    const Setting::Entry* const entries = shared.entries;
    const double* const chord_beats = shared.times.b0;
    const std::uint64_t* const chord_steps = shared.times.steps;
    const std::uint8_t* const chord_lanes = shared.times.lanes;
    const bool read_keys = from_keys != nullptr;
    const ChordKeys keys_read = read_keys ? *from_keys : ChordKeys{};
    const std::size_t first_chord = chord;
    const std::size_t chord_count = shared.chord_count;
    for (std::size_t i = 0; i < count;) {
        // A run of chords alike, as many keys and steps as the one it starts
        // with, which plays a key a step and fills eight notes with two or
        // more whole chords (1, 2 or 4 steps): laid out eight notes at a
        // time, which chord, step and key of the run each lane takes being
        // the same in every eight, where chord by chord each chord costs
        // about as much as the eight do (a chord of eight steps is one eight
        // either way). It is tried where the next chord is alike too, so a
        // lone chord pays only that; each eight asks only whether its chords
        // are alike. The lists are read eight chords (and sixteen keys) on.
        if (read_keys && in_chord == 0 && i + 8 <= count && chord + 1 < chord_count) {
            const std::size_t* const heads = keys_read.heads;
            const std::uint64_t steps = chord_steps[chord];
            const std::size_t keys = heads[chord + 1] - heads[chord];
            const std::size_t whole = steps == 0 ? 0 : 8 / steps;
            if (std::has_single_bit(steps) && steps <= 4 && keys <= 8 && whole * keys <= 16 &&
                steps <= (*keys_read.orders)[keys].length && chord_steps[chord + 1] == steps &&
                heads[chord + 2] - heads[chord + 1] == keys) {
                const auto shift = static_cast<unsigned>(std::countr_zero(steps));
                const __m512i lane = _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7);
                const __m512i off = _mm512_srli_epi64(lane, shift);
                const __m512i step = _mm512_and_si512(lane, _mm512_set1_epi64(static_cast<std::int64_t>(steps - 1)));
                const __m512d step_at = _mm512_cvtepi64_pd(step);
                const __m128i places =
                    _mm_load_si128(reinterpret_cast<const __m128i*>((*keys_read.orders)[keys].places.data()));
                // A lane's key among the run's from its chord's first: its
                // chord's keys on, and its step's place in the round.
                const __m256i index = _mm256_castsi128_si256(_mm_add_epi16(
                    _mm_mullo_epi16(_mm512_cvtepi64_epi16(off), _mm_set1_epi16(static_cast<std::int16_t>(keys))),
                    _mm_permutexvar_epi16(_mm512_cvtepi64_epi16(step), places)));
                const auto touched = static_cast<__mmask8>((1u << whole) - 1);
                const __m512i run_steps = _mm512_set1_epi64(static_cast<std::int64_t>(steps));
                const __m512i run_keys = _mm512_set1_epi64(static_cast<std::int64_t>(keys));
                while (i + 8 <= count && chord + whole <= chord_count) {
                    const __m512i first_keys = _mm512_loadu_si512(heads + chord);
                    const __m512i key_spans = _mm512_sub_epi64(_mm512_loadu_si512(heads + chord + 1), first_keys);
                    if ((_mm512_mask_cmpneq_epu64_mask(touched, _mm512_loadu_si512(chord_steps + chord), run_steps) |
                         _mm512_mask_cmpneq_epu64_mask(touched, key_spans, run_keys)) != 0)
                        break;
                    _mm512_storeu_pd(b0 + i, _mm512_permutexvar_pd(off, _mm512_loadu_pd(chord_beats + chord)));
                    _mm512_storeu_pd(at + i, step_at);
                    const __m256i read =
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys_read.keys + heads[chord]));
                    const __m128i played = _mm256_castsi256_si128(_mm256_permutexvar_epi16(index, read));
                    const __m512i lead = _mm512_permutexvar_epi64(off, _mm512_loadu_si512(keys_read.tails + chord));
                    _mm512_storeu_si512(bytes + i, _mm512_or_si512(_mm512_cvtepu16_epi64(played), lead));
                    i += 8;
                    chord += whole;
                }
                if (i == count)
                    break;
            }
        }
        const Setting::WholeChord& c = chords[chord];
        const double chord_b0 = chord_beats[chord];
        const std::uint64_t steps = chord_steps[chord];
        // The chord's round and its first eight entries: from the keys as
        // read, a chord of up to eight in one shuffle, or from the entries.
        const Setting::Entry* played = round;
        std::size_t m = 0;
        std::uint64_t tail_bytes = 0;
        __m128i first = _mm_setzero_si128();
        const Setting::Entry* read = nullptr;
        const RoundOrder* order = nullptr;
        if (read_keys) {
            const std::size_t head = keys_read.heads[chord];
            const std::size_t keys = keys_read.heads[chord + 1] - head;
            tail_bytes = keys_read.tails[chord];
            read = keys_read.keys + head;
            if (keys <= 8) {
                order = &(*keys_read.orders)[keys];
                m = order->length;
                first = _mm_permutexvar_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(order->places.data())),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(read)));
            } else {
                played = keys_read.spare;
                m = chord_round(read, keys, keys_read.pattern, keys_read.spare);
                first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(played));
            }
        } else {
            played = entries + c.played;
            m = c.entries - c.played;
            tail_bytes = c.tail;
            first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(played));
        }
        const __m512i tail = _mm512_set1_epi64(static_cast<std::int64_t>(tail_bytes));
        // The usual chord, a few steps that play each entry at most once,
        // begun and ended in this block: one group of lanes, laid out whole.
        if (in_chord == 0 && steps <= 8 && steps <= m && steps <= count - i) {
            _mm512_storeu_pd(b0 + i, _mm512_set1_pd(chord_b0));
            _mm512_storeu_pd(at + i, counting);
            _mm512_storeu_si512(bytes + i, _mm512_or_si512(_mm512_cvtepu16_epi64(first), tail));
            i += static_cast<std::size_t>(steps);
            ++chord;
            continue;
        }
        if (played == round) {
            const __m256i keys = _mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(read)));
            _mm256_store_si256(reinterpret_cast<__m256i*>(round),
                               _mm256_permutexvar_epi16(
                                   _mm256_load_si256(reinterpret_cast<const __m256i*>(order->places.data())), keys));
        }
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(steps - in_chord, count - i));
        // The steps within the chord count exactly in doubles: the list
        // holds far fewer than 2^53 notes.
        const __m512d b = _mm512_set1_pd(chord_b0);
        for (std::size_t j = 0; j < take; j += 8) {
            _mm512_storeu_pd(b0 + i + j, b);
            _mm512_storeu_pd(at + i + j, _mm512_add_pd(_mm512_set1_pd(static_cast<double>(in_chord + j)), counting));
        }
        // A note's last eight bytes are the lead's with the entry's key and
        // velocity, the entry's two bytes in the lowest two: up to eight
        // entries at a time, as far as the chord's round of them goes.
        for (std::size_t j = 0; j < take;) {
            const __m512i keys =
                _mm512_cvtepu16_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(played + next)));
            _mm512_storeu_si512(bytes + i + j, _mm512_or_si512(keys, tail));
            const std::size_t piece = std::min({ take - j, m - next, std::size_t{ 8 } });
            j += piece;
            next += piece;
            if (next == m)
                next = 0;
        }
        i += take;
        in_chord += take;
        if (in_chord == steps) {
            ++chord;
            in_chord = 0;
            next = 0;
        }
    }
    walk.chord = chord;
    walk.in_chord = in_chord;
    walk.next = next;
    // Whether every chord the block holds is worked in the lanes, asked
    // once a block: asked chord by chord, the answer would be carried from
    // each to the next through memory.
    const std::uint8_t* const lanes_end = chord_lanes + chord + (in_chord != 0 ? 1 : 0);
    if (std::find(chord_lanes + first_chord, lanes_end, std::uint8_t{ 0 }) != lanes_end)
        return false;
    // The last group's lanes past the block's notes work on nothing that
    // matters and are not kept.
    for (std::size_t i = count; i % 8 != 0; ++i) {
        b0[i] = 0.0;
        at[i] = 0.0;
        bytes[i] = 0;
    }
    if (shared.offset == 0)
        arpeggio_lanes<false>(out, count, b0, at, bytes, shared);
    else
        arpeggio_lanes<true>(out, count, b0, at, bytes, shared);
    _mm256_zeroupper();
    return true;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// A chord's start in beats and its steps, from its first and last sample,
// and whether its beats land in the lanes (lane_limit), under one tempo.
struct ChordBeats {
    double rate;
    double seconds;
    double bpm;
    double beat;
    double step_floor;
    double step;
    double gate;
    double lane_limit;
    std::uint64_t offset;

    void one(std::uint64_t c0, std::uint64_t c1, double& b0, std::uint64_t& steps, std::uint8_t& lanes) const {
        const Pair samples = { static_cast<double>(saturating_add(c0, offset)),
                               static_cast<double>(saturating_add(c1, offset)) };
        const Pair beats = (samples / rate - seconds) * bpm / 60.0 + beat;
        b0 = beats[0];
        steps = std::max<std::uint64_t>(rounded_u64((beats[1] - beats[0]) / step_floor), 1);
        // The chord's last beat, the end of its last step, as the lanes
        // work it out.
        const double last = b0 + (static_cast<double>(static_cast<std::int64_t>(steps - 1)) + gate) * step;
        lanes = (last > 0.0 ? last : 0.0) <= lane_limit ? 1 : 0;
    }
};

#if defined(__x86_64__)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Eight samples' beats as ChordBeats works them out, lane by lane: the
// same saturating sum, conversion (to nearest, as a cast does) and
// operations in the same order, each division exact.
[[gnu::target("avx512f,avx512dq")]] inline __m512d eight_beats(__m512i samples, const ChordBeats& b) {
    __m512i sum = _mm512_add_epi64(samples, _mm512_set1_epi64(static_cast<std::int64_t>(b.offset)));
    sum = _mm512_mask_mov_epi64(sum, _mm512_cmplt_epu64_mask(sum, samples), _mm512_set1_epi64(-1));
    const __m512d seconds = _mm512_sub_pd(_mm512_div_pd(_mm512_cvtepu64_pd(sum), _mm512_set1_pd(b.rate)),
                                          _mm512_set1_pd(b.seconds));
    return _mm512_add_pd(_mm512_div_pd(_mm512_mul_pd(seconds, _mm512_set1_pd(b.bpm)), _mm512_set1_pd(60.0)),
                         _mm512_set1_pd(b.beat));
}

// The chords' starts from `at` on, eight of them as far as there are; the
// lanes past the last chord hold 0 (nothing past it is read), whose beats
// an end takes only where it is 0 too.
[[gnu::target("avx512f")]] inline __m512i eight_starts(const std::uint64_t* c0, std::size_t at, std::size_t chords) {
    const std::size_t left = at < chords ? chords - at : 0;
    const auto lanes = static_cast<__mmask8>(left >= 8 ? 0xff : (1u << left) - 1);
    return _mm512_maskz_loadu_epi64(lanes, c0 + at);
}

// ChordBeats::one for the chords eight at a time, where the divisions of
// one chord would otherwise wait on the divider one by one; the steps
// rounded in the lanes where rounded_u64 truncates (above 0, below 2^52),
// any other one as it rounds them. Each chord's first note is the count
// `written` of the notes before it, which goes on past them. The chords
// done: all but the last seven at most.
[[gnu::target("avx512f,avx512dq")]] std::size_t chord_beats_wide(const std::uint64_t* c0, const std::uint64_t* c1,
                                                                const ChordTimes& times, std::size_t chords,
                                                                const ChordBeats& b, std::uint64_t& written) {
    const __m512d zero = _mm512_setzero_pd();
    const __m512i one = _mm512_set1_epi64(1);
    // In a local: the chords' lists could otherwise be the count.
    std::uint64_t so_far = written;
    std::size_t i = 0;
    // Held chords end where the next begins, and their spans repeat: the
    // beats of the starts are worked out a group ahead, so that ends equal
    // to the next starts take theirs, and a span equal to the last one (bit
    // for bit) takes its quotient. The same operations on the same values
    // give the same results: this only spares divisions.
    __m512i starts = eight_starts(c0, 0, chords);
    __m512d on_next = eight_beats(starts, b);
    bool spanned = false;
    __m512i last_span = _mm512_setzero_si512();
    __m512d last_x = zero;
    for (; i + 8 <= chords; i += 8) {
        const __m512i next_starts = eight_starts(c0, i + 8, chords);
        const __m512d on = on_next;
        on_next = eight_beats(next_starts, b);
        const __m512i ends = _mm512_loadu_si512(c1 + i);
        const __m512d off =
            _mm512_cmpneq_epu64_mask(ends, _mm512_alignr_epi64(next_starts, starts, 1)) == 0
                ? _mm512_castsi512_pd(_mm512_alignr_epi64(_mm512_castpd_si512(on_next), _mm512_castpd_si512(on), 1))
                : eight_beats(ends, b);
        starts = next_starts;
        const __m512d span = _mm512_sub_pd(off, on);
        if (!spanned || _mm512_cmpneq_epi64_mask(_mm512_castpd_si512(span), last_span) != 0) {
            spanned = true;
            last_span = _mm512_castpd_si512(span);
            last_x = _mm512_div_pd(span, _mm512_set1_pd(b.step_floor));
        }
        const __m512d x = last_x;
        const __mmask8 plain =
            _mm512_cmp_pd_mask(x, zero, _CMP_GT_OQ) & _mm512_cmp_pd_mask(x, _mm512_set1_pd(0x1p52), _CMP_LT_OQ);
        const __m512i whole = _mm512_cvttpd_epi64(x);
        const __mmask8 up =
            _mm512_cmp_pd_mask(_mm512_sub_pd(x, _mm512_cvtepi64_pd(whole)), _mm512_set1_pd(0.5), _CMP_GE_OQ);
        __m512i steps = _mm512_max_epu64(_mm512_mask_add_epi64(whole, up, whole, one), one);
        alignas(64) std::uint64_t step_count[8];
        if (plain != 0xff) [[unlikely]] {
            alignas(64) double quotient[8];
            _mm512_store_si512(step_count, steps);
            _mm512_store_pd(quotient, x);
            for (unsigned l = 0; l < 8; ++l)
                if ((plain >> l & 1) == 0)
                    step_count[l] = std::max<std::uint64_t>(rounded_u64(quotient[l]), 1);
            steps = _mm512_load_si512(step_count);
        }
        const __m512d last = _mm512_add_pd(
            on, _mm512_mul_pd(_mm512_add_pd(_mm512_cvtepi64_pd(_mm512_sub_epi64(steps, one)), _mm512_set1_pd(b.gate)),
                              _mm512_set1_pd(b.step)));
        const __mmask8 lanes =
            _mm512_cmp_pd_mask(_mm512_max_pd(last, zero), _mm512_set1_pd(b.lane_limit), _CMP_LE_OQ);
        _mm512_storeu_pd(times.b0 + i, on);
        _mm512_storeu_si512(times.steps + i, steps);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(times.lanes + i),
                         _mm512_cvtepi64_epi8(_mm512_maskz_mov_epi64(lanes, one)));
        // Each chord's first note, the steps before it counted on from the
        // chords before: in the lanes while no sum can reach 2^64 (steps
        // in the lanes are below 2^52 + 1), else one by one, saturating.
        if (plain == 0xff && so_far < std::uint64_t{ 1 } << 63) {
            __m512i sum = _mm512_add_epi64(steps, _mm512_alignr_epi64(steps, _mm512_setzero_si512(), 7));
            sum = _mm512_add_epi64(sum, _mm512_alignr_epi64(sum, _mm512_setzero_si512(), 6));
            sum = _mm512_add_epi64(sum, _mm512_alignr_epi64(sum, _mm512_setzero_si512(), 4));
            const __m512i before = _mm512_add_epi64(_mm512_sub_epi64(sum, steps),
                                                    _mm512_set1_epi64(static_cast<std::int64_t>(so_far)));
            _mm512_storeu_si512(times.first + i, before);
            so_far += static_cast<std::uint64_t>(_mm_extract_epi64(_mm512_extracti64x2_epi64(sum, 3), 1));
        } else {
            _mm512_store_si512(step_count, steps);
            for (unsigned l = 0; l < 8; ++l) {
                times.first[i + l] = so_far;
                so_far = saturating_add(so_far, step_count[l]);
            }
        }
    }
    _mm256_zeroupper();
    written = so_far;
    return i;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

#if defined(__x86_64__)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The chord scan of a whole clip eight notes at a time, for the clips whose
// chords' notes start together (quantised chords, the usual case): a note
// opens a chord where it starts more than the tolerance after the note
// before, which is the scan's own cut (a note joins while it starts at most
// the tolerance after the chord's first) exactly when every other note
// starts with the one before. For each chord: its first note, first and
// last sample (the latest end of its notes) and the lead's bytes after key
// and velocity; for each note its key and velocity as an entry. `even`
// false where some note joins a chord at a start of its own, `falls` where
// a key (velocity breaking ties) falls within a chord, `late` where a note
// starts before the one before it; the lists hold eight more than the
// clip's notes (or chords), which the last stores may fill.
struct WideScan {
    std::size_t chords = 0;
    bool late = false;
    bool even = true;
    bool falls = false;
};

[[gnu::target("avx512f,avx512dq,avx512bw,popcnt")]] WideScan chord_scan_wide(const Note* notes, std::size_t n,
                                                                    std::uint64_t tolerance, std::size_t* heads,
                                                                    std::uint64_t* first, std::uint64_t* last,
                                                                    std::uint64_t* tails, Setting::Entry* keys) {
    const __m512i tol = _mm512_set1_epi64(static_cast<std::int64_t>(tolerance));
    const __m512i zero = _mm512_setzero_si512();
    // A note's key above its velocity, for the play order's comparison.
    const __m512i key_then_velocity =
        _mm512_set4_epi32(static_cast<int>(0x8080'8080), static_cast<int>(0x8080'0809), static_cast<int>(0x8080'8080),
                          static_cast<int>(0x8080'0001));
    const __m512i lead_bytes = _mm512_set1_epi64(0xffffff0000);
    const __m512i seven = _mm512_set1_epi64(7);
    __m512i index = _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7);
    // Lane 7 of each: the note before the eight, and the latest end of the
    // chord still open there.
    __m512i before = zero;
    __m512i order_before = zero;
    __m512i open_end = zero;
    __mmask8 late = 0;
    __mmask8 uneven = 0;
    __mmask8 falls = 0;
    std::size_t chords = 0;
    std::size_t ended = 0;
    // Eight notes from `from`, the clip's notes j on, of which those in
    // `valid` are there; written once and put in place three times (the
    // first eight, the middle ones, the last few), where what it asks of
    // the first and the last folds away in the middle's loop.
    const auto group = [&](const Note* from, std::size_t j, __mmask8 valid) __attribute__((
                           target("avx512f,avx512dq,avx512bw,popcnt"), always_inline)) {
        const auto [starts, lengths, tail] = load_eight_by_three(from);
        // The clip's first note has none before it; a lane past its last
        // opens a chord of nothing, which ends the one before.
        const auto after = static_cast<__mmask8>(j == 0 ? valid & 0xfe : valid);
        const __m512i previous = _mm512_alignr_epi64(starts, before, 7);
        const __m512i gap = _mm512_sub_epi64(starts, previous);
        const auto head = static_cast<__mmask8>(_mm512_mask_cmpgt_epu64_mask(after, gap, tol) | ~after);
        late |= _mm512_mask_cmplt_epu64_mask(after, starts, previous);
        uneven |= _mm512_mask_cmpneq_epi64_mask(static_cast<__mmask8>(~head), gap, zero);
        const __m512i order = _mm512_shuffle_epi8(tail, key_then_velocity);
        falls |= _mm512_mask_cmplt_epu64_mask(static_cast<__mmask8>(~head), order,
                                              _mm512_alignr_epi64(order, order_before, 7));
        // Each note's end, saturating, then the latest end so far of its
        // chord: a running maximum that starts again at every chord's
        // first note, and takes the open chord's before the first.
        __m512i end = _mm512_add_epi64(starts, lengths);
        end = _mm512_mask_mov_epi64(end, _mm512_cmplt_epu64_mask(end, starts), _mm512_set1_epi64(-1));
        auto opened = static_cast<unsigned>(head);
        end = _mm512_mask_max_epu64(end, static_cast<__mmask8>(~opened & 0xfe), end, _mm512_alignr_epi64(end, zero, 7));
        opened |= opened << 1;
        end = _mm512_mask_max_epu64(end, static_cast<__mmask8>(~opened & 0xfc), end, _mm512_alignr_epi64(end, zero, 6));
        opened |= opened << 2;
        end = _mm512_mask_max_epu64(end, static_cast<__mmask8>(~opened & 0xf0), end, _mm512_alignr_epi64(end, zero, 4));
        const auto still_open = static_cast<__mmask8>((head & (0u - head)) - 1);
        end = _mm512_mask_max_epu64(end, still_open, end, open_end);
        // A lane that opens a chord ends the one before it (lane 0 the one
        // open at the last lane before): the chords' last samples in order.
        const auto ends_here = static_cast<__mmask8>(head & (j == 0 ? 0xfe : 0xff) & (valid << 1 | 1));
        _mm512_storeu_si512(last + ended,
                            _mm512_maskz_compress_epi64(ends_here, _mm512_alignr_epi64(end, open_end, 7)));
        ended += static_cast<std::size_t>(_mm_popcnt_u32(ends_here));
        const auto opens = static_cast<__mmask8>(head & valid);
        _mm512_storeu_si512(heads + chords, _mm512_maskz_compress_epi64(opens, index));
        _mm512_storeu_si512(first + chords, _mm512_maskz_compress_epi64(opens, starts));
        _mm512_storeu_si512(tails + chords,
                            _mm512_maskz_compress_epi64(opens, _mm512_and_si512(tail, lead_bytes)));
        chords += static_cast<std::size_t>(_mm_popcnt_u32(opens));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(keys + j), _mm512_cvtepi64_epi16(tail));
        open_end = _mm512_permutexvar_epi64(seven, end);
        before = starts;
        order_before = order;
        index = _mm512_add_epi64(index, _mm512_set1_epi64(8));
    };
    // The clip's last notes short of eight are read from a copy, the lanes
    // past them holding defaults that nothing keeps.
    Note rest[8]{};
    const auto last_few = [&](std::size_t j) {
        std::copy(notes + j, notes + n, rest);
        return static_cast<__mmask8>((1u << (n - j)) - 1);
    };
    if (n >= 8)
        group(notes, 0, 0xff);
    else if (n > 0)
        group(rest, 0, last_few(0));
    std::size_t j = 8;
    for (; j + 8 <= n; j += 8)
        group(notes + j, j, 0xff);
    if (j < n)
        group(rest, j, last_few(j));
    // A clip that fills its last eight ends its last chord past them.
    if (n % 8 == 0 && n > 0)
        _mm512_mask_storeu_epi64(last + ended, 1, open_end);
    _mm256_zeroupper();
    heads[chords] = n;
    return { .chords = chords, .late = late != 0, .even = uneven == 0, .falls = falls != 0 };
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// Arpeggiate over a whole clip left to the run, its notes in time order,
// under a map of one tempo, with a finite step forward and a pattern that
// draws nothing: the usual case on its own. The notes are their own chord
// order, and every beat converts under the one tempo. The chords are found
// first and their beats worked out after, in a loop of their own, where
// the divisions of one chord need not wait for the chords before; the
// arpeggio is then inserted in one pass. False, with nothing written, for
// any other clip.
bool arpeggiate_whole_clip(ClipWork& w, const ArpeggiateFields& f, Setting& s, std::uint64_t tolerance) {
    const TempoContext& t = s.tempo;
    const std::span<const Note> notes = w.source;
    const std::size_t n = notes.size();
    const ArpeggioPattern pattern = f.pattern;
    const std::uint64_t octaves = std::min<std::uint64_t>(f.octaves, 4);
    // Sized as the general way sizes them, and for the block writer's
    // reads of eight chords on; reused from clip to clip.
    s.whole_chords.resize(n);
    s.chord_beats.resize(n + 8);
    s.chord_steps.resize(n + 8);
    s.chord_firsts.resize(n);
    s.chord_lanes.resize(n);
    s.chord_starts.resize(n + 8);
    s.chord_ends.resize(n + 8);
    // Eight more than the chords can fill: the block writer reads a chord's
    // entries eight at a time.
    s.entries.resize(2 * static_cast<std::size_t>(std::max<std::uint64_t>(octaves, 1)) * n + 8);
    Setting::WholeChord* const chord = s.whole_chords.data();
    std::uint64_t* const chord_start = s.chord_starts.data();
    std::uint64_t* const chord_end = s.chord_ends.data();
    Setting::Entry* const entry = s.entries.data();
    std::size_t chords = 0;
    std::size_t filled = 0;
    bool scanned = false;
#if defined(__x86_64__)
    ChordKeys scanned_keys{};
    if (has_wide_lanes() && octaves <= 1) {
        s.chord_heads.resize(n + 8);
        s.chord_tails.resize(n + 8);
        s.chord_keys.resize(n + 16);
        std::size_t* const heads = s.chord_heads.data();
        std::uint64_t* const tails = s.chord_tails.data();
        Setting::Entry* const keys = s.chord_keys.data();
        const WideScan scan = chord_scan_wide(notes.data(), n, tolerance, heads, chord_start, chord_end, tails, keys);
        if (scan.late)
            return false;
        // Chords whose keys the play order would sort go the usual way;
        // the others are put in playing order as they are laid out.
        if (scan.even && (!scan.falls || pattern == ArpeggioPattern::AsPlayed)) {
            scanned_keys = ChordKeys{ .heads = heads,
                                      .tails = tails,
                                      .keys = keys,
                                      .pattern = pattern,
                                      .orders = &round_orders_of(pattern),
                                      .spare = entry };
            chords = scan.chords;
            scanned = true;
        }
    }
#endif
    std::uint64_t previous = 0;
    bool late = false;
    for (std::size_t i = scanned ? n : 0; i < n;) {
        const Note& lead = notes[i];
        // In time order a chord's first note starts it and opens it.
        const std::uint64_t c0 = lead.start;
        std::uint64_t c1 = 0;
        const std::size_t from = filled;
        // Whether a key (velocity breaking ties) falls from one note to the
        // next, as the play order's sort would see it.
        bool falls = false;
        unsigned last_order = 0;
        std::size_t j = i;
        do {
            const Note& note = notes[j];
            late = late || note.start < previous;
            previous = note.start;
            c1 = std::max(c1, saturating_add(note.start, note.length));
            const unsigned order = unsigned{ note.key } << 8 | note.velocity;
            falls = falls || order < last_order;
            last_order = order;
            entry[filled++] = { note.key, note.velocity };
        } while (++j < n && notes[j].start - c0 <= tolerance);
        i = j;
        if (octaves <= 1 && (!falls || pattern == ArpeggioPattern::AsPlayed)) {
            // The usual chord, played in one octave with its keys already
            // in order: play_order's sort would leave it as it is and no
            // octave is added, so only its turns are left.
            filled = from + turned_round(entry + from, filled - from, pattern);
        } else {
            filled = play_order(entry, from, filled, pattern, octaves);
        }
        chord_start[chords] = c0;
        chord_end[chords] = c1;
        Setting::WholeChord& c = chord[chords++];
        c.played = from;
        c.entries = filled;
        c.tail = std::uint64_t{ lead.channel } << 16 | std::uint64_t{ lead.probability } << 24 |
                 std::uint64_t{ lead.muted } << 32;
    }
    // Out of time order the general way sorts the notes first.
    if (late)
        return false;

    // sample_to_beat of each chord's start and end, lane by lane.
    const TempoPoint tempo = t.tempo.tempos().front();
    const double seconds0 = t.tempo.tempo_seconds().front();
    const auto rate = static_cast<double>(t.sample_rate);
    const std::uint64_t offset = t.offset;
    const double step_floor = f.step > 0.000001 ? f.step : 0.000001;
    const double gate = f.gate >= 0.05 ? std::min(f.gate, 1.0) : 0.05;
    const BeatToSample::Under under = BeatToSample(t.tempo, t.sample_rate).under(0);
    // The conversion only rises with the beat, so the beats from 0 up to a
    // limit land in [0, 2^52) samples when 0 and the limit do, the limit
    // being about 2^51 samples; a chord whose last beat stays below it is
    // worked in the lanes (ArpeggioNotes). An offset from 2^52 on keeps
    // every chord out of them.
    const auto sample_at = [&under](double beat) {
        return under.rate * (under.seconds + (beat - under.beat) * 60.0 / under.bpm);
    };
    double lane_limit = -1.0;
    if (constexpr double big = 0x1p52; static_cast<double>(offset) < big) {
        const double limit = 0x1p51 / under.rate * under.bpm / 60.0;
        if (sample_at(0.0) >= 0.0 && sample_at(limit) < big)
            lane_limit = limit;
    }
    const ChordBeats beats_of{ .rate = rate,
                               .seconds = seconds0,
                               .bpm = tempo.bpm,
                               .beat = tempo.beat,
                               .step_floor = step_floor,
                               .step = f.step,
                               .gate = gate,
                               .lane_limit = lane_limit,
                               .offset = offset };
    const ChordTimes times{ .b0 = s.chord_beats.data(),
                            .steps = s.chord_steps.data(),
                            .first = s.chord_firsts.data(),
                            .lanes = s.chord_lanes.data() };
    std::size_t k = 0;
    std::uint64_t written = 0;
#if defined(__x86_64__)
    if (has_wide_lanes())
        k = chord_beats_wide(chord_start, chord_end, times, chords, beats_of, written);
#endif
    for (; k < chords; ++k) {
        beats_of.one(chord_start[k], chord_end[k], times.b0[k], times.steps[k], times.lanes[k]);
        times.first[k] = written;
        written = saturating_add(written, times.steps[k]);
    }
    // A list too long to hold is left to the general way, to fail as it
    // grows.
    if (written > (w.base + n) * 64 + 4096)
        return false;

    make_room(w, written, written);
    const ArpeggioNotes::Shared shared{ .chords = chord,
                                        .times = times,
                                        .chord_count = chords,
                                        .entries = entry,
                                        .under = under,
                                        .step = f.step,
                                        .gate = gate,
                                        .offset = offset,
                                        .offset_samples = static_cast<double>(offset) };
#if defined(__x86_64__)
    if (has_wide_lanes()) {
        // Each block is written where it goes, made room for just before,
        // while the room's defaults are still in the nearest cache: into a
        // block of its own and then copied, every note would be stored
        // twice and read once more. The clip's last few notes past a
        // multiple of eight go through the block, whose room goes on past
        // them, where the list's may not.
        s.arpeggio_block.resize(k_arpeggio_block);
        Note* const block = s.arpeggio_block.data();
        ArpeggioWalk walk;
        const ChordKeys* from_keys = scanned ? &scanned_keys : nullptr;
        for (std::uint64_t k = 0; k < written;) {
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(k_arpeggio_block, written - k));
            const std::size_t at = w.notes.size();
            const bool in_place = count % 8 == 0;
            static const std::array<Note, 80> k_room{};
            if (in_place)
                append_blocks(w.notes, count, k_room);
            Note* const out = in_place ? w.notes.data() + at : block;
            if (!arpeggio_block_wide(out, count, shared, from_keys, walk)) {
                // The iterator reads the chords' entries, which the keys
                // give once and for the rest of the clip.
                if (from_keys != nullptr) {
                    std::size_t rounds = 0;
                    for (std::size_t c = 0; c < chords; ++c) {
                        chord[c].played = rounds;
                        rounds += chord_round(from_keys->keys + from_keys->heads[c],
                                              from_keys->heads[c + 1] - from_keys->heads[c], pattern, entry + rounds);
                        chord[c].entries = rounds;
                        chord[c].tail = from_keys->tails[c];
                    }
                    from_keys = nullptr;
                }
                std::copy(ArpeggioNotes(shared, k), ArpeggioNotes(shared, k + count), out);
            }
            if (!in_place)
                w.notes.insert(w.notes.end(), block, block + count);
            k += count;
        }
    } else
#endif
    {
        w.notes.insert(w.notes.end(), ArpeggioNotes(shared, 0), ArpeggioNotes(shared, written));
    }
    // The arpeggio's indexes through a small buffer, which the list copies
    // in wide strokes: stored one by one into the list, each waits on
    // memory not yet in the cache.
    w.selection.resize(w.selection_base);
    constexpr std::size_t k_indexes = 256;
    std::array<std::size_t, k_indexes> indexes;
    std::iota(indexes.begin(), indexes.end(), w.base);
    for (std::size_t done = 0; done < written; done += k_indexes) {
        w.selection.insert(w.selection.end(), indexes.data(),
                           indexes.data() + std::min<std::size_t>(k_indexes, written - done));
        for (std::size_t& index : indexes)
            index += k_indexes;
    }
    return true;
}

void run_kind(ClipWork& w, const ArpeggiateFields& f, Setting& s) {
    const TempoContext& t = s.tempo;
    const std::uint64_t tolerance = std::max<std::uint64_t>(sample_of(t, beat_of(t, 0) + 0.0625), 1);
    ChordRuns& chords = s.chords;
    // A clip whose every note is targeted leaves none: when the frame left
    // its notes to this run, they are read where they lie and never copied.
    const bool whole_clip = !w.source.empty() && w.all_targeted;
    if (whole_clip && f.pattern != ArpeggioPattern::Random && t.tempo.tempos().size() == 1 && f.step > 0.0 &&
        std::isfinite(f.step) && arpeggiate_whole_clip(w, f, s, tolerance))
        return;
    if (!w.source.empty() && !whole_clip)
        w.notes.insert(w.notes.end(), w.source.begin(), w.source.end());
    const Note* const read = whole_clip ? w.source.data() : w.notes.data();
    const std::size_t clip_end = whole_clip ? w.base + w.source.size() : w.notes.size();
    if (whole_clip)
        chord_runs(w.source, {}, tolerance, chords, true);
    else
        chord_runs(w.notes, w.targets, tolerance, chords);

    // Each chord's span in beats, the notes it plays and the keys it plays
    // them with, first: the clip's notes then move, and the arpeggio is
    // written straight after them, into a list of its final size.
    Scratch<Setting::Arpeggio>& spans = s.spans;
    Scratch<Setting::Entry>& entries = s.entries;
    const ArpeggioPattern pattern = f.pattern;
    const double step_floor = f.step > 0.000001 ? f.step : 0.000001;
    const std::uint64_t octaves = std::min<std::uint64_t>(f.octaves, 4);
    // Sized for the most a chord can play, each played key in every octave
    // and back down again, and filled through pointers.
    spans.resize(chords.count());
    entries.resize(2 * static_cast<std::size_t>(std::max<std::uint64_t>(octaves, 1)) * chords.order.size());
    Setting::Entry* const entry = entries.data();
    std::uint64_t written = 0;
    std::size_t filled = 0;
    SampleToBeat to_beat(t.tempo, t.sample_rate);
    for (std::size_t c = 0; c < chords.count(); ++c) {
        const auto chord = chords.chord(c);
        std::uint64_t c0 = UINT64_MAX;
        std::uint64_t c1 = 0;
        const std::size_t from = filled;
        for (std::size_t i : chord) {
            const Note& n = read[i];
            c0 = std::min(c0, n.start);
            c1 = std::max(c1, saturating_add(n.start, n.length));
            entry[filled++] = { n.key, n.velocity };
        }
        filled = play_order(entry, from, filled, pattern, octaves);

        const double b0 = to_beat(saturating_add(c0, t.offset));
        const double b1 = to_beat(saturating_add(c1, t.offset));
        const Note& lead = read[chord.front()];
        spans[c] = { .b0 = b0,
                     .steps = std::max<std::uint64_t>(rounded_u64((b1 - b0) / step_floor), 1),
                     .entries = filled,
                     .channel = lead.channel,
                     .probability = lead.probability,
                     .muted = lead.muted };
        written = saturating_add(written, spans[c].steps);
    }

    // The clip's untouched notes stay in their order, the arpeggio follows
    // them, and only the arpeggio is selected.
    // A list too long to hold fails as it grows, as it would have without
    // the room made for it.
    const bool held = written <= clip_end * 64 + 4096;
    std::size_t kept = w.base;
    if (!whole_clip) {
        Scratch<std::uint8_t>& targeted = s.targeted;
        targeted.assign(w.notes.size() - w.base, 0);
        for (std::size_t i : chords.order)
            targeted[i - w.base] = 1;
        for (std::size_t i = w.base; i < w.notes.size(); ++i)
            if (targeted[i - w.base] == 0)
                w.notes[kept++] = w.notes[i];
        w.notes.resize(kept);
    }
    if (held) {
        make_room(w, kept - w.base + written, written);
        w.notes.resize(kept + written);
    }
    // Written through a pointer when the list has its final size: a
    // push_back would reload the list at every note.
    Note* out = w.notes.data() + kept;
    const auto emit = [&](const Note& n) {
        if (held)
            *out++ = n;
        else
            w.notes.push_back(n);
    };

    // Random's draws, one a step: shared by the clips when they fit a list.
    const bool at_random = f.pattern == ArpeggioPattern::Random;
    const std::span<const double> random = at_random && held ? s.draws.first(f.seed, written) : std::span<const double>{};
    Draws draws(f.seed);
    std::size_t drawn = 0;
    const double step = f.step;
    const double gate = f.gate >= 0.05 ? std::min(f.gate, 1.0) : 0.05;
    const std::uint64_t offset = t.offset;
    BeatToSample walk(t.tempo, t.sample_rate);
    const auto clamped = [](double beat) { return beat > 0.0 ? beat : 0.0; };
    std::size_t from = 0;
    for (const Setting::Arpeggio& span : spans) {
        const Setting::Entry* const played = entries.data() + from;
        const std::size_t m = span.entries - from;
        from = span.entries;
        // The beats of a chord's steps only rise with a finite step forward:
        // when its first and its last lie under one tempo, all of them do,
        // and the walk is left alone.
        const double b0 = span.b0;
        const double last = b0 + (static_cast<double>(span.steps - 1) + gate) * step;
        const std::size_t tempo = walk.segment(clamped(b0));
        const bool one_tempo = step > 0.0 && std::isfinite(step) && walk.segment(clamped(last)) == tempo;
        const BeatToSample::Under under = walk.under(tempo);
        const std::uint8_t channel = span.channel;
        const std::uint8_t probability = span.probability;
        const bool muted = span.muted;
        // The entry of step i is played[i mod m], counted round.
        std::size_t next = 0;
        if (one_tempo && held && !at_random) {
            // The common chord on its own: the same steps as below, with
            // nothing left to decide per note.
            // A step's start and end go side by side through the same
            // operations, lane by lane: one division for both, where the
            // divisions are what the loop waits on.
            const Pair zero = { 0.0, 0.0 };
            Note* const end = out + span.steps;
            for (double at = 0.0; out != end; at += 1.0) {
                const Setting::Entry& e = played[next];
                next = next + 1 == m ? 0 : next + 1;
                Pair beats = b0 + Pair{ at, at + gate } * step;
                beats = beats > zero ? beats : zero;
                const Pair x = under.rate * (under.seconds + (beats - under.beat) * 60.0 / under.bpm);
                const std::uint64_t on = saturating_sub(rounded_u64(x[0]), offset);
                const std::uint64_t off = saturating_sub(rounded_u64(x[1]), offset);
                // Field by field: a note put together whole goes through the
                // stack, and reading it back stalls on its narrow stores.
                Note& n = *out++;
                n.start = on;
                n.length = at_least_shortest(saturating_sub(off, on));
                n.key = e.key;
                n.velocity = e.velocity;
                n.channel = channel;
                n.probability = probability;
                n.muted = muted;
            }
            continue;
        }
        for (std::uint64_t i = 0; i < span.steps; ++i) {
            std::size_t pick = next;
            if (at_random) {
                const double u = drawn < random.size() ? random[drawn++] : draws.next();
                const std::uint64_t j = saturate_u64(u * static_cast<double>(m));
                pick = static_cast<std::size_t>(j < m ? j : j % m);
            } else if (++next == m) {
                next = 0;
            }
            const Setting::Entry& e = played[pick];
            const double at = static_cast<double>(i);
            const double on = clamped(b0 + step * at);
            const double off = clamped(b0 + (at + gate) * step);
            const std::uint64_t start = saturating_sub(one_tempo ? under(on) : walk(on), offset);
            const std::uint64_t end = saturating_sub(one_tempo ? under(off) : walk(off), offset);
            emit(Note{ .start = start,
                       .length = at_least_shortest(saturating_sub(end, start)),
                       .key = e.key,
                       .velocity = e.velocity,
                       .channel = channel,
                       .probability = probability,
                       .muted = muted });
        }
    }
    w.selection.resize(w.selection_base);
    append_generated(w.selection, w.notes.size() - kept, [kept](std::size_t k) { return kept + k; });
}

// A copy of the note with each of the keys that differ from its own, each
// appended and selected.
void add_voices(ClipWork& w, std::size_t t, std::span<const std::uint8_t> keys) {
    for (std::uint8_t key : keys) {
        if (key == w.notes[t].key)
            continue;
        Note voice = w.notes[t];
        voice.key = key;
        w.selection.push_back(w.notes.size());
        w.notes.push_back(voice);
    }
}

void run_kind(ClipWork& w, const HarmonizeFields& f, const Setting& s) {
    const std::size_t count = w.notes.size();
    each_target(w.targets, count, [&](std::size_t t) {
        const std::uint8_t key = w.notes[t].key;
        const std::uint8_t voice = s.scale.active ? step_in_scale(s.scale.scale, s.scale.root, key, f.interval)
                                                  : key_within(std::int64_t{ key } + f.interval);
        add_voices(w, t, std::span<const std::uint8_t>(&voice, 1));
    });
}

void run_kind(ClipWork& w, const ChordsFromNotesFields& f, const Setting& s) {
    static const std::vector<std::uint8_t> major{ 0, 4, 7 };
    const auto size = static_cast<std::int32_t>(std::min<std::uint64_t>(f.size, INT32_MAX));
    const std::size_t count = w.notes.size();
    each_target(w.targets, count, [&](std::size_t t) {
        const std::uint8_t key = w.notes[t].key;
        const std::vector<std::uint8_t> intervals =
            s.scale.active ? diatonic_chord_intervals(s.scale.scale, s.scale.root, key, size) : major;
        add_voices(w, t, build_chord(key, intervals, 0, f.voicing));
    });
}

void run_kind(ClipWork& w, const VariationFields& f, const Setting& s) {
    const double lowest = beat_of(s.tempo, 0);
    Draws draws(f.seed);
    each_target(w.targets, w.notes.size(), [&](std::size_t t) {
        Note& n = w.notes[t];
        if (f.rhythm > draws.next()) {
            const double b = beat_of(s.tempo, n.start);
            double moved = draws.next() < 0.5 ? b - f.grid : b + f.grid;
            if (moved < lowest)
                moved = lowest;
            n.start = sample_of(s.tempo, moved);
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
            n.probability = rounded_within(lowest + draws.next() * (100.0 - lowest), 1.0, 100.0);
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
                                    std::span<const std::size_t> targets, const std::function<void(ClipWork&)>& run,
                                    bool run_appends, bool run_selects) {
    TransformResult result;
    const std::size_t n = std::min(notes.size(), clip_indexes.size());
    if (n == 0) {
        result.placements.assign(notes.size(), {});
        return result;
    }
    const std::span<const std::size_t> tags = clip_indexes.first(n);

    // The clips that hold notes, ascending; a clip index naming none adds
    // nothing, so only these are visited. Clip c's notes are
    // members[runs[c]] .. members[runs[c + 1] - 1], in list order.
    //
    // The note editor's lists hold each clip's notes together, clip after
    // clip: then every clip is one stretch of the list, and its notes, their
    // positions and its targets are read off in place. The preview runs
    // every frame, so the per-note lists are built only for other orders.
    std::vector<std::size_t> clips;
    std::vector<std::size_t> runs{ 0 };
    bool together = true;
    for (std::size_t j = 0; j < n && together; j = runs.back()) {
        if (j != 0 && tags[j] < clips.back()) {
            together = false;
            break;
        }
        clips.push_back(tags[j]);
        runs.push_back(run_end(tags, j));
    }
    std::vector<std::size_t> members;
    std::vector<std::size_t> rank;
    std::vector<std::size_t> position;
    if (!together) {
        clips.assign(tags.begin(), tags.end());
        std::sort(clips.begin(), clips.end());
        clips.erase(std::unique(clips.begin(), clips.end()), clips.end());
        runs.assign(clips.size() + 1, 0);
        rank.resize(n);
        for (std::size_t j = 0; j < n; ++j) {
            rank[j] = static_cast<std::size_t>(std::lower_bound(clips.begin(), clips.end(), tags[j]) - clips.begin());
            ++runs[rank[j] + 1];
        }
        std::partial_sum(runs.begin(), runs.end(), runs.begin());
        members.resize(n);
        position.resize(n);
        std::vector<std::size_t> cursor(runs.begin(), runs.end() - 1);
        for (std::size_t j = 0; j < n; ++j) {
            position[j] = cursor[rank[j]] - runs[rank[j]];
            members[cursor[rank[j]]++] = j;
        }
    }
    const auto rank_of = [&](std::size_t j) {
        return together ? static_cast<std::size_t>(std::upper_bound(runs.begin(), runs.end(), j) - runs.begin()) - 1
                        : rank[j];
    };

    // Each clip's targets in target order: a stretch of the targets when
    // both lists ascend, else sorted out into one flat list in one pass.
    const Rise target_rise = !together            ? Rise{ false, false }
                             : consecutive(targets) ? Rise{ true, true }
                                                    : rise_of(targets);
    const bool targets_ascending = target_rise.never_falls;
    std::vector<std::size_t> target_runs;
    std::vector<std::size_t> local_targets;
    if (!targets_ascending) {
        target_runs.assign(clips.size() + 1, 0);
        each_target(targets, n, [&](std::size_t t) { ++target_runs[rank_of(t) + 1]; });
        std::partial_sum(target_runs.begin(), target_runs.end(), target_runs.begin());
        local_targets.resize(target_runs.back());
        std::vector<std::size_t> cursor(target_runs.begin(), target_runs.end() - 1);
        each_target(targets, n, [&](std::size_t t) {
            const std::size_t r = rank_of(t);
            local_targets[cursor[r]++] = together ? t - runs[r] : position[t];
        });
    }

    result.notes.reserve(n);
    result.clip_indexes.reserve(n);
    std::vector<std::size_t> selection;
    selection.reserve(targets.size());
    // Clip after clip in list order, the placements are appended, each
    // written once; in another order they land all over the list.
    if (together)
        result.placements.reserve(notes.size());
    else
        result.placements.assign(notes.size(), {});
    // A clip's targets when they cannot be read in place.
    std::vector<std::size_t> clip_targets;
    ClipWork work{ .notes = result.notes, .selection = selection };
    for (std::size_t c = 0; c < clips.size(); ++c) {
        const std::size_t first = runs[c];
        const std::size_t count = runs[c + 1] - first;
        const std::size_t base = result.notes.size();
        work.source = {};
        if (together && run_appends)
            work.source = notes.subspan(first, count);
        else if (together)
            result.notes.insert(result.notes.end(), notes.data() + first, notes.data() + first + count);
        else
            for (std::size_t k = 0; k < count; ++k)
                result.notes.push_back(notes[members[first + k]]);
        work.base = base;
        if (targets_ascending) {
            const auto from = std::lower_bound(targets.begin(), targets.end(), first);
            const auto to = std::lower_bound(from, targets.end(), first + count);
            // While no clip has grown or shrunk, the clip's targets are a
            // stretch of the targets as they are. Otherwise the shift wraps
            // round when the result is ahead of the list, and back.
            if (const std::size_t shift = base - first; shift == 0) {
                work.targets = std::span<const std::size_t>(from, to);
            } else {
                clip_targets.resize(static_cast<std::size_t>(to - from));
                shifted(std::to_address(from), clip_targets.size(), shift, clip_targets.data());
                work.targets = clip_targets;
            }
            work.all_targeted = target_rise.always_rises && static_cast<std::size_t>(to - from) == count;
        } else {
            clip_targets.assign(local_targets.begin() + static_cast<std::ptrdiff_t>(target_runs[c]),
                                local_targets.begin() + static_cast<std::ptrdiff_t>(target_runs[c + 1]));
            for (std::size_t& t : clip_targets)
                t += base;
            work.targets = clip_targets;
            work.all_targeted = false;
        }
        work.selection_base = selection.size();
        if (!run_selects)
            selection.insert(selection.end(), work.targets.begin(), work.targets.end());
        work.moved.clear();
        work.read = count;
        work.to_come = runs.back() - runs[c + 1];
        run(work);
        if (result.clip_indexes.capacity() < result.notes.capacity())
            result.clip_indexes.reserve(result.notes.capacity());

        const std::size_t kept = result.notes.size() - base;
        const auto placed = [&](std::size_t k) {
            const std::size_t to = work.moved.empty() ? k : (k < work.moved.size() ? work.moved[k] : k_note_gone);
            return to < kept ? NotePlacement{ true, base + to } : NotePlacement{};
        };
        if (together && work.moved.empty()) {
            // Those present first, then the rest: no choice between the two
            // at every note.
            const std::size_t present = std::min(count, kept);
            append_generated(result.placements, present,
                             [base](std::size_t k) { return NotePlacement{ true, base + k }; });
            result.placements.resize(result.placements.size() + (count - present));
        } else if (together) {
            append_generated(result.placements, count, placed);
        } else {
            for (std::size_t k = 0; k < count; ++k)
                result.placements[members[first + k]] = placed(k);
        }
        append_copies(result.clip_indexes, kept, clips[c]);
    }
    // The notes past the clip indexes belong to no clip.
    result.placements.resize(notes.size());
    result.selection = std::move(selection);
    return result;
}

void make_room(ClipWork& work, std::size_t clip_notes, std::size_t clip_selected) {
    // Foreseen from the notes the clip read: those left in the list by now
    // can be none (Arpeggiate takes its chords out, or reads them in place).
    const double growth = static_cast<double>(std::max(clip_notes, clip_selected)) /
                          static_cast<double>(std::max<std::size_t>(work.read, 1));
    // At most 64 notes a note read are foreseen; past that the lists grow.
    const std::size_t later = saturate_u64(std::min(growth, 64.0) * static_cast<double>(work.to_come));
    // Made as soon as the forecast outgrows the room, the first clip
    // included: the result then moves at most when a clip grows more than
    // the ones before it, not once the frame's first guess runs out.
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
    Setting setting{ tempo, scale };
    // Humanize changes notes where they lie and Arpeggiate mostly
    // replaces them: both read them from the preview, instead of a copy.
    // Arpeggiate selects the notes it writes, and only those: the frame
    // need not copy the targets in for it to take out again.
    const bool arpeggiates = std::holds_alternative<ArpeggiateFields>(preview.params);
    const bool appends = std::holds_alternative<HumanizeFields>(preview.params) || arpeggiates;
    return transform_each_clip(
        preview.notes, preview.clip_indexes, preview.targets,
        [&](ClipWork& w) { std::visit([&](const auto& fields) { run_kind(w, fields, setting); }, preview.params); },
        appends, arpeggiates);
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
        const std::int64_t q = saturate_i64(std::round(beat / g));
        return static_cast<double>(q) * g + (q % 2 != 0 ? swing_shift : 0.0);
    };
    each_target(targets, notes.size(), [&](std::size_t t) {
        Note& n = notes[t];
        const double b0 = beat_of(tempo, n.start);
        const double b1 = beat_of(tempo, saturating_add(n.start, n.length));
        const double t0 = on_grid(b0);
        const double p0 = b0 + (t0 - b0) * strength;
        double p1 = p0 + (b1 - b0);
        if (fields.ends) {
            const double end_target = std::max(on_grid(b1), t0 + fields.grid * 0.5);
            p1 = b1 + (end_target - b1) * strength;
        }
        n.start = sample_of(tempo, p0);
        n.length = at_least_shortest(saturating_sub(sample_of(tempo, p1), n.start));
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
    each_target(targets, notes.size(), [&](std::size_t t) {
        Note& n = notes[t];
        double v = n.velocity;
        switch (shape.mode) {
        case VelocityShapeMode::Set: v = shape.from; break;
        case VelocityShapeMode::Contrast: v = mean + (n.velocity - mean) * shape.amount; break;
        case VelocityShapeMode::Ramp: {
            const double along =
                last > first ? static_cast<double>(n.start - first) / static_cast<double>(last - first) : 0.0;
            v = shape.from + std::pow(along, exponent) * (shape.to - shape.from);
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
