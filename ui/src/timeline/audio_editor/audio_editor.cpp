/*
 * Holds the fixed facts of the chip kinds, the zoom and scroll arithmetic of the editor's view,
 * and the mapping between a clip's source frames and project samples. The mapping is a snapshot
 * built from the project and the clip, so it must be built again after either changes. From source
 * to project a frame passes through the edit plan, is scaled by the ratio and is then placed by
 * start and offset; the way back undoes these steps in reverse order.
 */
#include "orvella/ui/timeline/audio_editor/audio_editor.hpp"

#include <orvella/core/numeric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella::ui {

namespace {

struct KindInfo {
    std::string_view word;
    std::size_t edit_kind;
    std::array<std::uint8_t, 4> color;
};

// Variant indices of the entries: background 0, phrases 1, breaths 2,
// sibilants 7, clicks 5, clipping 6, moves 9.
constexpr std::array<KindInfo, k_chip_kind_count> k_kinds{ {
    { "phrases", 1, { 120, 205, 150, 255 } },
    { "background", 0, { 150, 160, 180, 255 } },
    { "breaths", 2, { 80, 190, 235, 255 } },
    { "sibilants", 7, { 235, 200, 70, 255 } },
    { "clicks", 5, { 240, 85, 85, 255 } },
    { "clipping", 6, { 245, 150, 60, 255 } },
    { "hits", 9, { 190, 150, 250, 255 } },
} };

// The table is indexed by the enum's value, so its rows must keep the order of ChipKind. A value
// out of range gives the first row, phrases.
const KindInfo& info(ChipKind kind) noexcept {
    const auto index = static_cast<std::size_t>(kind);
    return k_kinds[index < k_kinds.size() ? index : 0];
}

/** A moved position with the cut lengths before it added back. */
std::uint64_t through_cuts(const EditPlan& plan, std::uint64_t value) noexcept {
    // Needs the cuts in ascending order, as the value grows on the way and the loop stops at the
    // first cut beyond it. With cuts 100-150 and 300-400, 120 becomes 170, while 260 becomes 310
    // and then 410. A value exactly on a cut's start lands behind the cut.
    for (const auto& [start, end] : plan.cuts) {
        if (value < start)
            break;
        value = saturating_add(value, end - start);
    }
    return value;
}

} // namespace

std::string_view chip_kind_word(ChipKind kind) noexcept { return info(kind).word; }

std::optional<ChipKind> chip_kind_of_word(std::string_view word) noexcept {
    for (const ChipKind kind : k_chip_kinds)
        if (info(kind).word == word)
            return kind;
    return std::nullopt;
}

std::size_t chip_edit_kind(ChipKind kind) noexcept { return info(kind).edit_kind; }

std::array<std::uint8_t, 4> chip_kind_color(ChipKind kind) noexcept { return info(kind).color; }

std::vector<ChipKind> shown_from_text(std::string_view text) {
    std::vector<ChipKind> shown;
    std::size_t from = 0;
    // The bound is inclusive so that an empty last piece is still visited; the step past the comma
    // then ends the loop. Unknown words and repeats are dropped and spaces are not trimmed:
    // "clicks,foo,clicks" gives clicks once.
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        if (const std::optional<ChipKind> kind = chip_kind_of_word(text.substr(from, comma - from)))
            if (std::find(shown.begin(), shown.end(), *kind) == shown.end())
                shown.push_back(*kind);
        from = comma + 1;
    }
    return shown;
}

void AudioEditor::fit_view(std::uint64_t start, std::uint64_t length, float width) noexcept {
    // A canvas too narrow to fit, or a NaN width, leaves `refit` as it was, so that a later frame
    // can try again.
    if (!(width > 10.0f))
        return;
    const double span = static_cast<double>(std::max<std::uint64_t>(length, 1));
    // Leaves a margin of 2% on both sides: 96000 samples over 1000 pixels give 99.84 samples per
    // pixel and a scroll 1920 before the start. At the start of the project the scroll stops at 0
    // and the whole margin falls on the right.
    zoom = std::clamp(span * 1.04 / static_cast<double>(width), k_editor_min_zoom, k_editor_max_zoom);
    scroll = std::max(0.0, static_cast<double>(start) - 0.02 * span);
    refit = false;
    fitted = true;
}

void AudioEditor::zoom_about(float x, float left, double factor) noexcept {
    const double z = std::clamp(zoom * factor, k_editor_min_zoom, k_editor_max_zoom);
    if (!std::isfinite(z))
        return;
    const double dx = static_cast<double>(x) - static_cast<double>(left);
    // Keeps the sample under x in place. With zoom 100, scroll 1000 and x 200 pixels in, that is
    // sample 21000; at zoom 50 the scroll becomes 11000, and 200 * 50 + 11000 is 21000 again. The
    // stop at 0 lets it drift near the start.
    scroll = std::max(0.0, dx * zoom + scroll - dx * z);
    zoom = z;
}

float AudioEditor::x_of(double sample, float left) const noexcept {
    // Subtracted in double and narrowed afterwards, since a float cannot hold large sample numbers
    // exactly.
    return left + static_cast<float>((sample - scroll) / zoom);
}

double AudioEditor::sample_at(float x, float left) const noexcept {
    return std::max(0.0, static_cast<double>(x - left) * zoom + scroll);
}

PositionMapping PositionMapping::of(const Project& project, const Clip& clip) {
    PositionMapping mapping;
    double source_rate = static_cast<double>(project.sample_rate);
    if (const auto source = project.sources.find(clip.source); source != project.sources.end())
        source_rate = source->second.sample_rate == 0 ? 1.0 : static_cast<double>(source->second.sample_rate);
    if (!(source_rate > 0.0))
        source_rate = 1.0;
    // Project samples per source frame: 48000 / 44100 at stretch 1 is about 1.088. The mapping
    // divides by it, so a ratio that is not positive and finite becomes 1.
    mapping.ratio = static_cast<double>(project.sample_rate) / source_rate * clip.stretch;
    if (!(mapping.ratio > 0.0) || !std::isfinite(mapping.ratio))
        mapping.ratio = 1.0;
    if (clip.edits)
        mapping.plan = (*clip.edits)->plan();
    mapping.start = clip.start;
    mapping.offset = clip.offset;
    mapping.end = clip.end();
    return mapping;
}

std::uint64_t PositionMapping::project_sample(std::uint64_t source) const noexcept {
    const double e = static_cast<double>(edited_position(plan, source));
    // The offset is the part of the edited audio skipped before the clip starts: start 10000,
    // offset 2000 and ratio 1 put edited frame 5000 at 13000.
    return saturate_u64(static_cast<double>(start) - static_cast<double>(offset) + ratio * e);
}

std::uint64_t PositionMapping::source_frame(std::uint64_t sample) const noexcept {
    const double relative = std::max(0.0, static_cast<double>(sample) - static_cast<double>(start) +
                                              static_cast<double>(offset));
    return source_position(plan, saturate_u64(relative / ratio));
}

std::uint64_t PositionMapping::moved_to_project(std::uint64_t moved) const noexcept {
    std::uint64_t removed = 0;
    for (const auto& [cut_start, cut_end] : plan.cuts) {
        if (moved <= cut_start)
            break;
        // A position inside a cut collapses onto the cut's start: with a cut 100-150, both 120 and
        // 150 give 100, and 200 gives 150.
        removed += std::min(moved, cut_end) - cut_start;
    }
    const double e = static_cast<double>(moved - removed);
    return saturate_u64(static_cast<double>(start) - static_cast<double>(offset) + ratio * e);
}

std::uint64_t PositionMapping::project_to_moved(std::uint64_t sample) const noexcept {
    const double relative = std::max(0.0, static_cast<double>(sample) - static_cast<double>(start) +
                                              static_cast<double>(offset));
    return through_cuts(plan, saturate_u64(relative / ratio));
}

EditorSpan PositionMapping::used_span() const noexcept {
    const double from = static_cast<double>(offset);
    const double to = static_cast<double>(offset) + static_cast<double>(end) - static_cast<double>(start);
    // The window's ends are positions in the edited audio, so the cuts are added back first and
    // the hit moves undone after that, which leads to source frames.
    const auto image = [&](double value) {
        return moves_inverse_map(plan.warp, through_cuts(plan, saturate_u64(std::max(value, 0.0) / ratio)));
    };
    return { image(from), image(to) };
}

} // namespace orvella::ui
