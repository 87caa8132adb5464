/*
 * Turns each finished take into a source and a clip of the project, in list order. The source is
 * stored under a fresh id, the clip points at that id, and the dropouts within the clip go with
 * it. A printed take whose track has an entry in the name map lands on a print track instead.
 */
#include "orvella/ui/document/recorded_takes.hpp"

#include "orvella/core/numeric.hpp"

namespace orvella::ui {

namespace {

void file_take(Project& p, RecordedClip take, const std::map<std::uint64_t, std::string>& printed_names,
               const std::vector<std::uint64_t>& dropouts) {
    // An empty take leaves before an id is spent.
    if (take.clip.length == 0)
        return;
    const std::uint64_t source_id = p.next_id;
    p.next_id = saturating_add(p.next_id, 1);
    // At the top of the id space the id repeats; the newest file wins.
    p.sources.insert_or_assign(source_id, std::move(take.source));
    take.clip.source = source_id;

    std::uint64_t track_id = take.track_id;
    if (take.printed) {
        if (const auto name = printed_names.find(take.track_id); name != printed_names.end()) {
            const Track* from = p.track(take.track_id);
            const bool mute = from != nullptr && from->record_source == RecordSource::Both;
            track_id = p.ensure_print_track(take.track_id, name->second, mute);
        }
    }

    std::vector<std::uint64_t> in_file;
    const std::uint64_t start = take.clip.start;
    const std::uint64_t end = take.clip.end();
    // Dropouts become positions in the source: with start 1000 and offset 200, one at 1500 is kept
    // as 700.
    for (std::uint64_t pos : dropouts)
        if (pos >= start && pos < end)
            in_file.push_back(pos - start + take.clip.offset);
    p.add_recorded_clip(track_id, std::move(take.clip), take.clipped, std::move(in_file));
}

} // namespace

void file_recorded_takes(Project& p, std::vector<RecordedClip> takes,
                         const std::map<std::uint64_t, std::string>& printed_names,
                         const std::vector<std::uint64_t>& dropouts) {
    for (auto& take : takes)
        file_take(p, std::move(take), printed_names, dropouts);
}

} // namespace orvella::ui
