/*
 * Works out the list and fader heights that all strips of a pane share. `section_rows` finds the
 * longest lists; `update_strip_layout` takes the fixed parts and a minimum fader off the available
 * height, splits what is left between inserts and sends, and then caps each by its row count. Its
 * inputs are the heights recorded in the pane state while the previous frame was drawn, and it
 * zeroes them on the way out, so it has to run once per frame and before the strips.
 */
#include "mixer/mixer_layout.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvella::ui {

namespace {

constexpr float k_layout_row_height = 20.0f;
constexpr float k_default_send_frame = 40.0f;

bool counted(const Insert& insert, bool monitor) { return insert.monitor == monitor && insert.effect != "channel"; }

std::uint64_t count_of(const std::vector<Insert>& inserts, bool monitor) {
    return static_cast<std::uint64_t>(
        std::count_if(inserts.begin(), inserts.end(), [&](const Insert& i) { return counted(i, monitor); }));
}

// One row more than the list holds is reserved: 3 rows give 20 * 4 - 2 = 78, and an empty list
// still gets 18. A list longer than `room` is cut to it.
float list_height(std::uint64_t rows, float room) {
    return std::min(k_layout_row_height * static_cast<float>(rows + 1) - 2.0f, room);
}

} // namespace

SectionRows section_rows(const Project& project) {
    SectionRows rows{ count_of(project.master.inserts, false), count_of(project.master.inserts, true) };
    for (const auto& track : project.tracks) {
        if (track->kind == TrackKind::Vca)
            continue;
        rows.inserts = std::max(rows.inserts, count_of(track->inserts, false));
        rows.sends = std::max(rows.sends, static_cast<std::uint64_t>(track->sends.size()));
    }
    return rows;
}

SectionRooms update_strip_layout(PaneState& state, float available_height, SectionRows rows, float switches_floor) {
    const float h = available_height - 16.0f;
    const bool was_tall = state.tall;
    const StripLayout stored = state.strip_layout;
    const bool shown = stored.sends_shown;
    // Zero means that nothing was recorded since the last call, because the end of this function
    // resets the measures.
    const bool measured = state.measured_top > 0.0f;

    state.tall = h >= 560.0f || state.in_own_window;
    const float margin = state.in_own_window ? 60.0f : 29.0f;

    float fixed = 230.0f;
    // The measures include the lists at their stored heights, so those come off to leave the part
    // that does not depend on them. A top of 300, a bottom of 250, a margin of 29, sends of 58 and
    // inserts of 78 give 443.
    if (measured)
        fixed = std::max(state.measured_bottom + state.measured_top + margin - (shown ? stored.sends_height : 0.0f) -
                             stored.inserts_height,
                         120.0f);

    float send_frame = k_default_send_frame;
    // The sends section costs a frame besides its list. The fixed height is stored separately with
    // and without the section, so the difference is known once both were seen: 480 and 430 give
    // 50. Until then it is 40. Frames measured before the pane became tall teach nothing.
    if (measured && was_tall) {
        if (shown) {
            state.fixed_height_with_sends = fixed;
            if (state.fixed_height_without_sends)
                send_frame = std::max(fixed - *state.fixed_height_without_sends, 0.0f);
            // From here on `fixed` leaves the sends frame out in both states, because
            // `after_frame` subtracts it below.
            fixed -= send_frame;
        } else {
            state.fixed_height_without_sends = fixed;
            if (state.fixed_height_with_sends)
                send_frame = std::max(*state.fixed_height_with_sends - fixed, 0.0f);
        }
    } else {
        if (state.fixed_height_with_sends && state.fixed_height_without_sends)
            send_frame = std::max(*state.fixed_height_with_sends - *state.fixed_height_without_sends, 0.0f);
        if (shown)
            fixed -= send_frame;
    }

    // For h = 700 this is 280 - 76 = 204; for h = 400 it would be 84 and is raised to 120.
    const float fader_minimum = std::max(std::clamp(0.4f * h, 120.0f, 320.0f) - 76.0f, 120.0f);
    const float room = h - fixed - fader_minimum;
    const float after_frame = room - send_frame;
    const float inserts_maximum = std::clamp(0.22f * h, 46.0f, 150.0f);
    const float sends_maximum = std::clamp(0.11f * h, 34.0f, 90.0f);

    SectionRooms rooms;
    // Three cases: both maxima fit; the space is shared, so that 150 becomes 93 for inserts and 57
    // for sends; or, under 80, the sends go and the inserts get `room`, which includes the frame
    // the sends no longer need.
    if (after_frame >= inserts_maximum + sends_maximum) {
        rooms = { inserts_maximum, sends_maximum, true };
    } else if (after_frame >= 80.0f) {
        const float inserts = std::max(0.62f * after_frame, 46.0f);
        rooms = { inserts, std::max(after_frame - inserts, 34.0f), true };
    } else {
        rooms = { std::max(room, 44.0f), 0.0f, false };
    }
    rooms.inserts = std::round(rooms.inserts);
    rooms.sends = std::round(rooms.sends);

    // The sends height is kept while the section has no room. The subtraction above ignores it as
    // long as `sends_shown` is false.
    StripLayout next{ .sends_shown = state.tall && rooms.sends_on,
                      .sends_height = rooms.sends_on ? list_height(rows.sends, rooms.sends) : stored.sends_height,
                      .inserts_height = state.tall ? list_height(rows.inserts, rooms.inserts) : 0.0f,
                      .roomy = h >= 520.0f };
    // Differences are taken from the stored layout, not from the previous frame's result, so a
    // slow drift is still stored once it adds up to a pixel.
    const bool changed = next.roomy != stored.roomy ||
                         std::abs(next.inserts_height - stored.inserts_height) >= 1.0f ||
                         next.sends_shown != stored.sends_shown ||
                         (next.sends_shown && std::abs(next.sends_height - stored.sends_height) >= 1.0f);
    if (changed)
        state.strip_layout = next;

    // The metrics hold the row's content height, then its view height. What the content has too
    // much or too little is given to the fader: content 640, view 600 and a fader of 200 give 159,
    // one pixel short of filling the view.
    float fader = state.scroll_metrics
                      ? state.scroll_metrics->second - state.scroll_metrics->first - 1.0f + state.fader_height
                      : h - state.measured_top - state.measured_bottom - margin - 6.0f;
    fader = std::round(std::max(fader, state.tall ? 116.0f : std::max(144.0f, switches_floor)));
    if (std::abs(fader - state.fader_height) >= 1.0f)
        state.fader_height = fader;

    // This has to stay below the last use of the measures in the fader formula above.
    state.measured_top_previous = std::exchange(state.measured_top, 0.0f);
    state.measured_bottom_previous = std::exchange(state.measured_bottom, 0.0f);
    state.measured_extra_previous = std::exchange(state.measured_extra, 0.0f);
    state.insert_drag.row_target.reset();
    state.insert_drag.strip_target.reset();
    return rooms;
}

} // namespace orvella::ui
