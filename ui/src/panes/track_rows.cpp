/*
 * Looks up each row's index in the project's tracks and ignores its depth; skipped rows leave no
 * gap, so positions can differ from row numbers.
 */
#include "panes/track_rows.hpp"

namespace orvella::ui {

std::vector<std::uint64_t> track_ids_at(const Project& project,
                                        const std::vector<std::pair<std::uint64_t, std::uint64_t>>& rows) {
    std::vector<std::uint64_t> ids;
    ids.reserve(rows.size());
    for (const auto& [index, depth] : rows)
        if (index < project.tracks.size())
            ids.push_back(project.tracks[index]->id);
    return ids;
}

} // namespace orvella::ui
