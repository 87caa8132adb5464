// Setting a clip's audio edits with its window kept on the same audio.
#include "orvella/core/project.hpp"

#include "orvella/core/numeric.hpp"

#include "lane.hpp"

#include <type_traits>
#include <variant>

namespace orvella {

// An unknown clip id is ignored. When the cuts change, the window's two ends are carried from the
// old edited timeline to source frames and on to the new edited timeline; other edits leave offset
// and length alone.
void Project::set_clip_edits(std::uint64_t clip_id, std::optional<AudioEdits> edits) {
    const Clip* found = clip(clip_id);
    if (found == nullptr)
        return;
    const Clip& old_clip = *found;
    double source_rate = static_cast<double>(sample_rate);
    // A clip whose source is not listed counts as being at the project rate; a stored rate of 0
    // becomes 1 so that the division below stays finite.
    if (auto source = sources.find(old_clip.source); source != sources.end())
        source_rate = source->second.sample_rate == 0 ? 1.0 : source->second.sample_rate;
    // Project samples per source frame.
    const double f = static_cast<double>(sample_rate) / source_rate * old_clip.stretch;

    static const AudioEdits k_none;
    const AudioEdits& old_edits = old_clip.edits ? old_clip.edits->get() : k_none;
    const AudioEdits& new_edits = edits ? *edits : k_none;

    std::optional<std::pair<std::uint64_t, std::uint64_t>> window;
    if (old_edits.cuts() != new_edits.cuts()) {
        const double offset = static_cast<double>(old_clip.offset);
        const double end = offset + static_cast<double>(old_clip.length);
        // Dividing by f turns project samples into edited source frames: at 48000 over a 24000
        // source with stretch 1, f is 2 and offset 2000 is frame 1000.
        const std::uint64_t a = old_edits.map_to_source(round_to_u64(offset / f));
        const std::uint64_t b = old_edits.map_to_source(round_to_u64(end / f));
        const std::uint64_t a2 = round_to_u64(static_cast<double>(new_edits.map_to_edited(a)) * f);
        const std::uint64_t b2 = round_to_u64(static_cast<double>(new_edits.map_to_edited(b)) * f);
        // If both ends land on one point, the difference is 0 and the clip keeps a length of 1
        // rather than vanishing.
        window.emplace(a2, std::max<std::uint64_t>(saturating_sub(b2, a2), 1));
    }

    // Nothing below reads old_clip or old_edits; the new window is already worked out.
    Clip& changed = *clip_mut(clip_id);
    if (window) {
        changed.offset = window->first;
        changed.length = window->second;
        lane::fit_fades(changed);
    }
    // An empty entry list is stored as no edits, so the two do not exist as separate states.
    if (edits && !edits->entries.empty())
        changed.edits = Shared<AudioEdits>(std::move(*edits));
    else
        changed.edits.reset();
}

void Project::add_clip_edit(std::uint64_t clip_id, AudioEdits::Entry repair) {
    const Clip* found = clip(clip_id);
    if (found == nullptr)
        return;
    AudioEdits edits = found->edits ? found->edits->get() : AudioEdits{};
    // The editor shows the audio as edited so far; the entries keep source
    // positions. Time moves are source positions already.
    const auto back = [&edits](std::uint64_t& position) { position = edits.map_to_source(position); };
    // A repair type other than Normalize and Moves must have a regions list, or this does not
    // compile.
    std::visit(
        [&](auto& r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, AudioEdits::Normalize>) {
                back(r.span.start);
                back(r.span.end);
            } else if constexpr (!std::is_same_v<R, AudioEdits::Moves>) {
                for (AudioEdits::Region& region : r.regions) {
                    back(region.start);
                    back(region.end);
                }
            }
        },
        repair.repair);
    // Appended only after its positions are mapped, since back reads this same list and the new
    // entry must not take part in its own mapping.
    edits.entries.push_back(std::move(repair));
    set_clip_edits(clip_id, std::move(edits));
}

} // namespace orvella
