/*
 * Works out what the song strip of an insert window shows and solos. song_overview takes the
 * owner's clips from overview_clips, gathers the loudest peak of each column over all of them, and
 * only then scales the columns, since the scale depends on the loudest one. toggle_song_solo takes
 * a track id, such as solo_track yields, and flips that track's solo through the document's
 * history.
 */
#include "mixer/song_overview.hpp"

#include "orvella/ui/document/document.hpp"

#include <orvella/editors/text/translation.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {

namespace {

const Track* track_by_id(const Project& project, std::uint64_t id) noexcept {
    for (const auto& t : project.tracks)
        if (t->id == id)
            return &*t;
    return nullptr;
}

// Whether `track`'s output, followed from bus to bus, reaches `target`.
bool routes_into(const Project& project, const Track& track, std::uint64_t target) {
    const Track* at = &track;
    // The limit ends the walk even if the parents form a ring. Hop 0 tests the track itself, so a
    // track counts as routed into itself.
    for (int hop = 0; hop <= 64 && at != nullptr; ++hop) {
        if (at->id == target)
            return true;
        if (!at->parent)
            return false;
        at = track_by_id(project, *at->parent);
    }
    return false;
}

} // namespace

std::vector<const Clip*> overview_clips(const Project& project, ChainOwner owner) {
    // The pointers lead into the project's own clips and hold only as long as those stay in place.
    std::vector<const Clip*> clips;
    for (const auto& t : project.tracks) {
        const bool all = owner.kind == ChainOwner::Kind::Master ||
                         (owner.kind == ChainOwner::Kind::Track && routes_into(project, *t, owner.id));
        for (const Clip& c : t->clips)
            if (all || (owner.kind == ChainOwner::Kind::Clip && c.id == owner.id))
                clips.push_back(&c);
    }
    return clips;
}

std::optional<std::uint64_t> solo_track(const Project& project, ChainOwner owner) noexcept {
    for (const auto& t : project.tracks) {
        if (owner.kind == ChainOwner::Kind::Track && t->id == owner.id)
            return t->id;
        if (owner.kind == ChainOwner::Kind::Clip)
            for (const Clip& c : t->clips)
                if (c.id == owner.id)
                    return t->id;
    }
    return std::nullopt;
}

std::vector<float> song_overview(const Project& project, ChainOwner owner, std::uint64_t length,
                                 std::size_t columns, const ClipPeaks& peaks) {
    std::vector<float> display(columns, 0.0f);
    std::vector<float> level(columns, 0.0f);
    // Returning here keeps the division by columns and the read of the largest level below from
    // meeting an empty range.
    if (columns == 0)
        return display;
    const double per_column = static_cast<double>(std::max<std::uint64_t>(length, 1)) / static_cast<double>(columns);
    std::vector<media::PeakEntry> entries;
    for (const Clip* c : overview_clips(project, owner)) {
        // Only columns the clip covers completely count. With 100 frames per column, a clip from
        // 150 to 420 gives first 2 and end 4, so columns 2 and 3; one from 110 to 190 gives 2 and
        // 1 and is skipped.
        const auto first = static_cast<std::size_t>(std::ceil(static_cast<double>(c->start) / per_column));
        const auto end = std::min(columns, static_cast<std::size_t>(std::floor(static_cast<double>(c->end()) / per_column)));
        if (first >= end)
            continue;
        if (c->notes) {
            for (std::size_t k = first; k < end; ++k)
                display[k] = std::max(display[k], 0.35f);
            continue;
        }
        const auto source = project.sources.find(c->source);
        // An empty peaks function is tested before the call, as calling it would throw.
        const media::Peaks* found = source != project.sources.end() && peaks ? peaks(*c) : nullptr;
        if (found == nullptr)
            continue;
        const double r = static_cast<double>(source->second.sample_rate) / std::max<double>(project.sample_rate, 1.0);
        const double gain = std::pow(10.0, c->gain_db / 20.0);
        entries.assign(end - first, media::PeakEntry{});
        // The place in the source where the first column begins, in source frames. For the clip
        // starting at 150 with offset 0, column 2 begins 50 project frames in, or about 45.9
        // source frames for a 44100 source in a 48000 project.
        const double from = r * (static_cast<double>(c->offset) + static_cast<double>(first) * per_column -
                                 static_cast<double>(c->start));
        for (std::size_t ch = 0; ch < found->channel_count; ++ch) {
            found->query(ch, entries, from, r * per_column);
            for (std::size_t k = first; k < end; ++k) {
                const media::PeakEntry& e = entries[k - first];
                if (e.max < e.min)
                    continue; // an empty entry: no data there
                // The larger swing of either sign counts: an entry from -0.8 to 0.5 gives 0.8, and
                // a clip gain of -6 dB makes that about 0.40. Overlapping clips and channels keep
                // the largest, not the sum.
                level[k] = std::max(level[k], static_cast<float>(gain * std::max(e.max, -e.min)));
            }
        }
    }
    // The floor avoids dividing by zero when all is silent. The loudest column becomes 1, one 18
    // dB below it 0.5, and those 36 dB or more below it 0.
    const float loudest = std::max(1e-6f, *std::max_element(level.begin(), level.end()));
    for (std::size_t k = 0; k < columns; ++k)
        if (level[k] > 0.0f)
            display[k] = std::max(display[k],
                                  std::clamp((20.0f * std::log10(level[k] / loudest) + 36.0f) / 36.0f, 0.0f, 1.0f));
    return display;
}

void toggle_song_solo(Document& document, std::uint64_t track_id) {
    const Track* track = track_by_id(document.project(), track_id);
    if (track == nullptr)
        return;
    // The new value is taken from this track alone, even if other tracks of its group differ.
    const bool solo = !track->solo;
    std::string label = editors::fill_placeholders(editors::tr("Solo {name}"), { { "name", track->name } });
    document.history.edit(std::move(label), std::nullopt,
                          [&](Project& p) { p.set_grouped_flag(track_id, GroupProperty::Solo, solo); });
}

} // namespace orvella::ui
