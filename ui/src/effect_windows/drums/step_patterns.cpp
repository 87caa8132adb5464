#include "orvella/ui/effect_windows/drums/step_patterns.hpp"

#include "orvella/ui/effect_windows/drums/drum_voices.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/core/pattern_clip.hpp"
#include "orvella/editors/text/translation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

namespace orvella::ui::drums {

namespace {

constexpr double k_tolerance = 0.16;   // of a step, before each swung step
constexpr double k_grace_before = 0.05; // earlier than this a note is a grace note
constexpr double k_roll_gap = 0.17;     // a roll ends this far before the next step
constexpr double k_flam_lead = 0.15;    // where a written grace note sits

bool odd(std::uint64_t step) noexcept {
    return step % 2 == 1;
}

// The swung position of step j.
double step_position(const StepGrid& grid, std::uint64_t j, double s) noexcept {
    return grid.start + static_cast<double>(j) * grid.step + (odd(j) ? s : 0.0);
}

bool in_window(const StepGrid& grid, std::uint64_t j, double s, double p) noexcept {
    const double t = k_tolerance * grid.step;
    const double lo = step_position(grid, j, s) - t;
    const double hi = grid.start + static_cast<double>(j + 1) * grid.step + (odd(j) ? 0.0 : s) - t;
    return p >= lo && p < hi;
}

std::optional<std::uint64_t> step_with_offset(const StepGrid& grid, double p, double s) noexcept {
    const double k = std::floor((p - grid.start) / grid.step + k_tolerance);
    if (!(k >= 0.0))
        return std::nullopt;
    const auto n = static_cast<double>(grid.steps);
    if (k < n) {
        const auto j = static_cast<std::uint64_t>(k);
        if (in_window(grid, j, s, p))
            return j;
    }
    // One step past the last can still hold a note late on the last step.
    if (k > n)
        return std::nullopt;
    const std::uint64_t j = k == 0.0 ? 0 : static_cast<std::uint64_t>(k) - 1;
    if (j < grid.steps && in_window(grid, j, s, p))
        return j;
    return std::nullopt;
}

bool on_cell(const Note& note, const StepGrid& grid, std::size_t pad, std::uint64_t step, double s) noexcept {
    const auto voice = drum_pad_for_key(note.key);
    if (!voice || *voice != pad)
        return false;
    const auto at = step_with_offset(grid, static_cast<double>(note.start), s);
    return at && *at == step;
}

// The test of one cell, which every frame runs over all notes for each of
// its cells: a note outside the step's window in whole samples (widened by
// one each side, so rounding never loses one) fails on one comparison, the
// few inside take the full test.
struct CellTest {
    const StepGrid& grid;
    std::size_t pad;
    std::uint64_t step;
    double s;
    std::uint64_t lo = 0;
    std::uint64_t width = 0;

    CellTest(const StepGrid& g, std::size_t p, std::uint64_t n, double offset) noexcept
        : grid(g), pad(p), step(n), s(offset) {
        const double t = k_tolerance * g.step;
        const double from = step_position(g, n, offset) - t;
        const double to = g.start + static_cast<double>(n + 1) * g.step + (odd(n) ? 0.0 : offset) - t;
        lo = saturating_sub(saturate_u64(std::floor(from)), 1);
        const std::uint64_t hi = saturating_add(saturate_u64(std::ceil(to)), 1);
        width = hi > lo ? hi - lo : 0;
    }
    bool holds(const Note& note) const noexcept {
        return note.start - lo < width && on_cell(note, grid, pad, step, s);
    }
};

// Whether a note sits on an odd step within `tolerance` of its place at the
// swing whose offset is `s`.
bool sits_on_swing(double p, const StepGrid& grid, double s, double tolerance) noexcept {
    const auto j = step_with_offset(grid, p, s);
    return j && odd(*j) && std::abs(p - step_position(grid, *j, s)) <= tolerance;
}

// The swing candidates 50, 50.5 … 75: candidate i delays odd steps by about
// i hundredths of a step.
constexpr std::size_t k_candidates = 51;
constexpr double candidate_swing(std::size_t i) noexcept {
    return 50.0 + 0.5 * static_cast<double>(i);
}

using Signature = std::vector<std::tuple<std::uint8_t, std::int64_t, std::uint8_t, std::uint8_t>>;

} // namespace

std::uint64_t bar_count(const StepGrid& grid) noexcept {
    return std::max<std::uint64_t>(grid.steps / k_steps_per_bar + (grid.steps % k_steps_per_bar != 0 ? 1 : 0), 1);
}

double swing_offset(const StepGrid& grid, double swing) noexcept {
    return std::clamp(swing / 100.0 * 2.0 - 1.0, 0.0, 0.5) * grid.step;
}

StepGrid step_grid(const Project& project, const Clip& clip) {
    StepGrid grid;
    grid.step = pattern_step_samples(project.tempo, project.sample_rate, clip.start);
    grid.start = static_cast<double>(clip.offset);
    grid.steps = std::max<std::uint64_t>(round_to_u64(static_cast<double>(clip.length) / grid.step), 1);
    return grid;
}

std::optional<std::uint64_t> step_at(const StepGrid& grid, double position, double swing) noexcept {
    return step_with_offset(grid, position, swing_offset(grid, swing));
}

std::vector<std::size_t> cell_note_indices(const NoteList& notes, const StepGrid& grid, std::size_t pad,
                                           std::uint64_t step, double swing) {
    const CellTest cell(grid, pad, step, swing_offset(grid, swing));
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (cell.holds(notes[i]))
            out.push_back(i);
    return out;
}

std::vector<std::size_t> bar_note_indices(const NoteList& notes, const StepGrid& grid, std::uint64_t bar,
                                          double swing) {
    const double s = swing_offset(grid, swing);
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const auto j = step_with_offset(grid, static_cast<double>(notes[i].start), s);
        if (j && *j / k_steps_per_bar == bar)
            out.push_back(i);
    }
    return out;
}

std::optional<StepCell> read_step(const NoteList& notes, const StepGrid& grid, std::size_t pad, std::uint64_t step,
                                  double swing) noexcept {
    const double s = swing_offset(grid, swing);
    const CellTest test(grid, pad, step, s);
    const double threshold = step_position(grid, step, s) - k_grace_before * grid.step;
    // The earliest hit and the earliest grace note, each first in note order on a tie.
    const Note* first_hit = nullptr;
    const Note* first_grace = nullptr;
    std::uint64_t hits = 0;
    std::uint64_t graces = 0;
    for (const Note& note : notes) {
        if (!test.holds(note))
            continue;
        if (static_cast<double>(note.start) < threshold) {
            ++graces;
            if (first_grace == nullptr || note.start < first_grace->start)
                first_grace = &note;
        } else {
            ++hits;
            if (first_hit == nullptr || note.start < first_hit->start)
                first_hit = &note;
        }
    }
    if (hits == 0 && graces == 0)
        return std::nullopt;
    StepCell cell;
    const Note* lead = first_hit;
    if (hits == 0) {
        // Notes that are all early are the step's own hits, not a flam.
        lead = first_grace;
        cell.hits = graces;
        cell.flam = false;
    } else {
        cell.hits = hits;
        cell.flam = graces > 0;
    }
    cell.key = lead->key;
    cell.velocity = lead->velocity;
    cell.chance = lead->probability;
    return cell;
}

NoteList set_step(const NoteList& notes, const StepGrid& grid, std::size_t pad, std::uint64_t step, double swing,
                  const std::optional<StepCell>& cell) {
    const double s = swing_offset(grid, swing);
    const CellTest test(grid, pad, step, s);
    NoteList out;
    out.reserve(notes.size() + (cell ? cell->hits + 1 : 0));
    for (const Note& note : notes)
        if (!test.holds(note))
            out.push_back(note);
    if (!cell)
        return out;

    const double L = grid.step;
    const double p0 = step_position(grid, step, s);
    const double p1 = grid.start + static_cast<double>(step + 1) * L + (odd(step) ? 0.0 : s);
    const double d = p1 - p0;
    const std::uint64_t h = std::max<std::uint64_t>(cell->hits, 1);
    double spacing = d / static_cast<double>(h);
    if (h > 1) {
        const double packed = (d - k_roll_gap * L) / static_cast<double>(h - 1);
        if (!std::isnan(packed))
            spacing = std::min(spacing, packed);
    }
    const std::uint64_t length = saturate_u64(std::max(std::min(spacing, L) * 0.5, 1.0));
    const auto note_at = [&](double at, std::uint8_t velocity) {
        return Note{ .start = round_to_u64(at),
                     .length = length,
                     .key = cell->key,
                     .velocity = velocity,
                     .channel = k_drum_channel,
                     .probability = cell->chance,
                     .muted = false };
    };
    if (cell->flam && p0 - k_flam_lead * L >= 0.0) {
        auto grace = static_cast<std::uint8_t>(std::clamp(static_cast<double>(cell->velocity) * 0.6, 0.0, 255.0));
        out.push_back(note_at(p0 - k_flam_lead * L, std::max<std::uint8_t>(grace, 1)));
    }
    for (std::uint64_t i = 0; i < h; ++i)
        out.push_back(note_at(p0 + static_cast<double>(i) * spacing, cell->velocity));
    return out;
}

NoteList set_step_in_bars(const NoteList& notes, std::uint64_t steps, const std::vector<std::uint64_t>& bars,
                          std::uint64_t step_in_bar, const StepGrid& grid, std::size_t pad, double swing,
                          const std::optional<StepCell>& cell) {
    NoteList out = notes;
    for (const std::uint64_t bar : bars) {
        // A bar so far out that its position wraps lies past the clip too,
        // never back inside it.
        std::uint64_t n = 0;
        if (__builtin_mul_overflow(bar, k_steps_per_bar, &n) || __builtin_add_overflow(n, step_in_bar, &n))
            continue;
        if (n < steps)
            out = set_step(out, grid, pad, n, swing, cell);
    }
    return out;
}

std::optional<double> detect_swing(const NoteList& notes, const StepGrid& grid, double in_use) {
    if (notes.empty())
        return std::nullopt;
    const double tolerance = std::max(0.004 * grid.step, 2.0);
    std::array<double, k_candidates> offsets{};
    for (std::size_t i = 0; i < k_candidates; ++i)
        offsets[i] = swing_offset(grid, candidate_swing(i));
    const double in_use_offset = swing_offset(grid, in_use);

    // A note can only count for the candidates whose delay lies within the
    // tolerance of its own distance past an odd step, so each note is tested
    // against those few rather than all 51 (the tolerance is a small part of
    // a step on any grid of more than a few samples).
    std::array<std::size_t, k_candidates> counts{};
    std::size_t in_use_count = 0;
    const double reach = tolerance / grid.step + 1e-9;
    const bool narrow = reach < 0.2;
    for (const Note& note : notes) {
        const double p = static_cast<double>(note.start);
        if (!narrow) {
            for (std::size_t i = 0; i < k_candidates; ++i)
                counts[i] += sits_on_swing(p, grid, offsets[i], tolerance) ? 1 : 0;
            in_use_count += sits_on_swing(p, grid, in_use_offset, tolerance) ? 1 : 0;
            continue;
        }
        const double u = (p - grid.start) / grid.step;
        const double below = std::floor(u);
        const double j = std::fmod(below, 2.0) != 0.0 ? below : below + 1.0; // the odd step it may belong to
        const double late = u - j;
        if (!(late >= -reach && late <= 0.5 + reach))
            continue;
        const double first = std::max(std::ceil((late - reach) * 100.0 - 1e-6), 0.0);
        const double last = std::min(std::floor((late + reach) * 100.0 + 1e-6), static_cast<double>(k_candidates - 1));
        for (double i = first; i <= last; i += 1.0) {
            const auto index = static_cast<std::size_t>(i);
            counts[index] += sits_on_swing(p, grid, offsets[index], tolerance) ? 1 : 0;
        }
        if (std::abs(late - in_use_offset / grid.step) <= reach + 1e-9)
            in_use_count += sits_on_swing(p, grid, in_use_offset, tolerance) ? 1 : 0;
    }

    // The first candidate with the most notes; none until one counts a note.
    double best = in_use;
    std::size_t best_count = 0;
    for (std::size_t i = 0; i < k_candidates; ++i)
        if (counts[i] > best_count) {
            best = candidate_swing(i);
            best_count = counts[i];
        }
    if (best_count == 0 || best_count <= in_use_count)
        return std::nullopt;
    return best;
}

std::vector<std::uint8_t> bar_variations_in(const std::vector<std::uint8_t>& stored, const NoteList& notes,
                                            const StepGrid& grid, double swing, std::uint64_t first,
                                            std::uint64_t count) {
    const std::uint64_t bars = bar_count(grid);
    if (first >= bars || count == 0)
        return {};
    const std::uint64_t end = first + std::min(count, bars - first);
    if (stored.size() >= end)
        return { stored.begin() + static_cast<std::ptrdiff_t>(first),
                 stored.begin() + static_cast<std::ptrdiff_t>(end) };

    // A bar past the stored values repeats the first earlier bar of its notes
    // whose value is not none; past them, only a stored bar can be that first
    // one, since any other bar with a value took it from such a bar. So with
    // values stored, the stored bars and the bars asked for are all that need
    // reading, however long the pattern; with none stored, every bar up to
    // the last asked for.
    std::uint64_t head = stored.empty() ? end : std::min<std::uint64_t>(stored.size(), bars);
    if (head >= first)
        head = end; // the window joins the stored bars: one run from bar 0
    const std::uint64_t from = head == end ? end : first; // the window apart from them, if it is
    std::vector<Signature> head_signatures(head);
    std::vector<Signature> window_signatures(end - from);
    const double s = swing_offset(grid, swing);
    const double tick = grid.step / 96.0;
    for (const Note& note : notes) {
        const auto j = step_with_offset(grid, static_cast<double>(note.start), s);
        if (!j)
            continue;
        const std::uint64_t bar = *j / k_steps_per_bar;
        Signature* signature = bar < head                 ? &head_signatures[bar]
                               : bar >= from && bar < end ? &window_signatures[bar - from]
                                                          : nullptr;
        if (signature == nullptr)
            continue;
        const double bar_start = grid.start + static_cast<double>(k_steps_per_bar * bar) * grid.step;
        const std::int64_t ticks = saturate_i64(std::round((static_cast<double>(note.start) - bar_start) / tick));
        signature->emplace_back(note.key, ticks, note.velocity, note.probability);
    }
    for (Signature& signature : head_signatures)
        std::sort(signature.begin(), signature.end());
    for (Signature& signature : window_signatures)
        std::sort(signature.begin(), signature.end());

    // The first bar with a value of each set of notes, and its value.
    std::map<Signature, std::uint8_t> first_valued;
    bool has_a = false;
    bool has_b = false;
    const auto value_of = [&](std::uint64_t j, const Signature& signature) -> std::uint8_t {
        std::uint8_t value = VARIATION_NONE;
        if (j < stored.size()) {
            value = stored[j];
        } else if (const auto repeated = first_valued.find(signature); repeated != first_valued.end()) {
            value = repeated->second;
        } else if (stored.empty()) {
            value = !has_a ? VARIATION_A : has_b ? VARIATION_NONE : VARIATION_B;
        }
        if (value != VARIATION_NONE)
            first_valued.try_emplace(signature, value);
        has_a = has_a || value == VARIATION_A;
        has_b = has_b || value == VARIATION_B;
        return value;
    };
    std::vector<std::uint8_t> values;
    values.reserve(end - first);
    for (std::uint64_t j = 0; j < head; ++j) {
        const std::uint8_t value = value_of(j, head_signatures[j]);
        if (j >= first)
            values.push_back(value);
    }
    for (std::uint64_t j = from; j < end; ++j)
        values.push_back(value_of(j, window_signatures[j - from]));
    return values;
}

std::vector<std::uint8_t> bar_variations(const std::vector<std::uint8_t>& stored, const NoteList& notes,
                                         const StepGrid& grid, double swing) {
    return bar_variations_in(stored, notes, grid, swing, 0, bar_count(grid));
}

std::optional<DrumClipGrid> drum_clip_grid(const Project& project, const Clip& clip) {
    if (!is_pattern_clip(clip))
        return std::nullopt;
    const NoteList& notes = **clip.notes;
    DrumClipGrid out;
    out.grid = step_grid(project, clip);
    const double swing = detect_swing(notes, out.grid, 50.0).value_or(50.0);
    out.bars = bar_variations(clip.variations, notes, out.grid, swing);
    return out;
}

std::vector<std::uint8_t> used_variations(const std::vector<std::uint8_t>& values) {
    std::vector<std::uint8_t> out;
    for (const std::uint8_t v : values)
        if (v != VARIATION_NONE)
            out.push_back(v);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::string unique_variation_name(const Clip& clip, std::string_view name, std::uint8_t value) {
    const auto taken = [&](std::string_view text) {
        for (const auto& [other, other_name] : clip.variation_names)
            if (other != value && other_name == text)
                return true;
        return false;
    };
    if (!taken(name))
        return std::string(name);
    // At most one text per other variation is taken, so the search ends.
    for (std::size_t n = 2;; ++n) {
        std::string candidate = std::string(name) + " " + std::to_string(n);
        if (!taken(candidate))
            return candidate;
    }
}

std::string variation_letter(std::uint8_t value) {
    switch (value) {
    case VARIATION_A: return "A";
    case VARIATION_B: return "B";
    case VARIATION_FILL: return std::string(editors::tr("Fill"));
    case VARIATION_NONE: return "-";
    default: return std::string(1, static_cast<char>(static_cast<std::uint8_t>(value + 64)));
    }
}

std::string variation_label(const std::map<std::uint8_t, std::string>& names, std::uint8_t value) {
    const auto named = names.find(value);
    if (named == names.end())
        return variation_letter(value);
    return named->second + "  (" + variation_letter(value) + ")";
}

editors::Rgba variation_colour(std::uint8_t value) noexcept {
    switch (value) {
    case VARIATION_NONE: return editors::Rgba::rgb(48, 54, 66);
    case VARIATION_A: return editors::Rgba::rgb(74, 128, 200);
    case VARIATION_B: return editors::Rgba::rgb(150, 98, 196);
    case VARIATION_FILL: return editors::Rgba::rgb(214, 132, 52);
    default: break;
    }
    static constexpr editors::Rgba k_cycle[6] = {
        editors::Rgba::rgb(52, 158, 120), editors::Rgba::rgb(196, 86, 110), editors::Rgba::rgb(70, 160, 180),
        editors::Rgba::rgb(170, 150, 60), editors::Rgba::rgb(110, 110, 210), editors::Rgba::rgb(160, 110, 80),
    };
    return k_cycle[(value - 3) % 6];
}

} // namespace orvella::ui::drums
