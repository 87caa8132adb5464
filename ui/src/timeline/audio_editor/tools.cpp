// The audio editor's hand and eraser tools: hover, Delete, clicks and double-clicks.

#include "timeline/audio_editor/tools.hpp"

#include "timeline/audio_editor/entry_access.hpp"
#include "timeline/audio_editor/hit_zones.hpp"
#include "timeline/audio_editor/tool_drags.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/audio_editor/chips_panel.hpp"
#include "orvella/ui/timeline/audio_editor/retouch.hpp"
#include "orvella/ui/menus/menu_rows.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvella::ui {

namespace {

using editors::CursorIcon;

// One key wherever it is asked for: the keys mark it outside the editor's
// window, the editor takes it inside.
ImGuiID delete_key(editors::Ui&) { return ImHashStr("audio-editor-delete-request"); }

// The members are filled by position, so their order here must match the declaration of
// RetouchView.
RetouchView retouch_view(const ToolView& tv) { return { tv.bands, tv.hit_sources, tv.magnets, tv.source_rate }; }

// Gives a position in project samples, the unit used for seeking and for the menu target. The
// conversion goes through saturate_u64 because a position left of zero has no unsigned value.
std::uint64_t pointer_sample(const ToolView& tv, float x) { return saturate_u64(tv.sample_at(x)); }

} // namespace

// The mark stays in the ui's memory until take_audio_editor_delete removes it, so the key press
// and the editor's drawing needn't happen in the same place.
void mark_audio_editor_delete(editors::Ui& ui) { ui.store_memory(delete_key(ui), true); }

// Reading the mark also removes it: one key press is answered once, and a second call without a
// new mark returns false.
bool take_audio_editor_delete(editors::Ui& ui) {
    const ImGuiID key = delete_key(ui);
    const bool* marked = ui.find_memory<bool>(key);
    // The value is copied before the removal, since `marked` points into the store and mustn't be
    // read afterwards.
    const bool on = marked != nullptr && *marked;
    if (marked != nullptr)
        ui.remove_memory(key);
    return on;
}

// Tells whether a pull on the band's level is meant for several regions at once. A band from an
// entry needs at least two regions, while a detected band of the three kinds below counts as a
// group even with one. Both the hint and the double-click reset rely on this answer.
bool is_group_band(const Band& band) noexcept {
    if (band.origin == BandOrigin::Entry)
        return band.regions.size() >= 2;
    return band.origin == BandOrigin::Detection &&
           (band.kind == ChipKind::Background || band.kind == ChipKind::Breaths || band.kind == ChipKind::Sibilants);
}

// The order of the tests decides. The eraser comes first and knows only two cursors. Alt is tested
// before Shift: over a hit, Shift alone gives the text cursor because that drag selects, but Shift
// with Alt gives the grab cursor.
CursorIcon tool_cursor(std::uint8_t tool, const Zone& zone, bool alt, bool shift) {
    const bool handle = std::holds_alternative<editor_zone::LevelHandle>(zone);
    const bool inside = std::holds_alternative<editor_zone::Inside>(zone);
    const bool hit = std::holds_alternative<editor_zone::Hit>(zone);
    const bool nothing = std::holds_alternative<std::monostate>(zone);
    if (tool == k_tool_eraser)
        return handle || inside ? CursorIcon::PointingHand : CursorIcon::Crosshair;
    if (handle || std::holds_alternative<editor_zone::ThresholdLine>(zone))
        return CursorIcon::ResizeVertical;
    if (std::holds_alternative<editor_zone::Edge>(zone) || std::holds_alternative<editor_zone::PauseHandle>(zone))
        return CursorIcon::ResizeHorizontal;
    if (std::holds_alternative<editor_zone::Badge>(zone))
        return CursorIcon::PointingHand;
    if ((hit || inside || nothing) && alt)
        return CursorIcon::Grab;
    if (hit && !shift)
        return CursorIcon::Grab;
    return CursorIcon::Text;
}

// Picks the hint by tool first and zone second. Indices carried by the zone are checked against
// the lists of `tv` before use, and an index out of range ends in a more general text.
std::string tool_hint(const ToolView& tv, std::uint8_t tool, const Zone& zone) {
    const auto text = [](const char* english) { return std::string(editors::tr(english)); };
    if (tool == k_tool_eraser)
        return text("Drag across a noise to remove it; click a region to set it aside");
    if (const auto* z = std::get_if<editor_zone::LevelHandle>(&zone)) {
        const bool group = z->band < tv.bands.size() && is_group_band(tv.bands[z->band]);
        return group ? text("Pull: the level of them all \u00b7 Alt: this one alone \u00b7 double-click: back to 0 dB")
                     : text("Pull: its level \u00b7 double-click: back to 0 dB");
    }
    if (std::holds_alternative<editor_zone::Edge>(zone))
        return text("Pull the edge to where the region should start or end");
    if (std::holds_alternative<editor_zone::PauseHandle>(zone))
        return text("Pull: every pause squeezed \u00b7 Alt: this one alone");
    if (const auto* z = std::get_if<editor_zone::Badge>(&zone)) {
        // The count is tested before the repaired state, because a badge standing for several
        // issues zooms in on a click and toggles nothing. This has to agree with the click branch
        // of audio_editor_tools.
        if (z->badge < tv.badges.size() && tv.badges[z->badge].count >= 2)
            return text("Click: a closer look at these");
        if (z->badge < tv.badges.size() && tv.badges[z->badge].repaired)
            return text("Click: as it was recorded again");
        return text("Click: repair it");
    }
    if (std::holds_alternative<editor_zone::ThresholdLine>(zone))
        return text("Pull: what stays under the line is background");
    if (std::holds_alternative<editor_zone::Hit>(zone))
        return text("Slide: this hit moves in time \u00b7 Ctrl: free of the magnet \u00b7 double-click: back in place "
                    "\u00b7 Shift+drag: select");
    // Only a band made from the selection has its own text; inside other bands the general hint at
    // the end applies.
    if (const auto* z = std::get_if<editor_zone::Inside>(&zone))
        if (z->band < tv.bands.size() && tv.bands[z->band].origin == BandOrigin::Selection)
            return text("Pull its line: its level \u00b7 Delete: remove it \u00b7 right-click: more");
    return text("Drag: select a part \u00b7 double-click: the whole phrase \u00b7 Alt+drag: move the clip");
}

// Draws the rows for the stored target and returns the chosen action without carrying it out; the
// caller applies it after closing the popup. The first number of an action says what to do and the
// others are its operands: band and region for 4 to 6, the hit's recorded position for 7 and 8.
// These numbers must match what apply_retouch_action expects.
std::optional<RetouchAction> tool_menu(editors::Ui& ui, const ToolMenuArgs& args) {
    if (!args.target || args.tv == nullptr)
        return std::nullopt;
    const ToolView& tv = *args.tv;
    const MenuTarget& target = *args.target;
    std::optional<RetouchAction> chosen;
    const auto row = [&](const std::string& text, RetouchAction action) {
        if (menu_row(ui, text, {}, false, true))
            chosen = action;
    };
    const auto tr = [](const char* english) { return std::string(editors::tr(english)); };
    const auto line = [&](const char* english) {
        editors::label(ui, editors::tr(english), { editors::proportional_family, 12.0f }, editors::ui_palette(ui).text_weak);
    };
    // The end of the selection is exclusive: with 1000 to 2000 selected, a right-click at 1000
    // gets these rows and one at 2000 gets those of its zone. The early return leaves out the
    // region and loop rows.
    if (args.selection && args.selection->first <= target.at && target.at < args.selection->second) {
        row(tr("Bring up to the voice's level"), { 0, 0, 0 });
        row(tr("Normalize to -1 dB peak"), { 1, 0, 0 });
        row(tr("Lower by 6 dB"), { 2, 0, 0 });
        row(tr("Remove"), { 3, 0, 0 });
        ImGui::Separator();
        row(tr("Deselect"), { 9, 0, 0 });
        return chosen;
    }
    const auto band_rows = [&](std::uint64_t b, std::uint64_t r) {
        // The target was stored when the menu opened, while `tv` belongs to the current frame, so
        // the band may be gone by now.
        if (b >= tv.bands.size())
            return;
        // `looks` runs parallel to `bands`, so the check above covers this index too only as long
        // as both have the same length.
        if (tv.looks[b].on)
            row(tr("Back to its own level"), { 4, b, r });
        row(tr("Remove this one"), { 5, b, r });
        row(tr("Set it aside"), { 6, b, r });
    };
    if (const auto* h = std::get_if<editor_zone::Hit>(&target.zone)) {
        if (h->hit < tv.hits.size()) {
            const HitMove& hit = tv.hits[h->hit];
            if (args.under_name)
                row(editors::fill_placeholders(editors::tr("Onto the nearest hit of {track}"),
                                               { { "track", *args.under_name } }),
                    { 8, hit.at, 0 });
            // `at` is where the hit was recorded and `to` where it plays, so equal values mean it
            // hasn't been moved. The line of advice appears only when the hit has no row at all.
            if (hit.to != hit.at)
                row(tr("Back in place"), { 7, hit.at, 0 });
            else if (!args.under_name)
                line("Slide this hit sideways to move it in time");
        }
    } else if (const auto* z = std::get_if<editor_zone::LevelHandle>(&target.zone)) {
        band_rows(z->band, z->region);
    } else if (const auto* z = std::get_if<editor_zone::Edge>(&target.zone)) {
        band_rows(z->band, z->region);
    } else if (const auto* z = std::get_if<editor_zone::Inside>(&target.zone)) {
        band_rows(z->band, z->region);
    } else {
        // Empty places end here, and so do badges, pause handles and the threshold line, which
        // have no rows of their own.
        line("Drag across the waveform to select a part first");
    }
    if (args.has_loop) {
        ImGui::Separator();
        row(tr("Remove loop"), { 10, 0, 0 });
    }
    return chosen;
}

// Adds the issue to the clip's repairs, or takes out the repair that already covers it. `index`
// counts within the list built by detected_regions below, so the badge's number must come from a
// list made with the same kind, span and regions set aside.
void toggle_repair(TimelineView& view, Document& document, const Clip& clip, AudioEditor& editor, const ToolView& tv,
                   ChipKind kind, std::uint64_t index) {
    // A result that belongs to another clip is treated as no analysis, since its regions wouldn't
    // fit this one.
    const ClipAnalysis* analysis = editor.analysed_clip == clip.id ? editor.analysis_result.get() : nullptr;
    if (analysis == nullptr || !tv.detections)
        return;
    const EditorSpan span = tv.mapping.used_span();
    const std::vector<AudioEdits::Region> issues =
        detected_regions(*analysis, kind, *tv.detections, span.start, span.end, editor.aside_regions);
    if (index >= issues.size())
        return;
    const AudioEdits::Region& issue = issues[index];
    std::vector<AudioEdits::Entry> entries = edits_in_force(view, clip.id, &clip);
    // Entries are matched by which alternative their `repair` variant holds, and the first match
    // is used.
    const std::size_t edit_kind = chip_edit_kind(kind);
    auto entry = std::find_if(entries.begin(), entries.end(),
                              [&](const AudioEdits::Entry& e) { return e.repair.index() == edit_kind; });
    if (entry == entries.end()) {
        // Inserting may move the vector's storage and invalidates `entry`, so it is set again to
        // the new first element.
        entries.insert(entries.begin(), new_kind_entry(kind, {}, tv.threshold_db));
        entry = entries.begin();
    }
    if (std::vector<AudioEdits::Region>* regions = entry_region_list(*entry)) {
        // Both ranges are half-open: 100 to 200 overlaps 199 to 250, but not 200 to 300, which
        // merely touches it.
        const auto overlap = std::find_if(regions->begin(), regions->end(), [&](const AudioEdits::Region& r) {
            return r.start < issue.end && issue.start < r.end;
        });
        // The overlapping region is removed as a whole, even if it covers the issue only in part.
        if (overlap != regions->end())
            regions->erase(overlap);
        else
            regions->push_back(issue);
    }
    entry->on = true;
    // Up to here only the local `entries` has changed. The commit hands the finished list to the
    // history in one go, so the toggle is a single edit.
    AudioEditor::commit_edits(view, document.history, clip.id, std::move(entries),
                              std::string(editors::tr("Repair the audio")));
}

// Runs once per frame, in a fixed order: hover, Delete, menu, drags, double-click, click. A step
// that has used up the input returns, which keeps one gesture from causing two edits; a new step
// must be placed with that in mind.
void audio_editor_tools(TimelineView& view, editors::Ui& ui, Document& document, const Clip& clip,
                        AudioEditor& editor, const ToolView& tv, editors::Painter& painter, bool delete_request) {
    const editors::Rect area{ { tv.rect.min.x, tv.body_top }, { tv.rect.max.x, tv.split } };
    // Written as a negation so that a NaN size is turned away along with zero and negative ones.
    if (!(area.width() > 0.0f) || !(area.height() > 0.0f))
        return;
    editors::Response r = ui.interact(area, ui.make_id("audio-editor-tools"), editors::Sense::ClickAndDrag);
    const editors::FrameInput& input = ui.input();
    const editors::Modifiers keys = input.modifiers;
    // An empty variant means no drag is under way. During a drag the hover step is skipped, so the
    // cursor and hint don't change with whatever the pointer passes over.
    const bool dragging = !std::holds_alternative<std::monostate>(editor.drag);
    const std::optional<editors::Vec2> pointer = input.pointer;

    // 1. Hover.
    if (r.hovered && !dragging && pointer) {
        const Zone zone = hit_test_zone(tv, pointer->x, pointer->y);
        ui.set_cursor(tool_cursor(editor.tool, zone, keys.alt, keys.shift));
        if (tv.rect.contains(*pointer))
            editor.hint = tool_hint(tv, editor.tool, zone);
    }

    // 2. Delete.
    if (delete_request && r.hovered && pointer) {
        const Zone zone = hit_test_zone(tv, pointer->x, pointer->y);
        // A selection takes precedence over whatever lies under the pointer. Without one, a region
        // is set aside, and a hit is put back in place instead of being removed. The request ends
        // the frame even if nothing matched.
        if (editor.selection) {
            apply_retouch_action(view, document, clip, editor, retouch_view(tv), { 3, 0, 0 });
        } else if (const auto* z = std::get_if<editor_zone::LevelHandle>(&zone); z && z->band < tv.bands.size()) {
            set_region_aside(view, document, clip, editor, tv.bands[z->band], z->region);
        } else if (const auto* e = std::get_if<editor_zone::Edge>(&zone); e && e->band < tv.bands.size()) {
            set_region_aside(view, document, clip, editor, tv.bands[e->band], e->region);
        } else if (const auto* i = std::get_if<editor_zone::Inside>(&zone); i && i->band < tv.bands.size()) {
            set_region_aside(view, document, clip, editor, tv.bands[i->band], i->region);
        } else if (const auto* h = std::get_if<editor_zone::Hit>(&zone); h && h->hit < tv.hits.size()) {
            apply_retouch_action(view, document, clip, editor, retouch_view(tv), { 7, tv.hits[h->hit].at, 0 });
        }
        return;
    }

    // 3. Right-click: what was under the pointer, and the menu of it. A
    // row chosen acts in this frame and nothing else does.
    constexpr const char* k_menu = "audio-editor-tool-menu";
    if (r.secondary_clicked && pointer) {
        MenuTarget target;
        target.zone = hit_test_zone(tv, pointer->x, pointer->y);
        target.at = pointer_sample(tv, pointer->x);
        // Kept in the editor because the popup stays open over later frames, when the pointer has
        // already moved on to the rows.
        editor.menu_target = target;
        ImGui::OpenPopup(k_menu);
    }
    if (ImGui::BeginPopup(k_menu)) {
        ToolMenuArgs args{ editor.menu_target, editor.selection, document.project().loop_range.has_value(), &tv, {} };
        if (editor.under_track)
            if (const Track* under = document.project().track(*editor.under_track))
                args.under_name = under->name;
        const std::optional<RetouchAction> chosen = tool_menu(ui, args);
        // ImGui requires EndPopup whenever BeginPopup returned true, so it comes before the action
        // and its early return.
        ImGui::EndPopup();
        if (chosen) {
            apply_retouch_action(view, document, clip, editor, retouch_view(tv), *chosen);
            return;
        }
    }

    // 4. Drags.
    const bool stopped = tool_drags(view, ui, document, clip, editor, tv, painter, r);

    // A drag that stopped this frame has already had its effect; going on could read the same
    // release as a click and clear the selection.
    if (stopped || !pointer)
        return;
    // The zone is looked up only for a click or double-click; in other frames the empty zone goes
    // unused.
    const Zone zone = r.double_clicked || r.clicked ? hit_test_zone(tv, pointer->x, pointer->y) : Zone{};
    const std::uint64_t p = pointer_sample(tv, pointer->x);

    // 5. Double-click.
    if (r.double_clicked) {
        // Only a hit that was moved is put back. A double-click on an unmoved one falls through to
        // the last branch and selects the phrase around it.
        if (const auto* h = std::get_if<editor_zone::Hit>(&zone); h && h->hit < tv.hits.size() &&
                                                                  tv.hits[h->hit].to != tv.hits[h->hit].at) {
            apply_retouch_action(view, document, clip, editor, retouch_view(tv), { 7, tv.hits[h->hit].at, 0 });
        } else if (const auto* l = std::get_if<editor_zone::LevelHandle>(&zone)) {
            if (l->band < tv.bands.size() && tv.looks[l->band].on) {
                const Band& band = tv.bands[l->band];
                // Sets the level back to 0 dB. The middle value limits this to one region: on a
                // group band a plain double-click resets them all and Alt only the one under the
                // pointer, while a band that is no group is reset singly either way.
                AudioEditor::set_level(view, document.history, clip.id, &clip, editor, band, tv.threshold_db,
                                       { l->region, keys.alt || !is_group_band(band), 0.0f }, true);
            }
        } else if (std::holds_alternative<editor_zone::Badge>(zone) ||
                   std::holds_alternative<editor_zone::ThresholdLine>(zone)) {
            // Nothing to select there.
        } else {
            // Cleared first, so a double-click where no segment is found leaves nothing selected.
            editor.selection.reset();
            if (tv.detections)
                if (const auto segment = segment_at(project_to_source(tv.mapping, p), tv.mapping, clip, *tv.detections))
                    editor.selection = *segment;
        }
        return;
    }

    // 6. Click.
    if (!r.clicked)
        return;
    const bool eraser = editor.tool == k_tool_eraser;
    if (const auto* b = std::get_if<editor_zone::Badge>(&zone); b && b->badge < tv.badges.size()) {
        const CanvasBadge& badge = tv.badges[b->badge];
        if (badge.count == 1) {
            toggle_repair(view, document, clip, editor, tv, badge.kind, badge.first_issue);
        } else {
            const auto s = static_cast<double>(tv.mapping.project_sample(badge.first));
            const auto e = static_cast<double>(tv.mapping.project_sample(badge.last));
            const double w = std::max(static_cast<double>(area.width()), 1.0);
            // Zoom is in samples per pixel, chosen so that the issues fill a third of the width.
            // For 480000 to 528000 on 800 px it is 48000 * 3 / 800 = 180. The two lower limits of
            // 1 avoid a zoom of zero and a division by zero.
            editor.zoom = std::clamp(std::max(e - s, 1.0) * 3.0 / w, k_editor_min_zoom, k_editor_max_zoom);
            // Uses the zoom after clamping, so the issues stay centred even when a limit applied.
            // In the example the middle is 504000 and half the view 400 * 180 = 72000, which gives
            // a scroll of 432000. Near the start the scroll stops at 0 and the issues sit left of
            // the centre.
            editor.scroll = std::max(0.0, (s + e) / 2.0 - w / 2.0 * editor.zoom);
        }
        return;
    }
    const auto* l = std::get_if<editor_zone::LevelHandle>(&zone);
    const auto* i = std::get_if<editor_zone::Inside>(&zone);
    // For the eraser, a level handle counts as the region it belongs to, so a click on the line
    // works like one beside it.
    if (eraser && (l != nullptr || i != nullptr)) {
        const std::uint64_t band = l != nullptr ? l->band : i->band;
        const std::uint64_t region = l != nullptr ? l->region : i->region;
        if (band < tv.bands.size())
            set_region_aside(view, document, clip, editor, tv.bands[band], region);
        return;
    }
    const bool hit = std::holds_alternative<editor_zone::Hit>(zone);
    const bool nothing = std::holds_alternative<std::monostate>(zone);
    // A click here clears the selection and moves the playhead. With the eraser this still holds
    // over hits and empty places. Edges, pause handles and the threshold line do nothing on a
    // plain click.
    if (hit || nothing || (!eraser && i != nullptr)) {
        editor.selection.reset();
        // Without an engine the selection is still cleared; only the seek is left out.
        if (document.engine)
            document.engine->seek(p);
    }
}

} // namespace orvella::ui
