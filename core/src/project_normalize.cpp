// The two passes that every edit step and the loader run: MIDI content never
// starts before the timeline, and clip effects never share an id.
#include "orvella/core/project.hpp"

#include "orvella/core/numeric.hpp"

#include <unordered_set>

namespace orvella {
namespace {

// What a track box is known to hold, kept with the box (see Shared::add_facts):
// an unchanged track shared with the undo snapshot is looked at once.
constexpr std::uint8_t k_no_midi_before_zero = 1;
constexpr std::uint8_t k_no_clip_effects = 2;

bool midi_content_before_zero(const Clip& clip) {
    return clip.is_midi() && clip.offset > clip.start;
}

// Drops what would sound before position 0 and moves the content origin to 0;
// everything that remains keeps its place on the timeline.
void move_origin_to_zero(Clip& clip) {
    std::uint64_t d = clip.offset - clip.start;
    NoteList& notes = notes_make_mut(*clip.notes);
    std::erase_if(notes, [&](const Note& n) { return n.start < d; });
    for (auto& n : notes)
        n.start -= d;
    if (clip.controls) {
        ControlList& controls = controls_make_mut(*clip.controls);
        std::erase_if(controls, [&](const ControlPoint& c) { return c.time < d; });
        for (auto& c : controls)
            c.time -= d;
    }
    clip.offset = clip.start;
}

} // namespace

void Project::normalize_midi_clips() {
    for (auto& entry : tracks) {
        if ((entry.known_facts() & k_no_midi_before_zero) != 0)
            continue;
        bool needed = false;
        entry->for_each_clip(
            [&](const Clip& clip) { needed = needed || midi_content_before_zero(clip); });
        if (needed) {
            // read-only test first: an untouched track is never copied
            track_make_mut(entry).for_each_clip_mut([](Clip& clip) {
                if (midi_content_before_zero(clip))
                    move_origin_to_zero(clip);
            });
        }
        entry.add_facts(k_no_midi_before_zero);
    }
}

void Project::dedupe_insert_ids() {
    bool any_clip_effect = false;
    for (const auto& entry : tracks) {
        if ((entry.known_facts() & k_no_clip_effects) != 0)
            continue;
        bool effects = false;
        entry->for_each_clip([&](const Clip& clip) { effects = effects || !clip.inserts.empty(); });
        if (effects)
            any_clip_effect = true;
        else
            entry.add_facts(k_no_clip_effects);
    }
    if (!any_clip_effect)
        return;

    std::unordered_set<std::uint64_t> used;
    collect_insert_ids(master.inserts, used);
    for (const auto& entry : tracks)
        collect_insert_ids(entry->inserts, used);

    std::uint64_t next = next_id;
    std::vector<std::uint64_t> ids;
    std::unordered_set<std::uint64_t> seen;
    for (auto& entry : tracks) {
        ids.clear();
        entry->for_each_clip([&](const Clip& clip) {
            for_each_insert(clip.inserts, [&](const Insert& insert) { ids.push_back(insert.id); });
        });
        seen.clear();
        bool renumber = false;
        for (std::uint64_t id : ids)
            renumber = renumber || used.contains(id) || !seen.insert(id).second;
        if (!renumber) {
            used.insert(ids.begin(), ids.end());
            continue;
        }
        track_make_mut(entry).for_each_clip_mut([&](Clip& clip) {
            std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
            for_each_insert(clip.inserts, [&](Insert& insert) {
                if (used.insert(insert.id).second)
                    return;
                pairs.emplace_back(insert.id, next);
                insert.id = next;
                next = saturating_add(next, 1);
                used.insert(insert.id);
            });
            for (auto& lane : clip.automation) {
                if (lane.target.kind != AutomationTarget::Kind::Param)
                    continue;
                for (const auto& [old_id, new_id] : pairs) {
                    if (lane.target.id == old_id) {
                        lane.target.id = new_id;
                        break;
                    }
                }
            }
        });
    }
    next_id = next;
}

} // namespace orvella
