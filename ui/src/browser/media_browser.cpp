/*
 * Draws a pane for browsing folders and for previewing and importing media files, and keeps the
 * state behind it. Each call of media_browser_pane first lets read_if_needed list the folder if it
 * differs from the one listed last, then draws header, rows and footer from the MediaBrowser.
 * Entering a folder just sets the path and clears selection and filter; the new listing arrives
 * with the next read_if_needed. Previews and imports go through the Document, whose preview state
 * in turn decides what the Listen and Stop buttons show.
 */
#include "orvella/ui/browser/media_browser.hpp"

#include "orvella/core/file_path.hpp"
#include "orvella/core/text.hpp"
#include "orvella/editors/controls/buttons.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/text_case.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/toolkit/fonts.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/ui/menus/menu_bar.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <system_error>

namespace orvella::ui {

namespace fs = std::filesystem;

namespace {

// Counted in bytes, without the dot. Longer endings are turned down before the UTF-8 check and the
// comparisons run.
constexpr std::size_t k_longest_extension = 15;

// Returns an owning string because the ImGui calls below need a terminated c_str().
std::string text(std::string_view english) { return std::string(editors::tr(english)); }

// Belongs right after the widget it describes, since it asks about the last item. The flag lets
// the tip show on a greyed button too, such as the parent button at the root, and "%s" keeps
// percent signs in the words from being read as a format.
void tooltip(const std::string& words) {
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", words.c_str());
}

} // namespace

// Looks at the text after the last dot, so "loop.tar.gz" is judged by "gz". A name without a dot,
// or with its single dot in front, has no extension and is refused.
bool is_listed_media_name(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    const std::string_view extension = name.substr(dot + 1);
    if (extension.size() > k_longest_extension || !is_valid_utf8(extension))
        return false;
    return std::any_of(k_accepted_media_extensions.begin(), k_accepted_media_extensions.end(),
                       [&](std::string_view accepted) { return equal_ignoring_ascii_case(extension, accepted); });
}

// Fails if the folder cannot be opened. If reading breaks off later, the entries gathered up to
// then are still returned as a success.
Result<std::vector<BrowserEntry>, std::string> list_media_folder(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return fail(error.message());
    struct Keyed {
        std::string key;
        BrowserEntry entry;
    };
    std::vector<Keyed> found;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            break; // the rest of the folder cannot be read
        // The raw bytes of the name are kept for the path, because utf8_lossy may alter a name
        // that is not valid UTF-8 and the altered name would no longer open the file.
        const std::string raw = it->path().filename().native();
        if (raw.empty() || raw.front() == '.')
            continue;
        std::error_code kind_error;
        // A link to a folder counts as a folder. An entry whose kind cannot be determined is
        // skipped without failing the listing.
        const bool folder_entry = it->is_directory(kind_error); // links followed
        if (kind_error)
            continue;
        if (!folder_entry && !is_listed_media_name(raw))
            continue;
        BrowserEntry entry{ folder / raw, utf8_lossy(raw), folder_entry };
        // The members of a braced list are evaluated left to right, so the key is made from
        // entry.name before the entry is moved away.
        found.push_back({ editors::lower_case(entry.name), std::move(entry) });
    }
    // Folders come first, then names by their lower-cased bytes: "take10" sorts before "take2".
    // Names that differ just in case, such as "Kick" and "kick", have equal keys and keep the
    // order in which the folder gave them.
    std::stable_sort(found.begin(), found.end(), [](const Keyed& a, const Keyed& b) {
        if (a.entry.is_folder != b.entry.is_folder)
            return a.entry.is_folder;
        return a.key < b.key;
    });
    std::vector<BrowserEntry> entries;
    entries.reserve(found.size());
    for (auto& keyed : found)
        entries.push_back(std::move(keyed.entry));
    return entries;
}

void MediaBrowser::read_if_needed() {
    if (listed_folder && paths_equal(listed_folder->native(), folder.native()))
        return;
    // Recorded before the attempt, so a folder that cannot be read is tried once and not again on
    // every frame. Old entries and the old error go as well, which leaves either a listing or an
    // error, not both.
    listed_folder = folder;
    entries.clear();
    listing_error.reset();
    auto listed = list_media_folder(folder);
    if (listed)
        entries = std::move(*listed);
    else
        listing_error = listed.error();
}

// The parent of "/" is "/" itself, and a relative path of one part has an empty parent; both count
// as having none. "/music" still leads up to "/".
bool MediaBrowser::has_parent() const {
    const fs::path parent = folder.parent_path();
    return !parent.empty() && parent != folder;
}

void MediaBrowser::go_up() {
    if (has_parent())
        enter(folder.parent_path());
}

// Leaves the entries alone: they belong to the old folder until read_if_needed sees the new path.
// Clearing the selection keeps Import from acting on a file of the folder just left.
void MediaBrowser::enter(const fs::path& target) {
    folder = target;
    selected.reset();
    filter.clear();
}

void MediaBrowser::go_home(const std::optional<fs::path>& home) {
    if (home)
        enter(*home);
}

// Matches the filter anywhere in the name, ignoring case, for folders as well as files; an empty
// filter keeps everything. The pointers lead into entries and are dead once read_if_needed
// replaces the listing, so they must not be kept across frames.
std::vector<const BrowserEntry*> MediaBrowser::shown() const {
    const std::string needle = editors::lower_case(filter);
    std::vector<const BrowserEntry*> out;
    for (const auto& entry : entries)
        if (needle.empty() || editors::lower_case(entry.name).find(needle) != std::string::npos)
            out.push_back(&entry);
    return out;
}

void MediaBrowser::click_file(const fs::path& file, Document& document) {
    selected = file;
    if (play_on_select)
        document.preview_file(file);
}

void MediaBrowser::double_click_file(const fs::path& file, Document& document) {
    // The click before a double click has selected the file and started its
    // preview already; starting it again would cut the sound short.
    selected = file;
    // Compares the path alone, so a preview that is still loading also counts and is not started
    // again.
    const bool listening = document.preview_path && paths_equal(*document.preview_path, file.native());
    if (play_on_select && !listening)
        document.preview_file(file);
    document.import_media({ file }, ImportPlacement::new_tracks());
}

void MediaBrowser::import_selected(Document& document) {
    if (selected)
        document.import_media({ *selected }, ImportPlacement::new_tracks());
}

// The engine is asked only when a preview path is set and the preview is no longer armed.
bool preview_running(const Document& document) {
    // Armed: the file is still loading. Otherwise only the audio side knows
    // whether the preview has played out.
    return document.preview_path && (document.preview_armed || document.engine->preview_playing());
}

// preview_running must come first: it establishes that preview_path holds a value before that is
// dereferenced.
bool previewing(const Document& document, const fs::path& file) {
    return preview_running(document) && paths_equal(*document.preview_path, file.native());
}

// Mixes a fixed label and then the path's bytes into the seed, each step seeding the next. The
// same file under the same seed gets the same id, wherever sorting or filtering puts its row.
std::uint32_t file_row_id(std::uint32_t seed, const fs::path& file) {
    ImGuiID id = ImHashStr("browser-file", 0, seed);
    hash_path(file.native(), [&](std::string_view bytes) { id = ImHashData(bytes.data(), bytes.size(), id); });
    return id;
}

editors::Rgba listen_symbol_color(bool stop, const editors::Palette& palette) {
    return stop ? k_active_green : palette.text_weak;
}

namespace {

/** The Listen button of a file row: an 18-point square painted with the
    play triangle, or the stop square while this file is the preview. */
bool listen_button(editors::Ui& ui, bool stop) {
    const bool clicked = ImGui::InvisibleButton("listen", ImVec2(18.0f, 18.0f));
    // Reads the rectangle of the last item, so nothing may be submitted between the button and
    // this line.
    const editors::Rect square{ ImGui::GetItemRectMin(), ImGui::GetItemRectMax() };
    const editors::Palette palette = editors::ui_palette(ui);
    editors::Painter painter = ui.painter();
    if (ImGui::IsItemHovered())
        painter.rect_filled(square, 3.0f, palette.widget_hover_fill);
    const editors::Symbol symbol = stop ? editors::Symbol::Stop : editors::Symbol::Play;
    editors::paint_symbol(painter, square.shrink(4.0f), static_cast<std::uint8_t>(symbol),
                          listen_symbol_color(stop, palette));
    return clicked;
}

/** A file's name: selectable, and a drag source carrying its path to the
    timeline. */
void file_name_label(editors::Ui& ui, MediaBrowser& browser, const BrowserEntry& entry, Document& document) {
    const bool is_selected = browser.selected && paths_equal(browser.selected->native(), entry.path.native());
    // With AllowDoubleClick the row reports the first click on its release and the second on its
    // press. A double click therefore arrives as click_file and then double_click_file.
    if (ImGui::Selectable(entry.name.c_str(), is_selected, ImGuiSelectableFlags_AllowDoubleClick)) {
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
            browser.double_click_file(entry.path, document);
        else
            browser.click_file(entry.path, document);
    }
    // The drag source reads the last item, which a tooltip would replace.
    if (ImGui::BeginDragDropSource()) {
        const std::string& path = entry.path.native();
        // The payload is the path's bytes without a terminator, so whoever accepts the drop must
        // go by the payload size.
        ImGui::SetDragDropPayload(k_media_file_payload, path.data(), path.size());
        ImGui::TextUnformatted(entry.name.c_str());
        ImGui::EndDragDropSource();
        return;
    }
    if (ImGui::IsItemHovered() && !ImGui::IsMouseDown(ImGuiMouseButton_Left))
        ui.set_cursor(editors::CursorIcon::Grab);
    tooltip(text("Drag onto the timeline, or double-click to add a track"));
}

} // namespace

void media_browser_pane(editors::Ui& ui, MediaBrowser& browser, Document& document,
                        const std::optional<fs::path>& home) {
    // Comes before any drawing, so that rows, error text and pointers from shown() all belong to
    // one listing.
    browser.read_if_needed();

    // Header: parent, home, refresh, filter. The symbols are drawn from the
    // icon font; the house lies past the toolkit's characters and has a
    // private code point there.
    ImGui::BeginDisabled(!browser.has_parent());
    if (ImGui::Button(k_parent_symbol))
        browser.go_up();
    ImGui::EndDisabled();
    tooltip(text("Parent folder"));
    ImGui::SameLine();
    if (ImGui::Button(std::string(editors::house_icon).c_str()))
        browser.go_home(home);
    tooltip(text("Home folder"));
    ImGui::SameLine();
    if (ImGui::Button(k_refresh_symbol))
        browser.refresh();
    tooltip(text("Refresh"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1.0f);
    // Zero-filled, so the copy stays terminated. At most 255 bytes of the filter fit, and
    // browser.filter is overwritten only when the user edits the field.
    char filter[256] = {};
    const std::size_t kept = std::min(browser.filter.size(), sizeof filter - 1);
    std::copy_n(browser.filter.data(), kept, filter);
    if (ImGui::InputTextWithHint("##browser-filter", text("Filter files").c_str(), filter, sizeof filter))
        browser.filter = filter;

    ImGui::TextUnformatted(browser.folder.string().c_str());
    if (browser.listing_error)
        editors::label(ui, *browser.listing_error, ui.style().font(editors::TextStyle::Body),
                       ui.style().visuals.error);
    ImGui::Separator();

    // Leaves 28 points for the footer but keeps the list at least 40 high: 500 available gives
    // 472, while 60 gives 40 instead of 32.
    const float height = std::max(ImGui::GetContentRegionAvail().y - 28.0f, 40.0f);
    // Holds the opened folder until the list is finished, because enter() clears the selection and
    // filter that the remaining rows are drawn with.
    std::optional<fs::path> entered;
    // A press with click count 1 starts a new gesture and ends the block. The second press of a
    // double click has count 2 and leaves it in force.
    if (browser.entered_mid_click && ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
        ImGui::GetMouseClickedCount(ImGuiMouseButton_Left) == 1)
        browser.entered_mid_click = false;
    // Rows that came under the pointer between a double click's two
    // presses neither open nor import; they look as they always do.
    const bool left_button_busy = ImGui::IsMouseDown(ImGuiMouseButton_Left) ||
                                  ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    // The frame of the release is included because ImGui buttons fire on release. Without it, the
    // second click on a folder could open whichever row took its place.
    const bool inert = browser.entered_mid_click && left_button_busy;
    // Full opacity for disabled items, so the blocked rows do not flicker grey.
    ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, 1.0f);
    ImGui::BeginDisabled(inert);
    if (ImGui::BeginChild("##browser-list", ImVec2(0.0f, height))) {
        if (browser.says_empty())
            ImGui::TextDisabled("%s", text("No audio files here").c_str());
        const std::string folder_prefix = std::string(editors::folder_icon) + " ";
        for (const BrowserEntry* entry : browser.shown()) {
            if (entry->is_folder) {
                ImGui::PushID(entry->path.c_str());
                if (ImGui::Button((folder_prefix + entry->name).c_str()))
                    entered = entry->path;
                ImGui::PopID();
                continue;
            }
            // Pushes the finished hash as it is; PushID would hash it once more, and the id would
            // no longer equal file_row_id.
            ImGui::PushOverrideID(file_row_id(ImGui::GetCurrentWindow()->IDStack.back(), entry->path));
            const bool playing = previewing(document, entry->path);
            // Toggles: the playing file is stopped by passing nullopt, another one is started.
            // This works regardless of play_on_select.
            if (listen_button(ui, playing))
                document.preview_file(playing ? std::nullopt : std::optional<fs::path>(entry->path));
            tooltip(text("Listen"));
            ImGui::SameLine();
            file_name_label(ui, browser, *entry, document);
            ImGui::PopID();
        }
    }
    // ImGui wants EndChild even when BeginChild returned false, hence its place outside the if.
    ImGui::EndChild();
    ImGui::EndDisabled();
    ImGui::PopStyleVar();
    if (entered) {
        browser.enter(*entered);
        // Set for single clicks too, since a second press may still follow; the next fresh press
        // clears it.
        browser.entered_mid_click = true;
    }

    // Footer: import, play on select, stop.
    ImGui::BeginDisabled(!browser.selected);
    if (ImGui::Button(text("Import").c_str()))
        browser.import_selected(document);
    ImGui::EndDisabled();
    ImGui::SameLine();
    editors::check_box(text("Play on select").c_str(), &browser.play_on_select);
    // Also true while the file is loading, so a preview can be stopped before it is heard.
    if (preview_running(document)) {
        ImGui::SameLine();
        if (ImGui::Button(text("Stop").c_str()))
            document.preview_file(std::nullopt);
    }
}

} // namespace orvella::ui
