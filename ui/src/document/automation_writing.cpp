// Automation writing: whether a change of a control is written into its lane,
// held over a lane that plays, or left to the caller as an ordinary edit; the
// points written as the playhead moves; the end of a pass. Every write of one
// pass joins the undo step "Write automation" while the history's merge stays
// open.

#include "orvella/ui/document/document.hpp"

#include "document/notice_text.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/ui/document/automation_lane_key.hpp"

#include <algorithm>
#include <limits>
#include <tuple>

namespace orvella::ui {

namespace {

constexpr std::string_view k_write_merge = "automation-write";

// There is one master, so its owner id carries no meaning; comparisons use this to leave the id
// out.
bool master_owner(const ChainOwner& owner) noexcept { return owner.kind == ChainOwner::Kind::Master; }

// Send and Param targets tell their kind's members apart; the others do not.
std::tuple<std::uint8_t, std::uint64_t, std::string_view> target_order(const AutomationTarget& t) noexcept {
    using Kind = AutomationTarget::Kind;
    // An id left in a Gain, Pan or Mute target is read as 0, so two Gain targets with ids 0 and 7
    // take the same place in the order.
    const std::uint64_t id = t.kind == Kind::Send || t.kind == Kind::Param ? t.id : 0;
    // The view points into the target's own string, so the tuple must not outlive the target it
    // was made from.
    return { static_cast<std::uint8_t>(t.kind), id, t.kind == Kind::Param ? std::string_view(t.param) : "" };
}

// The lane a pass writes, found or appended; none for a clip or a track that
// is gone.
AutomationLane* written_lane(Project& project, const ControlKey& key) {
    return find_automation_lane(project, static_cast<std::uint8_t>(key.owner.kind), key.owner.id, key.target);
}

AutomationLaneKey lane_key(const ControlKey& key) {
    switch (key.owner.kind) {
    case ChainOwner::Kind::Track: return AutomationLaneKey::track(key.owner.id, key.target);
    case ChainOwner::Kind::Master: return AutomationLaneKey::master(key.target);
    case ChainOwner::Kind::Clip: break;
    }
    return AutomationLaneKey::clip(key.owner.id, key.target);
}

// A clip has no mode of its own here: it follows the track that holds it, so the recursion goes
// one level deep. An owner that is gone counts as Off, which keeps its lanes from being read or
// written.
AutomationMode owner_mode(const Project& project, ChainOwner owner) {
    switch (owner.kind) {
    case ChainOwner::Kind::Track:
        if (const Track* track = project.track(owner.id))
            return track->automation_mode;
        return AutomationMode::Off;
    case ChainOwner::Kind::Master: return project.master.automation_mode;
    case ChainOwner::Kind::Clip:
        if (const auto holder = project.track_of_clip(owner.id))
            return owner_mode(project, ChainOwner::track(*holder));
        return AutomationMode::Off;
    }
    return AutomationMode::Off;
}

bool writing_mode(AutomationMode mode) noexcept {
    return mode == AutomationMode::Touch || mode == AutomationMode::Latch || mode == AutomationMode::Write ||
           mode == AutomationMode::Trim;
}

// The enabled lane of the target that has points, which the owner plays.
const AutomationLane* played_lane(const Project& project, ChainOwner owner, const AutomationTarget& target) {
    const std::vector<AutomationLane>* lanes = nullptr;
    switch (owner.kind) {
    case ChainOwner::Kind::Track:
        if (const Track* track = project.track(owner.id))
            lanes = &track->automation;
        break;
    case ChainOwner::Kind::Master: lanes = &project.master.automation; break;
    case ChainOwner::Kind::Clip:
        if (const Clip* clip = project.clip(owner.id))
            lanes = &clip->automation;
        break;
    }
    if (lanes == nullptr)
        return nullptr;
    // Disabled lanes and lanes without points are passed over, so a result that is not null has at
    // least one point to evaluate.
    for (const AutomationLane& lane : *lanes)
        if (lane.target == target && lane.enabled && !lane.points.empty())
            return &lane;
    return nullptr;
}

struct Playhead {
    std::uint64_t position = 0;
    bool playing = false;
};

// The position is converted to the project's sample rate because lane points, clip starts and clip
// offsets are compared with it directly.
Playhead playhead(const Document& document) {
    const TransportView seen = document.engine->transport();
    return { playhead_at_project_rate(seen, document.project().sample_rate), seen.playing };
}

std::string write_label() { return std::string(editors::tr("Write automation")); }

} // namespace

bool operator==(const ControlKey& a, const ControlKey& b) noexcept {
    return a.owner.kind == b.owner.kind && (master_owner(a.owner) || a.owner.id == b.owner.id) &&
           a.target == b.target;
}

// Orders by owner kind, owner id and then target. The master's id counts as 0, in step with
// operator==, so that keys of the master which differ in id alone are one key in both.
bool operator<(const ControlKey& a, const ControlKey& b) noexcept {
    const auto order = [](const ControlKey& k) {
        return std::tuple_cat(std::tuple(static_cast<std::uint8_t>(k.owner.kind), master_owner(k.owner) ? 0 : k.owner.id),
                              target_order(k.target));
    };
    return order(a) < order(b);
}

TargetRange target_range(AutomationTarget::Kind kind) noexcept { return automation_value_range(kind); }

// The tolerance is 0.2 % of the target's range: a range from -1 to 1 spans 2 and gives 0.004. A
// span of a million or more gets a fixed 0.001, since a share of it would flatten real movement.
// The subtraction is done in double so that a range near the limits of float does not overflow.
float thinning_tolerance(AutomationTarget::Kind kind) noexcept {
    const TargetRange range = target_range(kind);
    const double span = static_cast<double>(range.max) - static_cast<double>(range.min);
    return span < 1'000'000.0 ? static_cast<float>(0.002 * span) : 0.001f;
}

bool Document::lane_is_read(ChainOwner owner, const AutomationTarget& target) const {
    return owner_mode(project(), owner) != AutomationMode::Off && played_lane(project(), owner, target) != nullptr;
}

// The first source that applies wins: the value of a running pass, then a value held over the
// lane, then the lane at the playhead. An empty result means that automation does not govern the
// control, and the caller falls back to the stored value.
std::optional<float> automation_value_now(const Document& document, ChainOwner owner,
                                          const AutomationTarget& target) {
    const ControlKey key{ owner, target };
    if (const auto written = document.written_controls.find(key); written != document.written_controls.end())
        return written->second.value;
    if (const auto held = document.held_controls.find(key); held != document.held_controls.end())
        return held->second;
    if (!document.lane_is_read(owner, target))
        return std::nullopt;
    const Project& project = document.project();
    std::uint64_t at = playhead(document).position;
    // lane_is_read has already found this clip's lane, so the lookup of the clip below does not
    // give null.
    if (owner.kind == ChainOwner::Kind::Clip) {
        // Envelope points count from the clip's material origin; before
        // the clip's start less its offset the envelope reads at 0.
        const Clip* clip = project.clip(owner.id);
        // The offset is added before the start is taken away, because the subtraction stops at 0.
        // With offset 200 and start 700, position 600 gives 800 - 700 = 100; subtracting first
        // would give 0 + 200.
        at = saturating_sub(saturating_add(at, clip->offset), clip->start);
    }
    return automation_value_at(played_lane(project, owner, target)->points, at);
}

// Returns true when automation took the change, and false when the caller must store it as an
// ordinary edit. For Released, false means that the control was neither being written nor held.
bool Document::write_automation(ChainOwner owner, const AutomationTarget& target, ControlPhase phase, float value) {
    const ControlKey key{ owner, target };
    if (phase == ControlPhase::Released) {
        if (auto written = written_controls.find(key); written != written_controls.end()) {
            written->second.touched = false;
            const AutomationMode mode = written->second.mode;
            // Touch and Trim passes end when the control is let go. Latch and Write passes stay in
            // the map with their last value, and poll_automation goes on writing it until playback
            // stops.
            if (mode == AutomationMode::Touch || mode == AutomationMode::Trim)
                record_touched_automation(key, true);
            return true;
        }
        if (held_controls.erase(key) != 0) {
            engine->set_live_value(project(), owner, target, false, 0.0f);
            return true;
        }
        return false;
    }

    // A running pass only takes the new value here and sends it to the engine. The points follow
    // in poll_automation, once the playhead has moved.
    if (auto written = written_controls.find(key); written != written_controls.end()) {
        written->second.value = value;
        written->second.touched = true;
        engine->set_live_value(project(), owner, target, true, value);
        return true;
    }
    const AutomationMode mode = owner_mode(project(), owner);
    const Playhead now = playhead(*this);
    const bool read = lane_is_read(owner, target);
    // A new pass needs a writing mode, a moving playhead and an owner other than a clip. Trim also
    // needs a lane that is read, since it shifts existing points and has nothing to shift without
    // one.
    if (writing_mode(mode) && now.playing && owner.kind != ChainOwner::Kind::Clip &&
        (mode != AutomationMode::Trim || read)) {
        // The old points are copied before the anchor is written, so the pass keeps the curve as
        // it was and can return to it on release.
        const AutomationLane* before = lane_key(key).find(project());
        std::vector<AutomationPoint> points = before != nullptr ? before->points : std::vector<AutomationPoint>{};
        if (mode != AutomationMode::Trim) {
            // The anchor keeps the old curve up to where the pass begins.
            const float anchor = automation_value_at(points, now.position).value_or(value);
            // A lane without points has no old value, so its anchor takes the new value and the
            // curve starts there.
            history.edit(write_label(), std::string(k_write_merge), [&](Project& p) {
                if (AutomationLane* target_lane = written_lane(p, key))
                    AutomationLane::set_point(target_lane->points, now.position, CurveShape::Linear, anchor);
            });
        }
        // The value is stored twice: one copy follows the control, the other stays as the starting
        // value from which a Trim offset is measured. A trim begun at -6 and moved to -4 shifts
        // points by 2.
        written_controls[key] =
            WrittenControl{ std::move(points), now.position, now.position, value, value, true, mode };
        engine->set_live_value(project(), owner, target, true, value);
        return true;
    }
    // The lane plays but is not being written, so the value is laid over it in the engine until
    // release; the project itself is not edited.
    if (read) {
        held_controls[key] = value;
        engine->set_live_value(project(), owner, target, true, value);
        return true;
    }
    return false;
}

// Ends one pass: takes it out of the map, writes the way back to the old curve if asked, thins the
// new points, and hands the control back to the lane. The key must not be a reference into
// written_controls, because the entry is erased before the key's last use.
void Document::record_touched_automation(const ControlKey& key, bool return_to_lane) {
    const auto found = written_controls.find(key);
    if (found == written_controls.end())
        return;
    const WrittenControl pass = std::move(found->second);
    written_controls.erase(found);

    // The return point lies 50 ms after the last written position, which is 2400 samples at 48000
    // Hz, so the curve ramps back instead of jumping.
    const std::uint64_t back_at =
        saturating_add(pass.last, saturate_u64(static_cast<double>(project().sample_rate) * 0.05));
    const std::optional<float> old_value = return_to_lane && pass.mode != AutomationMode::Trim
                                               ? automation_value_at(pass.points, back_at)
                                               : std::nullopt;
    history.edit(write_label(), std::string(k_write_merge), [&](Project& p) {
        AutomationLane* written = written_lane(p, key);
        if (written == nullptr)
            return;
        if (old_value)
            AutomationLane::set_point(written->points, back_at, CurveShape::Linear, *old_value);
        // Thinning is given the inside of the pass, so its two ends stay put: a pass from 1000 to
        // 5000 is thinned from 1001 to 4999. The return point lies beyond that range as well.
        AutomationLane::simplify(written->points, saturating_add(pass.start, 1), saturating_sub(pass.last, 1),
                                 thinning_tolerance(key.target.kind));
    });
    engine->set_live_value(project(), key.owner, key.target, false, 0.0f);
    // Other controls may still be writing into the same undo step, so it is closed only with the
    // last pass.
    if (written_controls.empty())
        history.merge_open = false;
}

// Finds the start and stop of playback by comparing with the state of the previous call. Starting
// opens the Write passes, each call during playback writes the stretch covered since the last one,
// and stopping ends the passes still open.
void Document::poll_automation(std::uint64_t position, bool playing) {
    if (playing && !was_playing) {
        // Write mode writes every enabled lane of the track from the start,
        // whether or not its control moves.
        for (const auto& entry : project().tracks) {
            const Track& track = *entry;
            if (track.automation_mode != AutomationMode::Write)
                continue;
            for (const AutomationLane& lane : track.automation) {
                const ControlKey key{ ChainOwner::track(track.id), lane.target };
                if (!lane.enabled || written_controls.contains(key))
                    continue;
                const float value = automation_value_at(lane.points, position).value_or(0.0f);
                // The pass starts untouched at the lane's own value, so playback sounds the same
                // until the control is moved. A lane without points starts at 0.
                written_controls[key] =
                    WrittenControl{ lane.points, position, position, value, value, false, AutomationMode::Write };
                engine->set_live_value(project(), key.owner, key.target, true, value);
            }
        }
    }

    if (playing) {
        struct Span {
            ControlKey key;
            std::uint64_t from, to;
            float value;
            bool trim;
            float offset;
            TargetRange range;
        };
        // The stretches are collected first and written in one edit, so a call makes one edit
        // however many controls are being written, and none when the playhead has not moved.
        std::vector<Span> spans;
        for (auto& [key, pass] : written_controls) {
            if (position < pass.last) {
                // The playhead jumped back: the pass goes on from there.
                pass.last = position;
                pass.start = position;
            } else if (position > pass.last) {
                spans.push_back({ key, pass.last, position, pass.value, pass.mode == AutomationMode::Trim,
                                  pass.value - pass.start_value, target_range(key.target.kind) });
                pass.last = position;
            }
        }
        if (!spans.empty()) {
            history.edit(write_label(), std::string(k_write_merge), [&](Project& p) {
                for (const Span& span : spans) {
                    AutomationLane* lane = written_lane(p, span.key);
                    if (lane == nullptr)
                        continue;
                    if (!span.trim) {
                        AutomationLane::write_span(lane->points, span.from, span.to, span.value);
                        continue;
                    }
                    // The stretch leaves out its start and includes its end. With stretches 1000
                    // to 1500 and 1500 to 2000, a point at 1500 is shifted by the first alone;
                    // including both ends would shift it twice.
                    for (AutomationPoint& point : lane->points)
                        if (point.time > span.from && point.time <= span.to)
                            point.value = std::clamp(point.value + span.offset, span.range.min, span.range.max);
                }
            });
        }
    }

    if (!playing && was_playing) {
        // The keys are copied because record_touched_automation erases from the map, which would
        // break a loop over it and any reference to its keys.
        std::vector<ControlKey> keys;
        keys.reserve(written_controls.size());
        for (const auto& [key, pass] : written_controls)
            keys.push_back(key);
        // When playback stops no return point is written, so the curve ends at the last written
        // position and the older points beyond it stay as they were.
        for (const ControlKey& key : keys)
            record_touched_automation(key, false);
        history.merge_open = false;
    }
    was_playing = playing;
}

} // namespace orvella::ui
