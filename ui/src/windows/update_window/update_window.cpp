/*
 * Picks the wording and buttons of the update dialog from two inputs: the kind of installation and
 * the state of the download. The body hands its footer part to the button function and otherwise
 * draws the explanation, then either a terminal command or the download's state. Both choose by
 * the same repository test, so content and footer agree. Clicks only raise flags in the answers;
 * no download, link or file is opened here. The daily check question shares the footer row but
 * reports through an optional bool.
 */
#include "windows/update_window/update_window.hpp"

#include "dialogs/dialog_controls.hpp"
#include "dialogs/site_address.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <cmath>

namespace orvella::ui {
namespace {

std::string text(std::string_view english) { return std::string(editors::tr(english)); }

// Both conditions count: a repository flag on a kind other than Deb or Rpm is ignored. The command
// and the footer both depend on this test, so a change here moves them together.
bool has_repository_route(Installation install) {
    return (install.kind == InstallKind::Deb || install.kind == InstallKind::Rpm) && install.repository;
}

// For these two kinds the footer follows the download's state; the others get a link or, with a
// repository, a lone "Close".
bool downloads_itself(InstallKind kind) { return kind == InstallKind::Installer || kind == InstallKind::DiskImage; }

// Returns the untranslated English, which the body passes to the translator. The views are of
// string literals, so they stay valid after the call.
std::string_view explanation(Installation install) {
    switch (install.kind) {
    case InstallKind::Installer:
        return "Orvella downloads the installer and checks it. It then closes, asking to save your projects, and "
               "the installer starts.";
    case InstallKind::DiskImage:
        return "Orvella downloads the disk image and checks it. In its window, drag Orvella onto Applications, "
               "replacing this version, then start it again.";
    case InstallKind::Deb:
    case InstallKind::Rpm:
        // The repository wording ends in a colon because the body draws the command row right
        // under it.
        return install.repository ? "Your system installs it with its other updates (the software updater), or in "
                                    "a terminal:"
                                  : "The new package also adds Orvella's package repository: later versions then "
                                    "come with your system's updates.";
    case InstallKind::AppImage: return "Start Orvella from the new AppImage, in place of this one.";
    case InstallKind::Sandboxed:
    case InstallKind::Other: break;
    }
    return "The download page has every package.";
}

/** A footer row whose first button sits at the right end: `primary` at the
    right, `plain` (when any) to its left. */
void footer_pair(editors::Ui& ui, std::string_view primary, bool& primary_flag, std::optional<std::string_view> plain,
                 bool* plain_flag, bool primary_filled = true) {
    // Translated once, so the width measured for the right alignment and the label drawn come from
    // the same string.
    const std::string first = text(primary);
    // The row starts the footer: no same-line step, which would follow the
    // footer's own strip past the card's edge.
    if (!plain) {
        move_to_footer_right(ui, { first });
    } else {
        // The labels are listed from left to right as they are drawn, the plain button before the
        // primary one.
        const std::string second = text(*plain);
        move_to_footer_right(ui, { second, first });
        // `plain_flag` is written without a null test: a caller that passes `plain` must pass its
        // flag too. Flags are only raised, never cleared, so they have to start out false.
        if (dialog_button_fill(ui, second, std::nullopt).clicked)
            *plain_flag = true;
        editors::same_line(k_dialog_button_gap);
    }
    const bool clicked =
        primary_filled ? dialog_button(ui, first, true).clicked : dialog_button_fill(ui, first, std::nullopt).clicked;
    if (clicked)
        primary_flag = true;
}

} // namespace

DialogSpec update_window_spec(const Release& release) {
    DialogSpec spec;
    spec.id = "update";
    // The sentence is translated with its placeholder still in it, so a translation can put the
    // version where its grammar wants it.
    spec.title = editors::fill_placeholders(editors::tr("Version {version} available"), { { "version", release.version } });
    spec.width = 500.0f;
    spec.modal = false;
    return spec;
}

std::optional<std::string_view> update_command(Installation install) {
    if (!has_repository_route(install))
        return std::nullopt;
    // The guard above leaves only Deb and Rpm, so the second command is the Rpm one.
    return install.kind == InstallKind::Deb ? "sudo apt update && sudo apt upgrade"
                                            : "sudo dnf upgrade --refresh orvella";
}

std::string update_link(Installation install, const Release& release) {
    // The site address carries the asset's word and no version, so `release` is read only for the
    // fallback.
    if (auto word = asset_word(install.kind))
        return site_page("get/" + std::string(*word));
    return release.url;
}

std::string download_progress_text(std::uint64_t received, std::uint64_t total) {
    const auto mb = [](std::uint64_t bytes) {
        // Megabytes are decimal and rounded to the nearest, halves upward: 12,400,000 bytes show
        // as 12 and 1,500,000 as 2.
        return std::to_string(static_cast<long long>(std::lround(static_cast<float>(bytes) / 1'000'000.0f)));
    };
    return editors::fill_placeholders(editors::tr("{done} / {total} MB"), { { "done", mb(received) }, { "total", mb(total) } });
}

float download_fraction(std::uint64_t received, std::uint64_t total) noexcept {
    const float t = static_cast<float>(total) / 1'000'000.0f;
    // Without this test a total of 0 would divide by zero and hand the bar a NaN or an infinity;
    // an empty bar is drawn instead.
    if (t == 0.0f)
        return 0.0f;
    const float f = (static_cast<float>(received) / 1'000'000.0f) / t;
    // 25,000,000 of 100,000,000 bytes gives 0.25; 3,000,000 of 2,000,000 gives 1.5, held at 1.
    return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}

void command_copy_row(editors::Ui& ui, std::string_view command) {
    dialog_text(ui, command);
    editors::same_line(k_dialog_button_gap);
    // The view need not end in a null character, which ImGui expects, hence the temporary string.
    // The command is copied as it stands, untranslated.
    if (dialog_button_fill(ui, text("Copy"), std::nullopt).clicked)
        ImGui::SetClipboardText(std::string(command).c_str());
}

void update_window_body(editors::Ui& ui, DialogPart part, UpdateWindowInputs& inputs) {
    if (part == DialogPart::Footer) {
        update_window_buttons(ui, inputs.install, inputs.download, inputs.answers);
        return;
    }
    dialog_note(ui, editors::tr(explanation(inputs.install)));
    // With a command to show, the download's state is not drawn at all.
    if (auto command = update_command(inputs.install)) {
        command_copy_row(ui, *command);
        return;
    }
    if (const auto* running = std::get_if<DownloadRunning>(&inputs.download)) {
        // Each counter is read once per frame, so the bar and its label use the same numbers. The
        // two reads may still fall at different moments of the download, which the fraction's
        // limits absorb.
        const std::uint64_t received = running->progress->received.load();
        const std::uint64_t total = running->progress->total.load();
        ImGui::ProgressBar(download_fraction(received, total), ImVec2(-1.0f, 0.0f),
                           download_progress_text(received, total).c_str());
    } else if (std::holds_alternative<DownloadDone>(inputs.download)) {
        dialog_text(ui, editors::tr("Downloaded and checked."));
    } else if (const auto* failed = std::get_if<DownloadFailed>(&inputs.download)) {
        // The colour is pushed for this one text and must be popped again, or the red would carry
        // on into what is drawn next. An idle download draws nothing under the explanation.
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(232, 72, 72, 255));
        dialog_text(ui, failed->message);
        ImGui::PopStyleColor();
    }
}

void update_window_buttons(editors::Ui& ui, Installation install, const DownloadState& download,
                           UpdateAnswers& answers) {
    // The order of the tests matters: a Deb or Rpm with the repository stops here, and one without
    // it goes on to the plain "Download" link below.
    if (has_repository_route(install)) {
        footer_pair(ui, "Close", answers.close, std::nullopt, nullptr);
        return;
    }
    if (!downloads_itself(install.kind)) {
        // Only the label differs between the two groups; both raise `open_link`.
        const bool page = install.kind == InstallKind::Sandboxed || install.kind == InstallKind::Other;
        footer_pair(ui, page ? "Open the download page" : "Download", answers.open_link, "Later", &answers.close);
        return;
    }
    // "Cancel" raises the same `close` flag as "Close" and "Later", so only the download's state
    // tells them apart. The last branch, for a failed download, raises `start_download` again just
    // as the idle one does.
    if (std::holds_alternative<DownloadIdle>(download))
        footer_pair(ui, "Download and install", answers.start_download, "Download in the browser", &answers.open_link);
    else if (std::holds_alternative<DownloadRunning>(download))
        footer_pair(ui, "Cancel", answers.close, std::nullopt, nullptr, false);
    else if (std::holds_alternative<DownloadDone>(download))
        footer_pair(ui, install.kind == InstallKind::Installer ? "Install now" : "Open it and quit", answers.open_file,
                    "Later", &answers.close);
    else
        footer_pair(ui, "Try again", answers.start_download, "Download in the browser", &answers.open_link);
}

DialogSpec update_question_spec() {
    DialogSpec spec;
    spec.id = "ask-updates";
    spec.title = text("New versions");
    spec.subtitle = text("Hear when a new version of Orvella is out");
    spec.width = 460.0f;
    spec.modal = true;
    return spec;
}

void update_question_body(editors::Ui& ui, DialogPart part, std::optional<bool>& answer) {
    if (part == DialogPart::Footer) {
        update_question_buttons(ui, answer);
        return;
    }
    dialog_text(ui, editors::tr("Orvella can check once a day whether a new version is out. It only downloads a "
                                "short version file from the web site: nothing about you or your projects is sent."));
    dialog_note(ui, editors::tr("You can change this later in Preferences, General."));
}

void update_question_buttons(editors::Ui& ui, std::optional<bool>& answer) {
    // The footer row needs plain bools to raise, so the two clicks are gathered here first.
    // Without a click `answer` keeps its value, which lets the caller tell "not answered yet" from
    // "Never".
    bool yes = false;
    bool never = false;
    footer_pair(ui, "Check once a day", yes, "Never", &never);
    if (yes)
        answer = true;
    else if (never)
        answer = false;
}

} // namespace orvella::ui
