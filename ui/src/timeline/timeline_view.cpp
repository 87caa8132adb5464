/*
 * Computes the timeline's vertical row layout and its pane rectangles, and maps pointer heights
 * back to tracks and take lanes. lay_out_rows fills the row arrays and content height that the hit
 * tests read, so it must run again after tracks, their heights or visible lanes change. Within a
 * row, the track's own height comes first, then its take lanes, then its automation lanes. Hit
 * tests take an unscrolled y and add scroll_y themselves.
 */
#include "orvella/ui/timeline/timeline_view.hpp"

#include "orvella/ui/document/document.hpp"

#include <orvella/editors/text/translation.hpp>

#include <algorithm>

namespace orvella::ui {

namespace {

constexpr float k_lane_unit = 84.0f;
constexpr float k_master_volume_unit = 105.0f;
constexpr float k_min_lane_height = 40.0f;
constexpr float k_max_lane_height = 320.0f;

// Stored lane heights are factors of a unit, clamped in pixels. With the 84 unit, 1.0 gives 84,
// 0.25 gives 40 instead of 21, and 4.0 gives 320 instead of 336.
float lane_px(float height, float unit) {
    return std::clamp(height * unit, k_min_lane_height, k_max_lane_height);
}

/** The row holding content position p (already scrolled): its index, or
    none outside the rows.  */
std::optional<std::size_t> row_at(const TimelineView& view, float p) {
    if (view.rows.empty() || p < 0.0f || p >= view.content_height)
        return std::nullopt;
    // row_tops must be ascending for this search. upper_bound finds the first top beyond p, and
    // the row before it holds p: with tops 0, 100 and 250, both 100 and 120 give row 1.
    const auto it = std::upper_bound(view.row_tops.begin(), view.row_tops.end(), p);
    if (it == view.row_tops.begin())
        return std::nullopt;
    const auto row = static_cast<std::size_t>(it - view.row_tops.begin()) - 1;
    if (row >= view.rows.size())
        return std::nullopt;
    return row;
}

float row_own_height(const TimelineView& view, std::size_t row) {
    return row < view.row_heights.size() ? view.row_heights[row] : view.track_height;
}

// Rows hold indices from the last layout, so an index past the end of the given tracks yields null
// rather than a bad read.
const Track* row_track(std::span<const Shared<Track>> tracks, const TimelineRow& row) {
    return row.track_index < tracks.size() ? &tracks[row.track_index].get() : nullptr;
}

} // namespace

TimelineView TimelineView::create(std::shared_ptr<Document> document) {
    TimelineView view;
    view.document = std::move(document);
    return view;
}

// Only the track's own part of the row counts as a hit; a point over its take or automation lanes
// returns none. The offset in the hit is measured from the row's top.
std::optional<TrackHit> TimelineView::track_at_y(std::span<const Shared<Track>> tracks, float y) const {
    const float p = y + scroll_y;
    const auto row = row_at(*this, p);
    if (!row)
        return std::nullopt;
    const float offset = p - row_tops[*row];
    if (offset >= row_own_height(*this, *row))
        return std::nullopt;
    const Track* track = row_track(tracks, rows[*row]);
    if (track == nullptr)
        return std::nullopt;
    return TrackHit{ track->id, offset };
}

std::optional<TakeLaneHit> TimelineView::take_lane_at(std::span<const Shared<Track>> tracks, float y) const {
    const float p = y + scroll_y;
    const auto row = row_at(*this, p);
    if (!row)
        return std::nullopt;
    const Track* track = row_track(tracks, rows[*row]);
    if (track == nullptr || !track->show_takes)
        return std::nullopt;
    // Take lanes start right below the track's own height, so a negative value is still on the
    // track, and a value at or past takes has reached the automation lanes or the row's end.
    const float below = p - row_tops[*row] - row_own_height(*this, *row);
    const float takes = k_take_lane_height * static_cast<float>(track->takes.size());
    if (below < 0.0f || below >= takes)
        return std::nullopt;
    return TakeLaneHit{ track->id, static_cast<std::size_t>(below / k_take_lane_height) };
}

// The first clip that carries a take decides the label, with its section if it has one. Without
// such a clip the playlist name is used, and two stored English forms are translated on display.
std::string take_label(const Playlist& playlist) {
    using editors::fill_placeholders;
    using editors::tr;
    for (const auto& clip : playlist.clips) {
        if (!clip.take)
            continue;
        const std::string n = std::to_string(clip.take->number);
        if (clip.take->section)
            return fill_placeholders(tr("{section} · Take {n}"), { { "section", *clip.take->section }, { "n", n } });
        return fill_placeholders(tr("Take {n}"), { { "n", n } });
    }
    const std::string& name = playlist.name;
    if (name == "Before recording")
        return std::string(tr("Before recording"));
    if (name.starts_with("Take "))
        return fill_placeholders(tr("Take {n}"), { { "n", name.substr(5) } });
    return name;
}

// The results are indices into track.automation, not positions among the visible lanes: if only
// lanes 0 and 2 are visible, this returns 0 and 2. A track with automation hidden returns none.
std::vector<std::size_t> visible_lane_indices(const Track& track) {
    std::vector<std::size_t> out;
    if (!track.show_automation)
        return out;
    for (std::size_t i = 0; i < track.automation.size(); ++i)
        if (track.automation[i].visible)
            out.push_back(i);
    return out;
}

float automation_lane_height(const AutomationLane& lane) { return lane_px(lane.height, k_lane_unit); }

float lanes_height(const Track& track) {
    float total = 0.0f;
    for (const std::size_t i : visible_lane_indices(track))
        total += automation_lane_height(track.automation[i]);
    return total;
}

float own_track_height(float base, const Track& track) {
    return std::clamp(base * track.height, k_min_track_height, k_max_track_height);
}

// The three arrays are filled in step, one entry per visible row, because hit tests use the same
// index in all of them. A row's top is the sum of the full heights above it, lanes included, while
// row_heights keeps just the track's own part.
void lay_out_rows(TimelineView& view, const Project& project) {
    view.rows.clear();
    view.row_tops.clear();
    view.row_heights.clear();
    float y = 0.0f;
    for (const auto& [index, depth] : project.visible_track_rows()) {
        view.rows.push_back({ index, depth });
        view.row_tops.push_back(y);
        const Track& track = project.tracks[index].get();
        const float own = own_track_height(view.track_height, track);
        view.row_heights.push_back(own);
        float total = own;
        if (track.show_takes)
            total += k_take_lane_height * static_cast<float>(track.takes.size());
        total += lanes_height(track);
        y += total;
    }
    view.content_height = y;
}

// Caches the end per thread and reuses it while the track list holds the same boxes in the same
// order. This relies on a changed track getting a new box; a different length, order or box
// recomputes it.
std::uint64_t project_end(const Project& project) {
    thread_local std::vector<Shared<Track>> held;
    thread_local std::uint64_t end = 0;
    const auto& tracks = project.tracks;
    const bool same = held.size() == tracks.size() &&
                      std::equal(held.begin(), held.end(), tracks.begin(),
                                 [](const Shared<Track>& a, const Shared<Track>& b) { return a.same_box(b); });
    if (!same) {
        held.assign(tracks.begin(), tracks.end());
        end = project.end();
    }
    return end;
}

float master_lanes_height(const Master& master) {
    // The rows the block draws, so the strip and the rows always agree.
    const std::vector<AutomationLane> rows = shown_automation_lanes(master.automation);
    float total = 0.0f;
    // The first row uses the larger volume unit: two rows of height 1.0 take 105 + 84 = 189.
    for (std::size_t i = 0; i < rows.size(); ++i)
        total += lane_px(rows[i].height, i == 0 ? k_master_volume_unit : k_lane_unit);
    return total;
}

TimelineLayout timeline_layout(editors::Rect area, float header_width, float master_lanes) {
    const float width = area.width();
    // The header may take up to 60 percent of the width, within the fixed limits. The outer max
    // keeps the upper limit from falling below the minimum in a narrow pane, where the minimum
    // wins.
    const float upper = std::max(k_min_header_width, std::min(0.6f * width, k_max_header_width));
    const float w = std::min(std::max(k_min_header_width, header_width), upper);
    TimelineLayout l;
    l.header_column_width = w;
    const float left = area.min.x + w;
    // From the top come the ruler, the master strip, the clip area and the overview. With
    // master_lanes at 0 both master rectangles have no height, and the clip area starts right
    // under the ruler.
    const float top = area.min.y + k_ruler_height + master_lanes;
    const float bottom = area.max.y - k_overview_height;
    l.corner = { { area.min.x, area.min.y }, { left, area.min.y + k_ruler_height } };
    l.ruler = { { left, area.min.y }, { area.max.x, area.min.y + k_ruler_height } };
    l.clip_area = { { left, top }, { area.max.x, bottom } };
    l.overview = { { left, bottom }, { area.max.x, area.max.y } };
    l.header_column = { { area.min.x, top }, { left, bottom } };
    const float master_top = area.min.y + k_ruler_height;
    l.master_header = { { area.min.x, master_top }, { left, top } };
    l.master_canvas = { { left, master_top }, { area.max.x, top } };
    return l;
}

} // namespace orvella::ui
