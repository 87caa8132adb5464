/*
 * Turns settings that reach across tracks into plain values for the engine. solo_state() collects
 * the soloed tracks, marks what feeds them and what they feed as audible, then searches outward
 * for tracks that merely send into that group and keeps those as send-only.
 * automation_points_for_engine() is independent of it: it merges a track's lane with its VCA's
 * lane into one list of linear points, adding samples where a segment is curved. Neither keeps
 * state between calls.
 */
#include "project/solo_state.hpp"

#include "orvella/engine/automation.hpp"

#include <algorithm>

namespace orvella::engine {
namespace {

const Track* first_track(const Project& project, std::uint64_t id) {
    for (const auto& t : project.tracks)
        if (t->id == id)
            return &t.get();
    return nullptr;
}

} // namespace

bool SoloState::contains(std::uint64_t id) const {
    return (!audible.empty() && audible.count(id)) || (!send_only.empty() && send_only.count(id));
}

std::optional<SoloState> solo_state(const Project& project) {
    std::vector<std::uint64_t> soloed;
    for (const auto& t : project.tracks) {
        bool on = t->solo;
        // A solo on the VCA counts for the track too, but only one level deep: the VCA's own vca
        // link is not followed.
        if (!on && t->vca)
            if (const Track* vca = first_track(project, *t->vca))
                on = vca->solo;
        if (on)
            soloed.push_back(t->id);
    }
    if (soloed.empty())
        return std::nullopt;

    SoloState state;
    for (std::uint64_t s : soloed) {
        for (std::uint64_t id : Project::routed_into(project.tracks, s))
            state.audible.insert(id);
        std::vector<std::uint64_t> stack { s };
        while (!stack.empty()) {
            const std::uint64_t u = stack.back();
            stack.pop_back();
            // The start track may already be audible through routed_into() or an earlier solo and
            // must still be expanded, hence the exception for s. Any other audible track ends the
            // walk there, which also stops loops in the routing.
            if (state.audible.count(u) && u != s)
                continue;
            state.audible.insert(u);
            const Track* track = first_track(project, u);
            if (!track || track->kind == TrackKind::Vca)
                continue;
            std::vector<std::uint64_t> next;
            for (const TrackSend& send : track->sends)
                next.push_back(send.target);
            if (track->master_send && track->parent)
                next.push_back(*track->parent);
            for (std::uint64_t v : next)
                if (!state.audible.count(v))
                    stack.push_back(v);
        }
    }

    std::vector<std::uint64_t> work;
    for (std::uint64_t s : soloed)
        for (std::uint64_t id : Project::routed_into(project.tracks, s))
            work.push_back(id);
    // The list grows while it is walked, so it is indexed: push_back may move its storage and
    // would invalidate iterators. Tracks already in either set are not taken again, so the search
    // ends.
    for (std::size_t w = 0; w < work.size(); ++w) {
        const std::uint64_t x = work[w];
        for (const auto& t : project.tracks) {
            if (state.audible.count(t->id) || state.send_only.count(t->id) || t->kind == TrackKind::Vca)
                continue;
            const bool sends_to_x = std::any_of(t->sends.begin(), t->sends.end(),
                                                [x](const TrackSend& s) { return s.target == x; });
            if (!sends_to_x)
                continue;
            state.send_only.insert(t->id);
            // What plays into a send-only track must still reach it, so those tracks become fully
            // audible, even if they were send-only before. With track 1 soloed, 2 sending to 1 and
            // 3 routed into 2, track 2 ends up send-only and 3 audible.
            for (std::uint64_t y : Project::routed_into(project.tracks, t->id)) {
                if (y == t->id) {
                    work.push_back(y);
                    continue;
                }
                state.send_only.erase(y);
                state.audible.insert(y);
                work.push_back(y);
            }
        }
    }
    return state;
}

namespace {

// The point that governs time t in a lane: the last at or before t, when t
// lies from the first point on and before the last.
const AutomationPoint* governing(const std::vector<AutomationPoint>& lane, std::uint64_t t) {
    // No segment follows the last point, so nothing governs from there on, and a lane with a
    // single point has no governing point at all.
    if (lane.empty() || t < lane.front().time || t >= lane.back().time)
        return nullptr;
    const AutomationPoint* found = nullptr;
    for (const AutomationPoint& p : lane) {
        if (p.time > t)
            break;
        found = &p;
    }
    return found;
}

bool curved(const AutomationPoint& p) { return p.shape != CurveShape::Linear || p.tension != 0.0f; }

} // namespace

std::vector<AutomationPoint> automation_points_for_engine(const std::vector<AutomationPoint>* own,
                                                          const std::vector<AutomationPoint>& vca,
                                                          std::uint64_t step, float default_value) {
    std::vector<std::uint64_t> times;
    if (own)
        for (const AutomationPoint& p : *own)
            times.push_back(p.time);
    for (const AutomationPoint& p : vca)
        times.push_back(p.time);
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    // A step of 0 would keep the sampling loop below from advancing.
    step = std::max<std::uint64_t>(step, 1);

    std::vector<std::uint64_t> all;
    // With own points at 0 and 1000, both linear, VCA points at 0 (curved) and 400, and a step of
    // 100, this gives 0, 100, 200, 300, 400, 1000: only the curved stretch is filled in.
    for (std::size_t i = 0; i < times.size(); ++i) {
        const std::uint64_t t = times[i];
        all.push_back(t);
        if (i + 1 == times.size())
            continue;
        const std::uint64_t next = times[i + 1];
        bool dense = false;
        if (const AutomationPoint* g = governing(vca, t); g && curved(*g))
            dense = true;
        else if (!g || !curved(*g))
            if (own)
                if (const AutomationPoint* o = governing(*own, t); o && curved(*o))
                    dense = true;
        if (dense)
            for (std::uint64_t u = t + step; u < next; u += step)
                all.push_back(u);
    }

    std::vector<AutomationPoint> out;
    out.reserve(all.size());
    auto sum = [&](auto value_of, std::uint64_t t) {
        float a = default_value;
        if (own)
            if (auto v = value_of(*own, t))
                a = *v;
        return a + value_of(vca, t).value_or(0.0f);
    };
    const auto at = [](std::span<const AutomationPoint> p, std::uint64_t t) { return automation_value_at(p, t); };
    const auto before = [](std::span<const AutomationPoint> p, std::uint64_t t) {
        return automation_value_before(p, t);
    };
    for (std::uint64_t t : all) {
        // A jump of either lane (a step's end) stays a jump: a point with
        // the value before it at the same time, so the sum does not ramp
        // into it from the previous point.
        const float value = sum(at, t), leading = sum(before, t);
        // If the sum jumps from -6 to 0 at time 400, two points come out at 400, first -6 and then
        // 0. The very first point has nothing before it to ramp from, so it is not doubled.
        if (leading != value && !out.empty())
            out.push_back(AutomationPoint { t, leading, CurveShape::Linear, 0.0f });
        out.push_back(AutomationPoint { t, value, CurveShape::Linear, 0.0f });
    }
    return out;
}

} // namespace orvella::engine
