/*
 * Builds the menu rows that show, hide, add or pick automation curves, and turns a click into one
 * history edit or an opened editor. A menu function gathers its targets, counts the rows it will
 * need and hands a drawing callback to the shared scroll area. The clip menu and the curve picker
 * note the click while drawing and act on it afterwards; the add-lane rows edit on the spot. Edits
 * look up their clip or track by id inside the history callback, because the rows are drawn from a
 * copy or reference that may not be the live record.
 */
#include "timeline/automation/automation_menus.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/menus/menu_rows.hpp"
#include "timeline/automation/timeline_lanes.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <orvella/editors/controls/widgets.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvella::ui {

namespace {

// Null for a document without an engine, so callers pass on a pointer that may be null.
engine::Engine* engine_of(Document& document) { return document.engine ? document.engine->handle() : nullptr; }

/** The height of one button row of a menu. */
float row_height() { return ImGui::GetTextLineHeightWithSpacing(); }

/** Calls `row` for each of `count` button rows that the scroll area shows,
    leaving room for the others: a long list (a plug-in's 200 parameters)
    names only the rows in sight each frame. */
template <class Row>
void for_visible_rows(std::size_t count, Row&& row) {
    // The clipper places rows by multiplying the index with the given height, so a row has to
    // advance the cursor by exactly `row_height()`, or the scroll position and the rows drawn
    // drift apart.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(count), row_height());
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
            row(static_cast<std::size_t>(i));
}

} // namespace

void menu_scroll_area(std::string_view id, float max_height, std::size_t rows, float height_of_row,
                      const std::function<void()>& body) {
    // With rows 20 high and a vertical padding of 8, five rows ask for 116 points, while thirty
    // ask for 616 and are cut to a `max_height` of 360, where scrolling begins.
    const ImGuiStyle& style = ImGui::GetStyle();
    // As wide as the rows were in the last frame: they are measured as they
    // are drawn, so no text is worked out twice.
    const ImGuiID key = ImGui::GetID(id.data(), id.data() + id.size());
    // Taken before the child begins, so the width is kept in the parent window's storage, where
    // the next frame looks for it.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const float width = storage->GetFloat(key, 160.0f);
    const float height =
        std::min(max_height, height_of_row * static_cast<float>(rows) + style.WindowPadding.y * 2.0f);
    float measured = 0.0f;
    if (ImGui::BeginChild(key, ImVec2(std::max(width, 64.0f), std::max(height, 64.0f)), false)) {
        // ImGui works this out when the child begins, from what the previous frame drew, so it may
        // be read before `body` runs. It is 0 on the first frame, which then keeps the 160
        // default.
        measured = ImGui::GetCurrentWindow()->ContentSizeIdeal.x;
        body();
    }
    // ImGui wants this call even when `BeginChild` returned false.
    ImGui::EndChild();
    // Room for the scrollbar is included, so that its appearance does not narrow the rows. A child
    // that was not drawn leaves the stored width alone.
    if (measured > 0.0f)
        storage->SetFloat(key, measured + style.WindowPadding.x * 2.0f + style.ScrollbarSize);
}

bool has_shown_lane(const std::vector<AutomationLane>& lanes, const AutomationTarget& target) {
    return std::any_of(lanes.begin(), lanes.end(),
                       [&](const AutomationLane& l) { return l.target == target && l.visible; });
}

std::string curve_row_text(const std::vector<AutomationLane>& lanes, const AutomationTarget& target,
                           std::string_view name) {
    const bool has_points = std::any_of(lanes.begin(), lanes.end(), [&](const AutomationLane& l) {
        return l.target == target && !l.points.empty();
    });
    std::string text = has_points ? "\xE2\x97\x8F " : "";
    text += name;
    return text;
}

// --- clip automation -------------------------------------------------------------

void clip_automation_rows(editors::Ui& ui, std::span<const ClipAutomationGroup> groups,
                          const std::vector<AutomationLane>& envelopes, std::optional<ClipAutomationChoice>& choice) {
    // Counts on across the groups, so that two effects with a parameter of the same name still get
    // different ids.
    int row = 0;
    for (const ClipAutomationGroup& group : groups) {
        menu_caption(ui, group.text);
        for (const ClipAutomationParam& param : group.params) {
            // A local copy that the check box flips; after a toggle it holds the wanted state, not
            // the present one.
            bool ticked = has_shown_lane(envelopes, param.target);
            ImGui::PushID(row++);
            if (editors::check_box(param.text.c_str(), &ticked))
                choice = ClipAutomationChoice{ param.target, param.value, ticked };
            ImGui::PopID();
        }
    }
}

void apply_clip_automation_choice(History& history, std::uint64_t clip_id, const ClipAutomationChoice& choice) {
    history.edit(std::string(editors::tr("Clip automation")), std::nullopt, [&](Project& project) {
        // Looked up again by id, since the choice was made on a copy of the clip.
        Clip* clip = project.clip_mut(clip_id);
        if (clip == nullptr)
            return;
        const auto found = std::find_if(clip->automation.begin(), clip->automation.end(),
                                        [&](const AutomationLane& l) { return l.target == choice.target; });
        if (found != clip->automation.end()) {
            found->visible = choice.ticked;
            return;
        }
        // Unticking a target that has no envelope leaves the clip as it is.
        if (!choice.ticked)
            return;
        AutomationLane lane;
        lane.target = choice.target;
        lane.enabled = true;
        lane.visible = true;
        lane.height = 1.0f;
        // Points are placed from `offset`: with offset 1000, length 500 and value 0.3 they are
        // 1000 and 1500, both at 0.3. A zero length would put both at the same time, hence the
        // test below.
        lane.points.push_back({ clip->offset, choice.value, CurveShape::Linear, 0.0f });
        if (clip->length > 0)
            lane.points.push_back({ clip->offset + clip->length, choice.value, CurveShape::Linear, 0.0f });
        clip->automation.push_back(std::move(lane));
    });
}

void clip_automation_menu(editors::Ui& ui, Document& document, const Clip& clip) {
    const std::vector<ClipAutomationGroup> groups = clip_automation_groups(engine_of(document), clip);
    // Captions take a row too: two effects with 3 and 5 parameters make 10 rows.
    std::size_t rows = 0;
    for (const ClipAutomationGroup& group : groups)
        rows += 1 + group.params.size();
    std::optional<ClipAutomationChoice> choice;
    menu_scroll_area("clip-automation", k_target_list_height, rows, ImGui::GetFrameHeightWithSpacing(),
                     [&] { clip_automation_rows(ui, groups, clip.automation, choice); });
    if (choice)
        apply_clip_automation_choice(document.history, clip.id, *choice);
}

// --- add-lane menus ----------------------------------------------------------------

void add_track_lane_rows(editors::Ui& ui, std::span<const AutomationTarget> targets, const Track& track,
                         TimelineView& view, Document& document) {
    // The clipper needs an unbroken run of rows, so unshown targets are gathered first. With
    // target 1 of four already shown this is {0, 2, 3}, and row 1 stands for target 2. The id
    // pushed below is the target's index, which stays the same when other rows vanish.
    std::vector<std::size_t> offered;
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (!has_shown_lane(track.automation, targets[i]))
            offered.push_back(i);
    for_visible_rows(offered.size(), [&](std::size_t row) {
        const std::size_t i = offered[row];
        const AutomationTarget& target = targets[i];
        ImGui::PushID(static_cast<int>(i));
        const bool clicked = menu_row(ui, track_target_info(view, document, track, target).name, {}, false, true);
        ImGui::PopID();
        if (!clicked)
            return;
        const std::uint64_t id = track.id;
        document.history.edit(std::string(editors::tr("Add automation lane")), std::nullopt, [&](Project& project) {
            const std::optional<std::size_t> index = project.track_index(id);
            if (!index)
                return;
            Track& changed = track_make_mut(project.tracks[*index]);
            changed.automation_lane_or_add(target).visible = true;
            changed.show_automation = true;
        });
    });
}

void add_master_lane_rows(editors::Ui& ui, std::span<const AutomationTarget> targets,
                          const std::vector<AutomationLane>& lanes, Document& document) {
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const AutomationTarget& target = targets[i];
        if (has_shown_lane(lanes, target))
            continue;
        ImGui::PushID(static_cast<int>(i));
        const bool clicked = menu_row(ui, master_target_info(document, target).name, {}, false, true);
        ImGui::PopID();
        if (!clicked)
            continue;
        document.history.edit(std::string(editors::tr("Add automation lane")), std::nullopt, [&](Project& project) {
            automation_lane_or_add(project.master.automation, target).visible = true;
        });
        // Leaves right after the edit, so that `lanes` is not read again once the project has
        // changed.
        return;
    }
}

void add_automation_lane_menu(editors::Ui& ui, TimelineView& view, Document& document, std::uint64_t track_id) {
    // A copy: the row's edit replaces the record the project holds.
    const Track* found = document.project().track(track_id);
    if (found == nullptr)
        return;
    const Track track = *found;
    const std::vector<AutomationTarget> targets = track_automation_targets(document, track);
    // Has to count by the same test as `add_track_lane_rows`, or the area's height would not fit
    // its rows.
    const std::size_t rows = static_cast<std::size_t>(std::count_if(
        targets.begin(), targets.end(), [&](const AutomationTarget& t) { return !has_shown_lane(track.automation, t); }));
    menu_scroll_area("add-lane", k_target_list_height, rows, row_height(),
                     [&] { add_track_lane_rows(ui, targets, track, view, document); });
}

void draw_automation_rows(editors::Ui& ui, std::span<const AutomationTarget> targets, const Track& track,
                          TimelineView& view, Document& document) {
    // Held until the clipper has finished, so the view does not change while rows are still being
    // drawn from it.
    std::optional<std::size_t> chosen;
    for_visible_rows(targets.size(), [&](std::size_t i) {
        const std::string text =
            curve_row_text(track.automation, targets[i], track_target_info(view, document, track, targets[i]).name);
        ImGui::PushID(static_cast<int>(i));
        if (menu_row(ui, text, {}, false, true))
            chosen = i;
        ImGui::PopID();
    });
    if (chosen)
        open_automation_editor(view, document, track.id, targets[*chosen]);
}

} // namespace orvella::ui
