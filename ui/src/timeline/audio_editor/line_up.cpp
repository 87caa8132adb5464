// Lining the whole clip up with the track under it, by cross-correlation.

#include "timeline/audio_editor/frame.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/audio_editor/retouch.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvella::ui {

namespace {

// The sum of squares, unnormalised; an empty span gives 0, which the edge subtractions in
// `best_line_up_lag` rely on at lag 0.
float energy(std::span<const float> x) {
    float sum = 0.0f;
    for (const float v : x)
        sum += v * v;
    return sum;
}

} // namespace

// Tries each lag k from -max_lag to max_lag, pairing a[i] with b[i + k], so a positive result
// means the matching sound comes later in `b`. The strict comparison keeps the lowest lag on a
// tie. Nothing is returned when no lag leaves an overlap with energy on both sides.
std::optional<LineUpLag> best_line_up_lag(std::span<const float> a, std::span<const float> b, std::int64_t max_lag) {
    const auto na = static_cast<std::int64_t>(a.size());
    const auto nb = static_cast<std::int64_t>(b.size());
    const float total_a = energy(a);
    const float total_b = energy(b);
    std::optional<LineUpLag> best;
    for (std::int64_t k = -max_lag; k <= max_lag; ++k) {
        // The overlap as indices of `a`. With 100 points in both, k = -3 gives lo = 3 and hi =
        // 100, so a[3..100) meets b[0..97); k = 3 gives a[0..97) against b[3..100).
        const std::int64_t lo = std::max<std::int64_t>(0, -k);
        const std::int64_t hi = std::min(na, nb - k);
        if (hi <= lo)
            continue;
        // The energies are the totals less the few points the lag leaves
        // out, so that each lag costs one product per point.
        const float ea = total_a - energy(a.first(static_cast<std::size_t>(lo))) -
                         energy(a.subspan(static_cast<std::size_t>(hi)));
        const float eb = total_b - energy(b.first(static_cast<std::size_t>(lo + k))) -
                         energy(b.subspan(static_cast<std::size_t>(hi + k)));
        // Written as a negation so that NaN is skipped too. Float subtraction can also leave zero
        // or slightly less for a silent overlap, which must not reach the square root.
        if (!(ea > 0.0f) || !(eb > 0.0f))
            continue;
        const float* pa = a.data() + lo;
        const float* pb = b.data() + lo + k;
        const std::int64_t n = hi - lo;
        float ab = 0.0f;
        for (std::int64_t i = 0; i < n; ++i)
            ab += pa[i] * pb[i];
        const float c = ab / std::sqrt(ea * eb);
        // Compared by size, so an inverted match can win; the sign is kept for the polarity hint
        // in the notice.
        if (!best || std::abs(c) > std::abs(best->correlation))
            best = LineUpLag{ k, c };
    }
    return best;
}

void line_up_clip(Document& document, const Project& project, const Clip& clip, const AudioEditor& editor,
                  std::uint64_t under) {
    const Track* track = project.track(under);
    if (track == nullptr)
        return;
    const std::uint64_t rate = std::max<std::uint32_t>(project.sample_rate, 1);
    std::uint64_t start = clip.start;
    std::uint64_t end = std::min(clip.end(), clip.start + 4 * rate);
    if (editor.selection) {
        start = std::min(editor.selection->first, editor.selection->second);
        end = std::max(editor.selection->first, editor.selection->second);
    }
    // At 48000 Hz the step is 6 and at 44100 Hz it is 5, which leaves 8000 and 8820 points a
    // second.
    const std::uint64_t step = std::max<std::uint64_t>(rate / 8000, 1);
    const std::size_t n = static_cast<std::size_t>((end - start) / step);
    // Both mixes use the same start, step and count, so equal indices mean equal project times and
    // the lag is a pure offset.
    const std::vector<float> a = decimated_clip_mix(document, project, std::span(&clip, 1), start, step, n);
    std::vector<Clip> others;
    for (const Clip& c : track->clips)
        if (!c.notes)
            others.push_back(c);
    const std::vector<float> b = decimated_clip_mix(document, project, others, start, step, n);
    const std::string nothing(editors::tr("Nothing to compare there"));
    if (a.empty() || b.empty() || energy(a) < 1e-9f || energy(b) < 1e-9f) {
        document.push_notice(nothing);
        return;
    }
    // 30 ms either way: at 48000 Hz, 1440 samples over a step of 6 give 240 points.
    const auto max_lag = static_cast<std::int64_t>(3 * rate / 100 / step);
    const std::optional<LineUpLag> best = best_line_up_lag(a, b, max_lag);
    if (!best) {
        document.push_notice(nothing);
        return;
    }
    const std::int64_t shift = best->lag * static_cast<std::int64_t>(step);
    const std::uint64_t before = document.project().clip(clip.id) != nullptr ? document.project().clip(clip.id)->start
                                                                               : clip.start;
    // A zero shift makes no history step, but the notice below still reports the correlation.
    if (shift != 0)
        document.history.edit(std::string(editors::tr("Line up the clip")), std::nullopt,
                              [&](Project& p) { p.move_clips({ clip.id }, shift, 0); });
    // The move stops at the project's start: the notice says what was done.
    const Clip* moved = document.project().clip(clip.id);
    const std::uint64_t after = moved != nullptr ? moved->start : before;
    const double made = static_cast<double>(after) - static_cast<double>(before);
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1f", made * 1000.0 / static_cast<double>(rate));
    char corr[32];
    std::snprintf(corr, sizeof corr, "%.2f", static_cast<double>(best->correlation));
    std::string notice = editors::fill_placeholders(editors::tr("Lined up: moved {ms} ms, correlation {corr}"),
                                                    { { "ms", editors::shown_decimals(ms) }, { "corr", editors::shown_decimals(corr) } });
    if (best->correlation < -0.3f)
        notice += " \u00b7 " + std::string(editors::tr("opposite polarity: switch on \u00d8 to bring the low end back"));
    document.push_notice(std::move(notice));
}

} // namespace orvella::ui
