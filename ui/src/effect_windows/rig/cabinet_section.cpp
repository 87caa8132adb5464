/*
 * Draws the rig's cabinet and lets the user change it by arrows, by a menu or, for the impulse
 * response, by a file. The "cab" parameter is the shared state: arrows and menu write it, and the
 * section reads it back through `cabinet_index`, which keeps it within the name table. Loading an
 * impulse spans several frames: the button opens a dialog under a key made from the insert's id,
 * and a later frame asks for the answer under the same key and loads the file into the "ir" slot.
 * Failures are reported through the host's notifications or, when the engine refuses the file, on
 * the button itself.
 */
#include "effect_windows/rig/cabinet_section.hpp"

#include "effect_windows/effect_files.hpp"
#include "effect_windows/rig/amp_section.hpp"
#include "effect_windows/rig/anchored_menu.hpp"
#include "effect_windows/rig/arrow_button.hpp"
#include "effect_windows/rig/rig_editor.hpp"

#include "orvella/ui/dialogs/file_dialogs.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <orvella/core/text.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/hardware.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/engine/engine.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <vector>

namespace orvella::ui {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;
using rig_texts::fill;

namespace {

constexpr Rgba k_error_red = Rgba::rgb(220, 70, 60);

// The look a speaker cabinet is painted in, by its index.
AmpStyle cabinet_style(std::uint64_t k) noexcept {
    // The section asks only for 0 to 8, so the default stands for the bass cabinets 6, 7 and 8.
    switch (k) {
    case 0: return AmpStyle::Modern;
    case 1: return AmpStyle::Plexi;
    case 2: return AmpStyle::Voxy;
    case 3:
    case 4:
    case 5: return AmpStyle::Blackface;
    default: return AmpStyle::Bass;
    }
}

// Paints the button even without a dialog service; a click then does nothing. The label is chosen
// in order: the engine's refusal, the name of the loaded file, the invitation to load one.
void impulse_button(editors::Ui& ui, InsertParamHost& host, Vec2 centre, FileDialogs* dialogs,
                    const editors::Palette& palette) {
    Document& document = host.document();
    const engine::Engine* engine = document.engine ? document.engine->handle() : nullptr;
    // There may be no engine, or no status for the slot; both leave the pointer null and count as
    // not refused. `refused` therefore also guarantees that `status` can be dereferenced below.
    const Result<std::string>* status = engine != nullptr ? engine->file_slot_status(host.id(), "ir") : nullptr;
    const bool refused = status != nullptr && !status->ok();
    std::string label;
    if (refused)
        label = status->error().message;
    else if (auto name = slot_display_name(host, "ir", nullptr))
        label = fill("IR: {name}", { { "name", *name } });
    else
        label = std::string(editors::tr("Load impulse…"));

    const Rect rect{ { centre.x - 110.0f, centre.y - 11.0f }, { centre.x + 110.0f, centre.y + 11.0f } };
    editors::Response response = ui.interact(rect, ui.make_id("cab-impulse"), editors::Sense::Click);
    editors::Painter painter = ui.painter();
    painter.rect(rect, static_cast<float>(palette.corner_radius) + 2.0f,
                 response.hovered ? palette.widget_hover_fill : palette.widget_fill, { 1.0f, palette.line });
    const editors::FontId font = editors::semibold_font(12.0f);
    // The button is 220 wide and the text is fitted to 206, which leaves 7 points at either side.
    // A long error is cut here, so the tooltip carries it in full.
    painter.text(rect.center(), editors::center_center, editors::fit_text(ui.fonts(), label, 206.0f, font), font,
                 refused ? k_error_red : palette.text);
    if (refused)
        editors::attach_tooltip(response, fill("Cannot load: {error}", { { "error", status->error().message } }));
    if (response.hovered)
        ui.set_cursor(editors::CursorIcon::PointingHand);
    if (dialogs == nullptr)
        return;
    const std::string key = rig_ir_dialog_key(host.id());
    // While a dialog for this insert is still waiting, further clicks are ignored, so one insert
    // does not open a second dialog under the same key.
    if (response.clicked && !dialogs->waiting(key)) {
        FileDialogLaunch launch;
        launch.key = key;
        launch.kind = FileDialogKind::RigIr;
        if (auto opened = dialogs->open(std::move(launch)); !opened)
            host.notify(fill("Cannot open the file dialog: {error}", { { "error", opened.error() } }));
    }
}

// The answer of the impulse dialog, taken only while the rig plays an
// impulse response; "cab" is already 10 then and is not written.
void collect_impulse(InsertParamHost& host, FileDialogs* dialogs) {
    if (dialogs == nullptr)
        return;
    auto answer = dialogs->take_answer(rig_ir_dialog_key(host.id()));
    // Two levels can be empty: the outer one when there is no answer to take yet, the inner one
    // when the answer holds no file. Both end quietly, without a notification.
    if (!answer || !*answer)
        return;
    const std::filesystem::path chosen = std::move(**answer);
    if (auto loaded = load_sound_file(host.document(), host.owner(), host.id(), "ir", chosen); !loaded)
        host.notify(fill("Cannot load {file}: {error}", { { "file", utf8_lossy(chosen.native()) },
                                                          { "error", loaded.error().message } }));
}

} // namespace

// The position in this table is the value written to "cab", so the order is fixed: "Direct" must
// stay at `k_direct_cabinet` and "Impulse response" at `k_impulse_cabinet`, and `cabinet_style`
// relies on the places of the speakers.
const std::array<std::string_view, k_cabinet_count>& cabinet_names() {
    static const std::array<std::string_view, k_cabinet_count> names{
        "4x12 V30", "4x12 Greenback", "2x12 Blue (open)", "2x12 US (open)", "4x10 US (open)", "1x12 US (open)",
        "4x10 bass", "8x10 bass", "1x15 bass", "Direct", "Impulse response",
    };
    return names;
}

std::uint64_t cabinet_index(const InsertParamHost& host) noexcept {
    // The upper bound is the last entry of the name table, which lets callers index
    // `cabinet_names()` with the result unchecked.
    return std::min<std::uint64_t>(param_index(host, "cab"), k_impulse_cabinet);
}

std::string rig_ir_dialog_key(std::uint64_t insert_id) { return "rig-ir:" + std::to_string(insert_id); }

// The box keeps its size whatever `rect` measures. The capture cards call this as well, with index
// 0, to get the impulse curve.
void paint_di_box(editors::Painter& painter, Rect rect, std::uint64_t index) {
    const Vec2 c = rect.center();
    const Rect box{ { c.x - 55.0f, c.y - 32.0f }, { c.x + 55.0f, c.y + 32.0f } };
    painter.rect_filled(box, 6.0f, Rgba::rgb(70, 74, 82));
    painter.rect_stroke(box, 6.0f, { 1.0f, Rgba{ 40, 40, 40, 40 } });
    if (index == k_direct_cabinet) {
        painter.text(c, editors::center_center, "DI", editors::semibold_font(20.0f), Rgba::rgb(230, 230, 230));
        return;
    }
    std::vector<Vec2> curve;
    curve.reserve(60);
    for (int i = 0; i < 60; ++i) {
        // Dividing by 59 puts the last of the 60 points exactly at 1, so the curve runs from 10
        // points inside the left edge to 10 inside the right.
        const float t = static_cast<float>(i) / 59.0f;
        // A decaying sine: it starts on the centre line, and since the swing stays under 22 points
        // it never leaves the box, which reaches 32 up and down. At the right end the factor
        // exp(-5) leaves about 0.15 of a point.
        curve.push_back({ box.min.x + 10.0f + t * (box.width() - 20.0f),
                          c.y + 22.0f * std::sin(60.0f * t) * std::exp(-5.0f * t) });
    }
    painter.path(curve, false, editors::transparent, { 1.5f, Rgba::rgb(120, 200, 255) });
}

void cabinet_menu(editors::Ui& ui, std::uint64_t current, InsertParamHost& host) {
    (void)ui;
    const auto& names = cabinet_names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // ImGui does not show what follows "##" but counts it in the row's id, so two names that
        // translate to the same text still make separate rows.
        const std::string label = std::string(editors::tr(names[i])) + "##cab-" + std::to_string(i);
        if (ImGui::Selectable(label.c_str(), i == current)) {
            write_param(host, "cab", static_cast<float>(i));
            ImGui::CloseCurrentPopup();
        }
    }
}

// Handles the arrows first, then paints, then offers the menu, and last shows the name or the
// impulse button. `drawing` should leave room beside it in `area`, since the arrow centres lie 30
// points outside its edges.
void cabinet_section(editors::Ui& ui, InsertParamHost& host, Rect area, Vec2 drawing, FileDialogs* dialogs) {
    const editors::Palette palette = editors::theme_palette(ui.dark_mode());
    std::uint64_t k = cabinet_index(host);
    const float cx = area.center().x;
    const Rect draw{ { cx - drawing.x / 2.0f, area.min.y }, { cx + drawing.x / 2.0f, area.min.y + drawing.y } };
    const float my = draw.center().y;
    // Adding 10 modulo 11 steps back by one without going below zero in an unsigned value: 5 gives
    // 15 % 11 = 4, and 0 gives 10, the last choice. The next arrow wraps the other way, from 10 to
    // 0.
    if (arrow_button(ui, true, "cab-prev", editors::tr("Previous cabinet"), { draw.min.x - 30.0f, my }))
        write_param(host, "cab", static_cast<float>((k + 10) % k_cabinet_count));
    if (arrow_button(ui, false, "cab-next", editors::tr("Next cabinet"), { draw.max.x + 30.0f, my }))
        write_param(host, "cab", static_cast<float>((k + 1) % k_cabinet_count));
    // Read again because an arrow may just have written the parameter; the picture, the menu and
    // the text below should all use the same, newer index. A row picked in the menu is written
    // after this read and shows from the next frame.
    k = cabinet_index(host);

    editors::Response picture = ui.interact(draw, ui.make_id("cab-drawing"), editors::Sense::Click);
    editors::Painter painter = ui.painter();
    // 9 and 10 are no speakers and get the box; `paint_cabinet` is given 0 to 8 only.
    if (k > 8)
        paint_di_box(painter, draw, k);
    else
        editors::paint_cabinet(painter, draw, static_cast<std::uint8_t>(k), gear_style(amp_head_style(cabinet_style(k))));
    editors::attach_tooltip(picture, editors::tr("Click to choose the cabinet"));
    // `end_anchored_menu` belongs to an open menu, so it is called only when `anchored_menu`
    // returned true.
    if (anchored_menu(ui, picture, "cab-menu", 0.0f)) {
        cabinet_menu(ui, k, host);
        end_anchored_menu();
    }

    const Vec2 under{ cx, draw.max.y + 10.0f };
    if (k != k_impulse_cabinet) {
        painter.text(under, { editors::Align::Center, editors::Align::Min }, editors::tr(cabinet_names()[k]),
                     editors::semibold_font(13.0f), palette.text);
        return;
    }
    impulse_button(ui, host, under, dialogs, palette);
    // Asked in every frame that shows the impulse response, whether or not the button was clicked,
    // since the dialog's answer can arrive in any later frame.
    collect_impulse(host, dialogs);
}

} // namespace orvella::ui
