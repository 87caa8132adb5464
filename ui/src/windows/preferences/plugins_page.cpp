/*
 * Draws the sections of the Plugins page and turns what the user does there into three results:
 * edited preferences, a changed flag and a scan request in the report. The sections are drawn anew
 * each frame from the preferences and the inputs and keep no state of their own. Flags and
 * requests are only ever set here, so the caller has to clear them before a frame. A folder picked
 * in the file dialog arrives in a later frame than the click that opened the dialog, and the
 * folders section looks for it each time it is drawn.
 */
#include "windows/preferences/plugins_page.hpp"

#include "dialogs/dialog_controls.hpp"
#include "orvella/ui/dialogs/file_dialogs.hpp"
#include "windows/preferences/preferences_rows.hpp"
#include "windows/preferences/page_layout.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/plugins/plugin_discovery.hpp>
#include <orvella/plugins/plugin_settings.hpp>

#include <imgui.h>

#include <algorithm>
#include <string_view>

namespace orvella::ui {

namespace {

using editors::Rgba;
using editors::tr;

constexpr Rgba k_warning = Rgba::rgb(230, 170, 40);
// Names this page's request among the file dialogs. Opening, asking whether one is waiting and
// taking the answer must use the same key, or the answer is never found.
constexpr std::string_view k_folder_key = "plugin-folder";

// Strips every trailing slash but never the last remaining character, so "/usr/lib/clap//" becomes
// "/usr/lib/clap" while the root "/" stays as it is. An empty path gives an empty text.
std::string without_trailing_separators(const std::filesystem::path& path) {
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// The names are shown untranslated. Au leaves the switch for the final return, which also gives a
// value outside the enumeration a name.
std::string_view format_name(plugins::Format format) noexcept {
    switch (format) {
    case plugins::Format::Clap: return "CLAP";
    case plugins::Format::Vst3: return "VST3";
    case plugins::Format::Vst2: return "VST2";
    case plugins::Format::Lv2: return "LV2";
    case plugins::Format::Au: break;
    }
    return "AU";
}

/** A button that answers clicks only while usable. */
bool page_button(editors::Ui& ui, std::string_view english, bool usable, std::string_view hover = {}) {
    // The button is drawn the same way whether usable or not; only the cursor and the dropped
    // click tell the two apart.
    editors::Response button = dialog_button_fill(ui, tr(english), std::nullopt);
    if (button.hovered && !usable)
        ui.set_cursor(editors::CursorIcon::NotAllowed);
    // The tooltip is attached for an unusable button too, so the user can still read what it would
    // do.
    if (button.hovered && !hover.empty())
        editors::attach_tooltip(button, tr(hover));
    return usable && button.clicked;
}

editors::FontId small_font(const editors::Ui& ui) { return ui.style().font(editors::TextStyle::Small); }

using preferences_layout::check_box;

} // namespace

// One file may hold several plugins, so the sizes of the results are summed, not the files. A file
// whose scan failed holds an error and adds nothing; no database gives 0.
std::size_t found_plugin_count(const plugins::Database* database) noexcept {
    std::size_t count = 0;
    if (database != nullptr)
        for (const auto& [path, entry] : database->files)
            if (entry.result)
                count += entry.result.value().size();
    return count;
}

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
    // Compares the paths as written, part by part, without asking the file system: a symbolic link
    // and its target, or a path with "..", count as different folders.
    return std::filesystem::path(without_trailing_separators(a)) == std::filesystem::path(without_trailing_separators(b));
}

bool add_plugin_folder(std::vector<std::filesystem::path>& folders, const std::filesystem::path& folder) {
    if (std::any_of(folders.begin(), folders.end(), [&](const auto& f) { return same_folder(f, folder); }))
        return false;
    // The folder is stored as it was given, trailing separator included; the stripping serves the
    // comparison alone.
    folders.push_back(folder);
    return true;
}

// The two switches act at different times. Disabling plugins changes the preference only and waits
// for the next start, while the sandbox switch also reaches the running process.
void third_party_plugins_section(editors::Ui& ui, UiPrefs& prefs, const PluginsPageInputs& in, bool& changed) {
    const Rgba help = editors::ui_palette(ui).text_weak;
    preference_row(ui, tr("Plugins"),
                   tr("They are neither scanned nor loaded; their inserts keep their settings. Applies at the next "
                      "start. For one session: orvella --disable-third-party-plugins"),
                   help, [&](editors::Ui& u) {
                       // The check box stands left of the || on purpose: with changed first, a
                       // flag already set by another control would skip the call, and the box
                       // would vanish for that frame.
                       changed = check_box("Disable third-party plugins (CLAP, VST3, VST2, LV2, AU)",
                                           prefs.disable_plugins) || changed;
                       // The state of the session is tested before the preference: once plugins
                       // are off for this session that is what the user is told, whichever way the
                       // box is ticked now.
                       if (!in.enabled_this_session)
                           dialog_text_colored(u, tr("Third-party plugins are disabled for this session."), k_warning);
                       else if (prefs.disable_plugins)
                           dialog_text_colored(u, tr("Restart Orvella to apply."), k_warning);
                   });
    section_separator(ui);
    preference_row(ui, tr("Sandbox"),
                   tr("A plugin that crashes or hangs is stopped without taking Orvella down; it can be reloaded "
                      "from its insert menu. Applies to plugins loaded from now on."),
                   help, [&](editors::Ui&) {
                       if (check_box("Run each plugin in its own process (sandbox)", prefs.plugin_sandbox)) {
                           // Passes the program's own executable as the sandbox host, or none to
                           // switch the sandbox off. This runs only in the frame of the click, so
                           // the host in force at start has to be set elsewhere.
                           plugins::set_sandbox_host(prefs.plugin_sandbox ? plugins::current_exe() : std::nullopt);
                           changed = true;
                       }
                   });
}

void plugin_scan_section(editors::Ui& ui, const PluginsPageInputs& in, PreferencesReport& report) {
    const std::string count = editors::fill_placeholders(
        tr("{count} plugin(s) found"), { { "count", std::to_string(found_plugin_count(in.database)) } });
    // Tests whether a progress value is there, not how large it is: a scan at 0.0 is running too
    // and blocks both buttons.
    const bool usable = in.enabled_this_session && !in.scan_progress;
    preference_row(ui, count, std::nullopt, editors::ui_palette(ui).text_weak, [&](editors::Ui& u) {
        if (page_button(u, "Scan for new plugins", usable))
            report.scan_request = PluginScanRequest::ScanNew;
        editors::same_line(k_dialog_button_gap);
        if (page_button(u, "Rescan everything", usable, "Forget the cached list and scan every plugin again"))
            report.scan_request = PluginScanRequest::RescanAll;
        if (in.scan_progress) {
            editors::same_line(k_dialog_button_gap);
            dialog_spinner(u, editors::ui_palette(u).text_weak);
            editors::same_line(6.0f);
            // The cast cuts the fraction off, so 0.426 shows as 42 and 100 appears only once the
            // share reaches 1.0.
            dialog_note(u, editors::fill_placeholders(
                               tr("Scanning plugins: {percent} %"),
                               { { "percent", std::to_string(static_cast<int>(*in.scan_progress * 100.0f)) } }));
        }
    });
    if (in.database == nullptr)
        return;
    // Counts the failures before drawing, because the separator and the heading with the number
    // come above the list and must not appear when every file loaded.
    std::size_t failed = 0;
    for (const auto& [path, entry] : in.database->files)
        failed += entry.result ? 0 : 1;
    if (failed == 0)
        return;
    section_separator(ui);
    dialog_text_colored(ui,
                        editors::fill_placeholders(tr("{count} file(s) could not be loaded"),
                                                   { { "count", std::to_string(failed) } }),
                        k_warning);
    // The second pass lists the failed files in the database's order. Reading error() is allowed
    // only because the result was found to hold no value.
    for (const auto& [path, entry] : in.database->files)
        if (!entry.result)
            dialog_wrapped_text(ui, path.string() + ": " + entry.result.error().message, small_font(ui),
                                editors::ui_palette(ui).text);
}

void plugin_folders_section(editors::Ui& ui, UiPrefs& prefs, const PluginsPageInputs& in, bool& changed,
                            PreferencesReport& report) {
    const Rgba weak = editors::ui_palette(ui).text_weak;
    preference_row(ui, tr("Standard folders"), std::nullopt, weak, [&](editors::Ui& u) {
        const editors::FontId small = small_font(u);
        // The semibold face takes its size from the small font, so the format name and the path
        // beside it match.
        const editors::FontId strong{ editors::semibold_family, small.size };
        // Each folder gets a line of its own, so a format with two folders shows its name twice,
        // and one without folders does not appear.
        for (const plugins::Format format : plugins::k_scan_order)
            for (const std::filesystem::path& folder : plugins::plugin_folders(format)) {
                dialog_painted_text(u, format_name(format), strong, weak);
                editors::same_line(8.0f);
                dialog_painted_text(u, folder.string(), small, weak);
            }
    });
    section_separator(ui);
    preference_row(ui, tr("Additional folders"), std::nullopt, weak, [&](editors::Ui& u) {
        // The click is only noted in the loop. Erasing there would shift the later folders down by
        // one while the loop still counts through them.
        std::optional<std::size_t> removed;
        for (std::size_t i = 0; i < prefs.plugin_dirs.size(); ++i) {
            // All the Remove buttons carry the same label; the index gives each row its own id, so
            // that a click reaches the right one.
            ImGui::PushID(static_cast<int>(i));
            dialog_painted_text(u, prefs.plugin_dirs[i].string(), u.style().font(editors::TextStyle::Body),
                                editors::ui_palette(u).text, editors::Vec2{ 0.0f, k_dialog_button_height });
            editors::same_line(8.0f);
            if (dialog_button_fill(u, tr("Remove"), std::nullopt).clicked)
                removed = i;
            ImGui::PopID();
        }
        // Taking a folder out marks the preferences as changed but requests no scan, unlike adding
        // one.
        if (removed) {
            prefs.plugin_dirs.erase(prefs.plugin_dirs.begin() + static_cast<std::ptrdiff_t>(*removed));
            changed = true;
        }
        // The button call comes first in the condition, so the button is drawn even without
        // dialogs. A second click while the first dialog is still waiting opens nothing.
        if (dialog_button_fill(u, tr("Add folder…"), std::nullopt).clicked && in.dialogs != nullptr &&
            !in.dialogs->waiting(k_folder_key))
            (void)in.dialogs->open({ .key = std::string(k_folder_key), .kind = FileDialogKind::PluginFolder });
    });
    if (in.dialogs == nullptr)
        return;
    // The answer has two levels: the outer one says that the dialog has ended, the inner one that
    // it named a folder. Adding comes last because it alters the list. A folder listed already
    // leaves everything as it was and starts no scan.
    if (const auto answer = in.dialogs->take_answer(k_folder_key); answer && *answer &&
                                                                    add_plugin_folder(prefs.plugin_dirs, **answer)) {
        changed = true;
        report.scan_request = PluginScanRequest::ScanNew;
    }
}

} // namespace orvella::ui
