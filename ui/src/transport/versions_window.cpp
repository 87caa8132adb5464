/*
 * Shows the earlier saves of a project in a dialog and restores the one the user picks. On each
 * call the host brings a remembered listing and its per-file details up to date, then hands them
 * to the drawing code together with its own variables for the selection, the restore request and
 * the close request. The drawing code only fills those in; the host acts on them after the dialog
 * has been drawn. Listing, details and selection live in the ui's memory between calls, and the
 * folder's modification time decides whether the disk has to be read again.
 */
#include "transport/versions_window.hpp"

#include "transport/transport_context.hpp"

#include "dialogs/dialog_controls.hpp"
#include "orvella/ui/dialogs/document_dialogs.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/version_restore.hpp"
#include "transport/window_texts.hpp"

#include <orvella/core/project_file/project_loader.hpp>
#include <orvella/core/text.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/painter.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <system_error>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using editors::Rgba;
using editors::Vec2;

constexpr editors::FontId k_number_font{ editors::semibold_family, 13.0f };
constexpr editors::FontId k_detail_font{ editors::proportional_family, 12.0f };
constexpr editors::FontId k_count_font{ editors::proportional_family, 11.5f };
constexpr float k_panel_margin = 10.0f;
constexpr float k_number_left = 10.0f;
// The age column starts at a fixed place, which leaves the version number 110 points.
constexpr float k_age_left = 120.0f;
constexpr float k_summary_right = 10.0f;

using transport_texts::text;

using transport_texts::filled;

// The pointer leads into `versions`, so it holds only until that vector changes. Null means that
// nothing is selected or that the selected file is no longer listed.
const VersionEntry* listed(const std::vector<VersionEntry>& versions, const std::optional<fs::path>& path) {
    if (!path)
        return nullptr;
    const auto found = std::find_if(versions.begin(), versions.end(),
                                    [&](const VersionEntry& v) { return v.path == *path; });
    return found == versions.end() ? nullptr : &*found;
}

void version_row(editors::Ui& ui, VersionsWindow& window, const VersionEntry& version,
                 const editors::Palette& palette) {
    ImGuiWindow* area = ImGui::GetCurrentWindow();
    const Vec2 size{ ImGui::GetContentRegionAvail().x, k_version_row_height };
    const editors::Rect rect = editors::Rect::from_min_size(area->DC.CursorPos, size);
    // Has to come before the visibility test: the space of hidden rows is what gives the list its
    // scroll height.
    ImGui::ItemSize(ImVec2(size.x, size.y));
    // Rows scrolled out of the list take their room and nothing else.
    if (!ImGui::IsRectVisible(rect.min, rect.max))
        return;
    // The id comes from the path, not the position, so a row keeps its identity when a new save
    // shifts the list.
    editors::Response row = ui.interact(rect, ui.make_id(version.path.native()), editors::Sense::Click);

    const bool selected = window.selected && *window.selected == version.path;
    editors::Painter painter = ui.painter();
    if (selected)
        painter.rect_filled(rect, 4.0f, version_selected_fill(palette));
    else if (row.hovered)
        painter.rect_filled(rect, 4.0f, palette.widget_fill);

    const float middle = rect.center().y;
    painter.text({ rect.min.x + k_number_left, middle }, { editors::Align::Min, editors::Align::Center },
                 filled("Version {number}", "number", std::to_string(version.number)), k_number_font, palette.text);
    // Looked up without inserting: a version with no cached details is drawn with "?" as its age
    // and no summary.
    const auto info = window.infos.find(version.path);
    const VersionInfo* known = info == window.infos.end() ? nullptr : &info->second;
    painter.text({ rect.min.x + k_age_left, middle }, { editors::Align::Min, editors::Align::Center },
                 version_age_text(known ? known->modified : std::nullopt, window.now), k_detail_font,
                 palette.text_weak);
    if (known && known->summary)
        painter.text({ rect.max.x - k_summary_right, middle }, { editors::Align::Max, editors::Align::Center },
                     *known->summary, k_detail_font, palette.text_weak);

    if (row.hovered)
        ui.set_cursor(editors::CursorIcon::PointingHand);
    editors::attach_tooltip(row, text("Double-click to restore it"));
    if (row.clicked || row.double_clicked)
        window.selected = version.path;
    // Only records the wish. The host restores once the dialog is done, so the listing is not
    // touched while its rows are being drawn.
    if (row.double_clicked)
        window.restore_request = VersionRestoreRequest{ version.number, version.path };
}

void version_list(editors::Ui& ui, VersionsWindow& window, const editors::Palette& palette) {
    // The panel's paint goes under the rows, drawn after them.
    const CreditsLook look = credits_look(palette);
    ImDrawList* list = ImGui::GetWindowDrawList();
    // The panel's height is known only once its content is laid out, so the content goes to
    // channel 1 first and the panel to channel 0 afterwards; the merge puts channel 0 underneath.
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    const Vec2 top = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorScreenPos({ top.x + k_panel_margin, top.y + k_panel_margin });
    ImGui::BeginGroup();
    const float inner = width - 2.0f * k_panel_margin;
    if (window.versions.empty()) {
        // The wrap position is in window coordinates, hence GetCursorPos here and not the screen
        // position used above.
        ImGui::PushTextWrapPos(ImGui::GetCursorPos().x + inner);
        dialog_text(ui, text("No earlier version yet: they appear from the second save."));
        ImGui::PopTextWrapPos();
    } else {
        // Three rows take three row heights and two gaps, up to the maximum, beyond which the
        // child scrolls. The zero padding and the item spacing pushed below have to match this
        // sum, or a short list would scroll or leave a gap.
        const auto rows = static_cast<float>(window.versions.size());
        const float height =
            std::min(rows * k_version_row_height + (rows - 1.0f) * k_version_row_gap, k_version_list_max_height);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, k_version_row_gap));
        if (ImGui::BeginChild("versions-list", ImVec2(inner, height), false, ImGuiWindowFlags_NoBackground))
            for (const VersionEntry& version : window.versions)
                version_row(ui, window, version, palette);
        // Dear ImGui wants EndChild even when BeginChild returned false, so it stands outside the
        // condition.
        ImGui::EndChild();
        ImGui::PopStyleVar(2);
    }
    ImGui::EndGroup();
    const editors::Rect panel{ top, { top.x + width, ImGui::GetItemRectMax().y + k_panel_margin } };
    list->ChannelsSetCurrent(0);
    ui.painter().rect(panel, look.radius, look.fill, { 1.0f, look.border });
    list->ChannelsMerge();
    // Goes back to the top and claims the whole panel as one item, so that what follows starts
    // below the bottom margin and not right under the last row.
    ImGui::SetCursorScreenPos(top);
    ImGui::Dummy({ panel.width(), panel.height() });
}

void versions_footer(editors::Ui& ui, VersionsWindow& window, const editors::Palette& palette) {
    const std::string close = text("Close");
    std::string restore;
    const VersionEntry* chosen = nullptr;
    const bool offers_restore = window.has_file && !window.versions.empty();
    // The label is settled before the layout, because move_to_footer_right takes the texts of the
    // buttons drawn after it, and this one changes with the selection.
    if (offers_restore) {
        chosen = listed(window.versions, window.selected);
        restore = chosen ? filled("Restore version {number}", "number", std::to_string(chosen->number))
                         : text("Restore");
    }
    if (window.has_file) {
        const std::string count =
            filled("{count} versions kept", "count", std::to_string(window.versions.size()));
        dialog_painted_text(ui, count, k_count_font, palette.text_weak,
                            Vec2{ ui.fonts().text_size(count, k_count_font).x, k_dialog_button_height });
        editors::same_line(k_dialog_button_gap);
    }
    if (offers_restore) {
        move_to_footer_right(ui, { restore, close });
        if (chosen) {
            if (dialog_button(ui, restore, true).clicked)
                window.restore_request = VersionRestoreRequest{ chosen->number, chosen->path };
        } else {
            // With nothing chosen the button is still drawn, but its click is ignored and a
            // tooltip tells what to do first.
            editors::Response plain = dialog_button_fill(ui, restore, std::nullopt);
            editors::attach_tooltip(plain, text("Choose a version in the list first"));
        }
        editors::same_line(k_dialog_button_gap);
    } else {
        move_to_footer_right(ui, { close });
    }
    window.close_requested = dialog_button_fill(ui, close, std::nullopt).clicked;
}

// What the owner keeps between frames: the cache, the listing it matches,
// and when the Versions folder last changed. Adding, removing or renaming
// a file in the folder moves the folder's time, so while it stands still
// the listing and the files' times are the ones already read.
struct VersionMemory {
    VersionInfoCache infos{};
    /** The listing the cache was last brought to. */
    std::vector<VersionEntry> listed{};
    fs::path project{};
    // Empty when the folder's time could not be read, for instance because the folder does not
    // exist; the listing then never counts as settled.
    std::optional<fs::file_time_type> folder_written{};
    /** Whether `listed` may stand while the folder's time does. */
    bool listing_settled = false;
};

// A folder's time is kept in the file system's coarse ticks: a change in
// the tick of the time read could leave it as it was. A listing made this
// long after the folder's time stands until the time moves.
constexpr auto k_settled_folder = std::chrono::seconds(2);

// Makes the memory on first use and hands out shared ownership, so a caller's copy stays valid
// even if the ui drops its own during the call.
std::shared_ptr<VersionMemory> version_memory(editors::Ui& ui) {
    const ImGuiID key = window_flag_key(k_version_info_cache);
    if (const auto* kept = ui.find_memory<std::shared_ptr<VersionMemory>>(key))
        return *kept;
    auto made = std::make_shared<VersionMemory>();
    ui.store_memory(key, made);
    return made;
}

/** Whether the project's Versions folder changed since the last look
    (always when its time cannot be read, or for another project). */
bool folder_changed(VersionMemory& memory, const fs::path& project) {
    std::error_code error;
    const fs::file_time_type written = fs::last_write_time(versions_folder(project), error);
    const std::optional<fs::file_time_type> now = error ? std::nullopt : std::optional(written);
    const bool same_project = memory.project == project;
    // An unreadable time counts as a change, since nothing proves that the folder stood still. The
    // new time is stored below, so a second call right after this one would answer false: ask once
    // per refresh and keep the answer.
    const bool changed = !now || !same_project || memory.folder_written != now;
    if (!same_project)
        memory.project = project;
    memory.folder_written = now;
    return changed;
}

/** Brings the listing and the cache to the folder as it is now.  [ui] */
void refresh_listing(VersionMemory& memory, const Document& document, const VersionFiles& files) {
    if (!document.path) {
        if (!memory.listed.empty()) {
            // Refreshing against an empty list empties the cache.
            refresh_version_infos(memory.infos, {}, files.read, false);
            memory.listed.clear();
        }
        // Forces a fresh listing when a path comes back, even for the same project with an unmoved
        // folder time.
        memory.listing_settled = false;
        return;
    }
    const bool check_times = folder_changed(memory, *document.path);
    if (!check_times && memory.listing_settled)
        return;
    // Taken before the folder is read, so a change made during the reading cannot make the listing
    // look older than it is.
    const fs::file_time_type listed_at = fs::file_time_type::clock::now();
    std::vector<VersionEntry> versions = list_project_versions(*document.path);
    // If the folder's time stood still but the entries differ, only the new ones are read; after a
    // change of time, the known files have their times compared too.
    if (check_times || versions != memory.listed) {
        refresh_version_infos(memory.infos, versions, files.read, check_times);
        memory.listed = std::move(versions);
    }
    // With a folder time of 10.0 s, a listing made at 10.5 s is repeated on the next call, while
    // one made at 12.0 s stands. A folder time ahead of the clock gives a negative age and does
    // not settle either.
    memory.listing_settled = memory.folder_written && listed_at - *memory.folder_written >= k_settled_folder;
}

} // namespace

// Units are cut, not rounded: 90 s gives 1 min and 7100 s gives 1 h. "yesterday" means 24 to 48
// hours ago whatever the calendar day, so the day count starts at 2. A time ahead of `now` reads
// as just now.
std::string version_age_text(std::optional<WallClock::time_point> modified, WallClock::time_point now) {
    if (!modified)
        return "?";
    if (*modified > now)
        return text("just now");
    const std::int64_t seconds = std::chrono::floor<std::chrono::seconds>(now - *modified).count();
    if (seconds < 60)
        return text("just now");
    if (seconds < 3600)
        return filled("{minutes} min ago", "minutes", std::to_string(seconds / 60));
    if (seconds < 86400)
        return filled("{hours} h ago", "hours", std::to_string(seconds / 3600));
    if (seconds < 172800)
        return text("yesterday");
    return filled("{days} days ago", "days", std::to_string(seconds / 86400));
}

std::string version_summary(const Project& project) {
    // A rate of 0 would divide by zero, so it counts as 1.
    const std::uint64_t rate = project.sample_rate == 0 ? 1 : project.sample_rate;
    const std::uint64_t seconds = project.end() / rate;
    // An end at 9072000 with a rate of 48000 is 189 s and reads "3:09". Minutes do not carry into
    // hours: 3725 s reads "62:05".
    std::string length = std::to_string(seconds / 60) + ":";
    if (seconds % 60 < 10)
        length += '0';
    length += std::to_string(seconds % 60);
    return filled("{count} tracks", "count", std::to_string(project.tracks.size())) + " · " + length;
}

std::optional<WallClock::time_point> version_modified(const fs::path& path) {
    std::error_code error;
    const fs::file_time_type written = fs::last_write_time(path, error);
    if (error || written == fs::file_time_type::min())
        return std::nullopt;
    // The file clock may have another epoch and tick than the wall clock, so the time is converted
    // and then cut to the wall clock's duration. Cached and fresh times both come through here,
    // which keeps them comparable for equality.
    return std::chrono::time_point_cast<WallClock::duration>(std::chrono::file_clock::to_sys(written));
}

VersionInfo read_version_info(const fs::path& path, const VersionReader& read) {
    VersionInfo info;
    // Read before the contents: if the file is replaced in between, the stored time is the older
    // one and the next time check reads it again.
    info.modified = version_modified(path);
    auto bytes = read(path);
    // A file that cannot be read or parsed still yields an entry, with its time but no summary, so
    // it is cached like the others and not tried again on each call.
    if (!bytes.ok())
        return info;
    const auto project = project_from_json(bytes.value());
    if (project.ok())
        info.summary = version_summary(project.value());
    return info;
}

void refresh_version_infos(VersionInfoCache& cache, const std::vector<VersionEntry>& versions,
                           const VersionReader& read, bool check_times) {
    // The listed entries move to a new map; what is left behind was not listed.
    VersionInfoCache kept;
    for (const VersionEntry& version : versions) {
        // Extracting moves the map node without copying the details. The empty test has to come
        // first below, as an empty node handle has no mapped value to look at.
        auto known = cache.extract(version.path);
        if (known.empty() || (check_times && known.mapped().modified != version_modified(version.path)))
            kept.insert_or_assign(version.path, read_version_info(version.path, read));
        else
            kept.insert(std::move(known));
    }
    // The caller's map now holds just the listed versions; the leftovers go away with `kept`.
    cache.swap(kept);
}

// Moves each channel 35 % of the way from the widget fill to the accent: 40 toward 200 gives 96,
// and 200 toward 100 gives 165. Working in double lets the difference be negative.
Rgba version_selected_fill(const editors::Palette& palette) noexcept {
    const Rgba shade = palette.widget_fill;
    const Rgba accent = palette.accent;
    const auto toward = [](std::uint8_t from, std::uint8_t to) {
        const double moved = from + (static_cast<double>(to) - from) * 0.35;
        return static_cast<std::uint8_t>(std::clamp<long>(std::lround(moved), 0, 255));
    };
    return Rgba::rgb(toward(shade.r, accent.r), toward(shade.g, accent.g), toward(shade.b, accent.b));
}

// Draws one part of the dialog per call, the footer or the body, both on the same window state.
void versions_window(editors::Ui& ui, VersionsWindow& window, DialogPart part) {
    const editors::Palette palette = editors::ui_palette(ui);
    if (part == DialogPart::Footer) {
        versions_footer(ui, window, palette);
        return;
    }
    dialog_section_heading(ui, "Saved versions");
    if (!window.has_file) {
        dialog_note(ui, text("Save the project once to start keeping versions."));
        dialog_section_end();
        return;
    }
    version_list(ui, window, palette);
    dialog_note(ui, text("Each save keeps the file it replaces (the last 30), in the project's Versions folder. "
                         "Restoring is one step: Ctrl+Z brings back the project as it is now."));
    dialog_section_end();
}

// The reference stays valid after the temporary pointer is gone, because the ui's memory still
// owns the object; it must not outlive that memory.
const VersionInfoCache& version_info_cache(editors::Ui& ui) { return version_memory(ui)->infos; }

void open_versions_window(editors::Ui& ui) {
    set_window_flag(ui, k_versions_window_open, true);
    // The selection outlasts a closed window, so it is cleared here to open with nothing chosen.
    ui.remove_memory(window_flag_key(k_selected_version));
}

void versions_window_host(editors::Ui& ui, Document& document, const VersionFiles& files) {
    const bool has_file = document.path.has_value();
    const std::shared_ptr<VersionMemory> memory = version_memory(ui);
    // Has to run before the window is put together, which works on the listing and the cache it
    // updates.
    refresh_listing(*memory, document, files);
    const std::vector<VersionEntry>& versions = memory->listed;

    const ImGuiID selection_key = window_flag_key(k_selected_version);
    std::optional<fs::path> selected;
    // A remembered path counts only while its version is still listed, so a file that has left the
    // folder loses the selection.
    if (const fs::path* kept = ui.find_memory<fs::path>(selection_key); kept && listed(versions, *kept))
        selected = *kept;
    std::optional<VersionRestoreRequest> request;
    bool close_requested = false;
    // The clock is read once here, so all ages in one drawing are measured from the same moment.
    VersionsWindow window{ has_file, versions, memory->infos, selected, request, close_requested, files.now() };

    DialogSpec spec;
    spec.id = "versions";
    spec.title = text("Project versions");
    spec.subtitle = filled("{project}: the file as it was at each save", "project", document.project().name);
    spec.width = 540.0f;
    spec.modal = false;
    const bool closed =
        show_dialog(ui, spec, [&](editors::Ui& inner, DialogPart part) { versions_window(inner, window, part); });

    // Runs after the drawing, for a double-click and the footer button alike. A failure becomes a
    // notice, and the window stays open either way unless closing was asked for too.
    if (request) {
        const std::optional<std::string> error = restore_version(document, request->path);
        document.push_notice(error ? filled("Cannot restore this version: {error}", "error", *error)
                                   : filled("Version {number} restored", "number", std::to_string(request->number)));
    }
    set_window_flag(ui, k_versions_window_open, !(closed || close_requested));
    // Stores what the clicks made of the selection, for the next call to pick up.
    if (selected)
        ui.store_memory(selection_key, *selected);
    else
        ui.remove_memory(selection_key);
}

} // namespace orvella::ui
