/*
 * Draws the mixer's tool bar in one pass, placing its pieces by hand in screen coordinates.
 * `mixer_toolbar` first copies a few facts out of the project, then moves an x position from left
 * to right: each piece on the left takes its left edge and returns its right edge. The width mode
 * button is laid from the bar's right end and returns its left edge, and the console group comes
 * last, fitted between the two. Clicks open pop-ups, file an express mix request or queue an
 * action in the pane state.
 */
#include "mixer/mixer_toolbar.hpp"

#include "dialogs/dialog_controls.hpp"
#include "document/track_operations.hpp"
#include "mixer/console_models.hpp"
#include "mixer/console_panel.hpp"
#include "mixer/mixer_menus.hpp"
#include "mixer/snapshots_panel.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/menus/menu_rows.hpp"
#include "orvella/ui/mixer/groups_panel.hpp"
#include "timeline/toolbar/toolbar_widgets.hpp"
#include "windows/prepare_window/express_mix_menu.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>

#include <algorithm>
#include <vector>

namespace orvella::ui {

using editors::FontId;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;
using editors::tr;

namespace {

constexpr Rgba k_express_orange = Rgba::rgb(240, 138, 52);
constexpr FontId k_express_font{ editors::semibold_family, 13.0f };
constexpr float k_switch_width = 22.0f;
constexpr float k_group_item_gap = 2.0f;
constexpr float k_width_icon = 12.0f;
constexpr float k_width_icon_gap = 5.0f;

/** What the bar reads of the project before any of its pieces edits it. */
struct BarFacts {
    bool groups_off = false;
    ConsoleModel model = ConsoleModel::Clean;
    bool console_off = false;
    std::vector<std::uint64_t> audio_tracks{};
    std::size_t importing = 0;
};

// The values are copied, so when a pop-up edits the document halfway through the bar, the pieces
// after it still show what the frame began with.
BarFacts bar_facts(const Document& document) {
    const Project& project = document.project();
    return { project.groups_off, project.console.model, project.console_off, express_mix_default_tracks(project),
             document.pending_imports.size() };
}

float interact_height(const editors::Ui& ui) { return ui.style().spacing.interact_size.y; }

/** A button of the toolkit's look showing `text` in `font` and `colour`,
    at `at`, as high as the interactive height; struck through when asked. */
editors::Response text_button(editors::Ui& ui, const char* id, Vec2 at, std::string_view text, FontId font,
                              Rgba colour, bool struck = false) {
    const ImVec2 size = ui.fonts().text_size(text, font);
    const float pad = ui.style().spacing.button_padding.x;
    // The width follows the translated text: 40 points of text with a padding of 4 make a button
    // 48 wide.
    const Rect rect = Rect::from_min_size(at, { size.x + 2.0f * pad, interact_height(ui) });
    const editors::Response r = ui.interact(rect, ui.make_id(id), editors::Sense::Click);
    // The frame is painted before the text, since later shapes cover earlier ones.
    editors::paint_button_frame(ui, rect, r, editors::ButtonLook::plain(), editors::ui_palette(ui).corner_radius);
    editors::Painter p = ui.painter();
    const Rect laid = p.text({ rect.min.x + pad, rect.center().y }, { editors::Align::Min, editors::Align::Center },
                             text, font, colour);
    // The line spans the rectangle the text was laid in, not the button, so the padding stays free
    // of it.
    if (struck)
        p.line_segment({ laid.min.x, laid.center().y }, { laid.max.x, laid.center().y }, { 1.0f, colour });
    return r;
}

/** A menu button: a click opens `body` in a pop-up under it. */
template <class Body>
float menu_button(editors::Ui& ui, const char* id, Vec2 at, std::string_view text, std::string_view tooltip,
                  Body&& body) {
    const editors::Palette pal = editors::ui_palette(ui);
    editors::Response r = text_button(ui, id, at, text, ui.style().font(editors::TextStyle::Button), pal.text);
    editors::attach_tooltip(r, tooltip);
    // This call is made on each frame, clicked or not, because an open pop-up has to be drawn
    // again for as long as it stays open. The button's id names the pop-up as well.
    popup_below(id, r.rect, r.clicked, std::forward<Body>(body));
    return r.rect.max.x;
}

float express_mix_button(PaneState& state, editors::Ui& ui, Vec2 at, const std::vector<std::uint64_t>& tracks) {
    const std::string_view text = tr("Express Mix");
    const ImVec2 size = ui.fonts().text_size(text, k_express_font);
    // The 36 points beside the text are 26 before it and 10 after it. The badge below is 12 wide
    // and centred 15 from the left edge, so it covers 9 to 21 and leaves 5 before the text. Change
    // these numbers together.
    const Rect rect = Rect::from_min_size(at, { size.x + 36.0f, interact_height(ui) });
    editors::Response r = ui.interact(rect, ui.make_id("express-mix"), editors::Sense::Click);
    const editors::Palette pal = editors::ui_palette(ui);
    const Rgba fill = express_mix_fill(pal, r.hovered);
    // The ink is chosen from the fill actually painted, so it follows both the theme and the hover
    // shade.
    const Rgba ink = editors::text_color_on(fill);
    editors::Painter p = ui.painter();
    p.rect_filled(rect, static_cast<float>(pal.corner_radius) + 2.0f, fill);
    const Vec2 mark{ rect.min.x + 15.0f, rect.center().y };
    paint_mix_badge(p, Rect::from_min_size({ mark.x - 6.0f, mark.y - 6.0f }, { 12.0f, 12.0f }), ink);
    p.text({ rect.min.x + 26.0f, rect.center().y }, { editors::Align::Min, editors::Align::Center }, text,
           k_express_font, ink);
    editors::attach_tooltip(r, tr("Cleans up and brings out every track (not the buses): each one is listened to, "
                                  "then you hear the proposal and leave out the tracks you want"));
    if (r.hovered)
        ui.set_cursor(editors::CursorIcon::PointingHand);
    // The click does no mixing here: it files a request in the pane state with the track ids
    // collected when the bar began.
    if (r.clicked)
        request_express_mix(state.express_mix_request, tracks, ExpressMixMode::Both);
    return rect.max.x;
}

float import_status(editors::Ui& ui, Vec2 at, float bar_middle, std::size_t count) {
    const editors::Palette pal = editors::ui_palette(ui);
    const FontId font = ui.style().font(editors::TextStyle::Body);
    editors::Painter p = ui.painter();
    // The spinner is as wide as a capital letter is high, so it scales with the body font. The
    // text starts 4 points after it.
    const float ring = ui.fonts().text_size("M", font).y;
    paint_spinner(p, { at.x + ring / 2.0f, bar_middle }, ring, pal.text_weak);
    const std::string text = editors::fill_placeholders(tr("importing {count} file(s)\xE2\x80\xA6"),
                                                         { { "count", std::to_string(count) } });
    const Rect laid = p.text({ at.x + ring + 4.0f, bar_middle }, { editors::Align::Min, editors::Align::Center },
                             text, font, pal.text_weak);
    // The spinner has to move while the user does nothing, so each frame that shows it asks for
    // the next one.
    ui.request_repaint();
    return laid.max.x;
}

/** The width mode button, its right edge at `right`; its left edge. */
float width_mode_button(PaneState& state, editors::Ui& ui, float right, float top) {
    // Read once at the top. A click below merely queues the change, so text, icon and tooltip
    // agree within this frame.
    const bool compact = state.compact;
    const std::string_view text = tr(compact ? "Compact mode" : "Large mode");
    const FontId font = ui.style().font(editors::TextStyle::Button);
    const float pad = ui.style().spacing.button_padding.x;
    const float width = ui.fonts().text_size(text, font).x + 2.0f * pad + k_width_icon + k_width_icon_gap;
    // The right edge is fixed and the button grows to the left, so a longer translation moves
    // `right_start` for the console group instead of leaving the bar.
    const Rect rect{ { right - width, top }, { right, top + interact_height(ui) } };
    editors::Response r = ui.interact(rect, ui.make_id("width-mode"), editors::Sense::Click);
    const editors::Palette pal = editors::ui_palette(ui);
    editors::Painter p = ui.painter();
    p.rect_filled(rect, 4.0f, scale_rgb(pal.accent, r.hovered ? 0.8f : 0.65f, 255));
    const Rect icon = Rect::from_min_size({ rect.min.x + pad, rect.center().y - k_width_icon / 2.0f },
                                          { k_width_icon, k_width_icon });
    const int bars = compact ? 4 : 2;
    const float gap = compact ? 1.5f : 2.0f;
    // The bars and their gaps fill the 12-point icon exactly: four bars are (12 - 3 * 1.5) / 4 =
    // 1.875 wide, two bars are (12 - 2) / 2 = 5 wide.
    const float bar = (k_width_icon - static_cast<float>(bars - 1) * gap) / static_cast<float>(bars);
    for (int i = 0; i < bars; ++i) {
        const float x = icon.min.x + static_cast<float>(i) * (bar + gap);
        p.rect_filled({ { x, icon.min.y }, { x + bar, icon.max.y } }, 1.0f, editors::white);
    }
    p.text({ rect.min.x + pad + k_width_icon + k_width_icon_gap, rect.center().y },
           { editors::Align::Min, editors::Align::Center }, text, font, editors::white);
    editors::attach_tooltip(
        r, width_mode_tooltip(compact, action_shortcut_text(MenuKeys{ state.menu_bindings, false }, Action::CompactMixer)));
    if (r.hovered)
        ui.set_cursor(editors::CursorIcon::PointingHand);
    // Queued like the menu rows' actions, so that the button and the shortcut named in its tooltip
    // lead to the same action.
    if (r.clicked)
        state.pending_actions.push_back(Action::CompactMixer);
    return rect.min.x;
}

void console_group(editors::Ui& ui, Document& document, const BarFacts& facts, Rect bar, float left_end,
                   float right_start) {
    const std::string text = console_button_text(facts.model);
    const FontId font = ui.style().font(editors::TextStyle::Button);
    const float pad = ui.style().spacing.button_padding.x;
    // This uses the font and padding that `text_button` uses for its own width. If the two drift
    // apart, the group is no longer centred and its gap to the right-hand button is wrong.
    const float width = ui.fonts().text_size(text, font).x + 2.0f * pad + k_switch_width + k_group_item_gap;
    const float left = console_group_left(bar.center().x, width, left_end, right_start);

    // The switch is drawn at the layout cursor, unlike the text button, which takes a position, so
    // the cursor is moved first. Half the switch width centres it vertically, which treats the
    // switch as square.
    ImGui::SetCursorScreenPos({ left, bar.center().y - k_switch_width / 2.0f });
    console_colors_switch(ui, document);
    const editors::Palette pal = editors::ui_palette(ui);
    // The Clean model keeps the theme's text colour; the other models show their own.
    const Rgba colour = facts.model == ConsoleModel::Clean ? pal.text : console_model_colour(facts.model);
    const Vec2 at{ left + k_switch_width + k_group_item_gap, bar.center().y - interact_height(ui) / 2.0f };
    // The text is struck through while the console is off, so the chosen model stays readable.
    editors::Response r = text_button(ui, "console-button", at, text, font, colour, facts.console_off);
    editors::attach_tooltip(r, tr("The character of an analog console on every track, the buses and the master"));
    popup_below("console-button", r.rect, r.clicked, [&] { console_panel_popup(ui, document); });
}

} // namespace

std::string console_button_text(ConsoleModel model) {
    return editors::fill_placeholders(tr("Console: {name}"), { { "name", console_model_name(model) } });
}

float console_group_left(float centre, float width, float left_end, float right_start) {
    // With a centre of 500, a width of 200 and a right group starting at 560, centring asks for
    // 400 and the right limit lowers it to 348. If the left group ends at 350, the next line
    // raises it to 362. The left limit is applied last, which is why it wins.
    const float centred = std::min(centre - width / 2.0f, right_start - k_console_group_gap - width);
    return std::max(centred, left_end + k_console_group_gap);
}

Rgba express_mix_fill(const editors::Palette& palette, bool hovered) {
    return editors::mix(palette.widget_fill, k_express_orange, hovered ? 0.95f : 0.8f);
}

std::string width_mode_tooltip(bool compact, std::string_view keys) {
    return editors::fill_placeholders(tr(compact ? "Narrow strips: a click opens one full width ({keys})"
                                                 : "Every strip full width ({keys})"),
                                      { { "keys", std::string(keys) } });
}

void mixer_toolbar(PaneState& state, editors::Ui& ui, float width) {
    Document& document = *state.document;
    const BarFacts facts = bar_facts(document);
    const Vec2 origin = ImGui::GetCursorScreenPos();
    // The bar is 4 points higher than its buttons, and `top` centres them in it.
    const Rect bar = Rect::from_min_size(origin, { width, interact_height(ui) + 4.0f });
    const float top = bar.center().y - interact_height(ui) / 2.0f;
    const float gap = ImGui::GetStyle().ItemSpacing.x;

    // The pieces use short ids such as "add" and "groups"; this scope keeps them apart from equal
    // ids elsewhere in the pane.
    ImGui::PushID("mixer-toolbar");
    float x = bar.min.x;
    x = menu_button(ui, "add", { x, top }, tr("Add"), tr("Audio, instrument or drum machine tracks, and VCAs"), [&] {
        add_track_menu(ui, MenuKeys{ state.menu_bindings, false }, state.pending_actions);
    });
    x = menu_button(ui, "groups", { x + gap, top }, tr(facts.groups_off ? "Groups (off)" : "Groups"),
                    tr("Tracks whose level, mute, solo, arm, editing and more move together"),
                    [&] { groups_panel(ui, document); });
    x = menu_button(ui, "snapshots", { x + gap, top }, tr("Snapshots"), tr("Save and recall the console settings"),
                    [&] { snapshots_panel(ui, document); });
    x = express_mix_button(state, ui, { x + gap, top }, facts.audio_tracks);
    // With nothing to import, x stays at the end of Express Mix and the console group gets the
    // space.
    if (facts.importing > 0)
        x = import_status(ui, { x + gap, top }, bar.center().y, facts.importing);

    // This has to come before the console group, which needs both `x` and `right_start` to find
    // its place.
    const float right_start = width_mode_button(state, ui, bar.max.x, top);
    console_group(ui, document, facts, bar, x, right_start);
    ImGui::PopID();

    // The pieces were placed by screen position and the console switch moved the cursor, so the
    // cursor is put back at the bar's lower left corner.
    ImGui::SetCursorScreenPos({ bar.min.x, bar.max.y });
    // The empty item makes the layout add its usual item spacing, which becomes the gap between
    // the bar and the separator.
    ImGui::Dummy({ 0.0f, 0.0f });
    editors::Painter p = ui.painter();
    const float line = ImGui::GetCursorScreenPos().y;
    p.line_segment({ bar.min.x, line }, { bar.max.x, line }, { 1.0f, editors::ui_palette(ui).line });
    // Reserves the separator's width and height, since a painted line takes no room in the layout
    // by itself.
    ImGui::Dummy({ width, 1.0f });
}

} // namespace orvella::ui
