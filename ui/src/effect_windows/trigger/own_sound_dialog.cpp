/*
 * Draws the dialog in two separately called parts that share one `NewOwnSound`, which the caller
 * keeps between frames. The body fills it in place: the file row stores the chooser's answer, the
 * listen row shows and plays that file, and the fields below set the name and the drum. The footer
 * only reads it, through `own_sound_ready`, to decide whether Add may report. A pending chooser
 * lives in `FileDialogs` under its key, so no state is held here.
 */
#include "effect_windows/trigger/own_sound_dialog.hpp"

#include "dialogs/dialog_controls.hpp"
#include "dialogs/segmented_control.hpp"
#include "effect_windows/trigger/sound_files.hpp"

#include "orvella/core/text.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/text_case.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/toolkit/fonts.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/ui/dialogs/file_dialog_kinds.hpp"
#include "orvella/ui/dialogs/file_dialogs.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/drums/pad_overview.hpp"

#include <imgui.h>

#include <array>

namespace orvella::ui::trigger {
namespace {

using editors::Rect;
using editors::Rgba;

// Width kept free to the right of the wave for the Listen button.
constexpr float k_listen_room = 90.0f;
constexpr float k_wave_height = 44.0f;
constexpr float k_name_width = 260.0f;
const editors::FontId k_heading_font{ editors::semibold_family, 10.5f };

// `english` is the translation key, so it is translated first and put in capitals afterwards;
// capitals in the key would look up another text.
void heading(editors::Ui& ui, std::string_view english) {
    ImGui::Dummy({ 0.0f, 4.0f });
    dialog_painted_text(ui, editors::upper_case(editors::tr(english)), k_heading_font,
                        editors::ui_palette(ui).text_weak);
    ImGui::Dummy({ 0.0f, 2.0f });
}

// The label is drawn before the answer is taken, so a newly chosen file's name appears here one
// frame later.
void own_sound_file_row(editors::Ui& ui, NewOwnSound& sound, FileDialogs* dialogs) {
    const editors::Palette palette = editors::ui_palette(ui);
    dialog_row_label(ui, "File");
    editors::same_line(-1.0f);
    // A click while a chooser is still open under this key is ignored, so there is one request at
    // a time for `take_answer` to match.
    if (dialog_button_fill(ui, editors::tr("Choose a file…"), std::nullopt).clicked && dialogs != nullptr &&
        !dialogs->waiting(k_own_file_dialog_key)) {
        FileDialogLaunch launch;
        launch.key = std::string(k_own_file_dialog_key);
        launch.kind = FileDialogKind::TriggerOwnFile;
        // A chooser that cannot start leaves the dialog as it was.
        (void)dialogs->open(std::move(launch));
    }
    editors::same_line(-1.0f);
    if (!sound.file) {
        dialog_painted_text(ui, editors::tr("No file yet"), ui.style().font(editors::TextStyle::Body),
                            palette.text_weak, editors::Vec2{ 0.0f, 24.0f });
    } else {
        const std::string shown = utf8_lossy(sound.file->filename().native());
        // The box is as wide as the measured text, so that the tooltip with the full path belongs
        // to the name itself.
        dialog_painted_text(ui, shown, ui.style().font(editors::TextStyle::Body), palette.text,
                            editors::Vec2{ ui.fonts().text_size(shown, ui.style().font(editors::TextStyle::Body)).x, 24.0f });
        editors::Response hover = editors::last_item_response();
        editors::attach_tooltip(hover, utf8_lossy(sound.file->native()));
    }

    if (dialogs == nullptr)
        return;
    auto answer = dialogs->take_answer(k_own_file_dialog_key);
    // Both levels must hold a value: without an answer, or with an answer that carries no file,
    // the file chosen earlier stays.
    if (!answer || !*answer)
        return;
    // Only a blank name is filled in. This has to come before the path is moved out of the answer
    // below.
    if (trim_white_space(sound.name).empty())
        sound.name = own_sound_name_of(**answer);
    sound.file = std::move(**answer);
}

// Needs `sound.file` to be set, since it is dereferenced unchecked; the body calls it only then.
void own_sound_listen_row(editors::Ui& ui, const NewOwnSound& sound, Rgba accent, Document& document) {
    const editors::Palette palette = editors::ui_palette(ui);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = ui.available_width();
    constexpr float pad = 8.0f;
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImDrawListSplitter splitter;
    // Two draw channels let the panel be painted after its contents and still lie behind them:
    // contents go to channel 1, the panel to channel 0, and the merge puts 0 first.
    splitter.Split(list, 2);
    splitter.SetCurrentChannel(list, 1);
    ImGui::SetCursorScreenPos({ start.x + pad, start.y + pad });
    ImGui::BeginGroup();
    // A row 400 wide leaves 400 - 16 - 90 = 294 for the wave; a very narrow one gives 0 instead of
    // a negative size.
    const float wave_width = std::max(0.0f, width - 2.0f * pad - k_listen_room);
    const editors::Response wave = ui.allocate({ wave_width, k_wave_height }, editors::Sense::Hover);
    editors::Painter painter = ui.painter();
    const SoundWaveform levels = file_waveform(*sound.file);
    drums::paint_wave_samples(painter, wave.rect, *levels, accent);
    editors::same_line(-1.0f);
    // Centers a button 28 high on the wave: (44 - 28) / 2 = 8 below the wave's top.
    ImGui::SetCursorScreenPos({ ImGui::GetCursorScreenPos().x, start.y + pad + (k_wave_height - 28.0f) / 2.0f });
    if (dialog_button_fill(ui, editors::tr("Listen"), std::nullopt).clicked)
        preview_sound_file(document, *sound.file);
    ImGui::EndGroup();
    const float bottom = start.y + pad + k_wave_height + pad;
    splitter.SetCurrentChannel(list, 0);
    painter.rect_filled({ { start.x, start.y }, { start.x + width, bottom } }, 10.0f,
                        editors::mix(palette.surface, palette.well, 0.5f));
    splitter.Merge(list);
    // The cursor was moved by hand above, so the whole panel is claimed again as one item, 8 + 44
    // + 8 = 60 high, and the next row starts below it.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy({ width, bottom - start.y });
}

} // namespace

std::string own_sound_name_of(const std::filesystem::path& file) {
    // Only the last extension goes: "kick.01.wav" suggests "kick.01".
    return utf8_lossy(file.filename().stem().native());
}

bool own_sound_ready(const NewOwnSound& sound) noexcept {
    return sound.file.has_value() && !trim_white_space(sound.name).empty();
}

void own_drum_sound_dialog(editors::Ui& ui, NewOwnSound& sound, Rgba accent, Document& document,
                           FileDialogs* dialogs, bool& add, bool& cancel, bool footer) {
    if (footer) {
        const bool ready = own_sound_ready(sound);
        if (dialog_button(ui, editors::tr("Add"), ready).clicked && ready)
            add = true;
        editors::same_line(8.0f);
        if (dialog_button_fill(ui, editors::tr("Cancel"), std::nullopt).clicked)
            cancel = true;
        return;
    }
    heading(ui, "Sound file");
    own_sound_file_row(ui, sound, dialogs);
    // Tested after the file row, which may just have stored an answer, so the wave appears in that
    // same frame.
    if (sound.file)
        own_sound_listen_row(ui, sound, accent, document);
    dialog_note(ui, editors::tr("One hit per file. The silence before it is taken off and its level follows the "
                                "track's hits. WAV, FLAC, AIFF, OGG or MP3."));
    ImGui::Dummy({ 0.0f, 8.0f });
    heading(ui, "In the list");
    dialog_row_label(ui, "Name");
    editors::same_line(-1.0f);
    // Applies to the next item only, so it must stay directly before the text field.
    ImGui::SetNextItemWidth(k_name_width);
    (void)text_field("##own-sound-name", sound.name, std::string(editors::tr("My kick")).c_str());
    dialog_row_label(ui, "Drum");
    editors::same_line(-1.0f);
    // The values are the drum numbers used throughout the trigger editor, 0 for kick and 1 for
    // snare, and go straight into `sound.kind`.
    const std::array<SegmentOption<std::uint64_t>, 2> drums{ {
        { std::string(editors::tr("Kick")), 0 },
        { std::string(editors::tr("Snare")), 1 },
    } };
    (void)segmented_control<std::uint64_t>(ui, sound.kind, drums);
    dialog_note(ui, editors::tr("It joins the sounds of this drum, for every project, and replaces the one of this "
                                "track now."));
    ImGui::Dummy({ 0.0f, 8.0f });
}

} // namespace orvella::ui::trigger
