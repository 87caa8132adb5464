// The controls of a header row: the meter with its clip light, the switches
// of line 1 and the buttons and label of line 2.

#include "timeline/headers/header_row.hpp"

#include "orvella/ui/document/render_jobs.hpp"
#include "timeline/automation/automation_menus.hpp"
#include "timeline/draw/colors.hpp"
#include "timeline/headers/header_menus.hpp"
#include "tracks/track_inputs.hpp"
#include "tracks/track_mode_buttons.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/meters.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>

namespace orvella::ui::headers {

namespace {

using editors::FontId;
using editors::Response;
using editors::Sense;

constexpr Rgba k_mute_on = Rgba::rgb(232, 140, 50);
constexpr Rgba k_solo_on = Rgba::rgb(232, 200, 64);
constexpr Rgba k_freeze_on = Rgba::rgb(120, 196, 255);

/** Sets a linked flag of the track; with Ctrl held the groups are off for
    that one call, so only this track changes. */
void set_flag(Project& p, std::uint64_t id, GroupProperty property, bool value, bool alone) {
    // The old value is put back rather than cleared, so groups that were already off stay off
    // after the call.
    const bool before = p.groups_off;
    if (alone)
        p.groups_off = true;
    // With the groups on, the project decides which linked tracks follow this change. With
    // groups_off set, the write concerns this track alone.
    p.set_grouped_flag(id, property, value);
    p.groups_off = before;
}

// Turns a click on Mute or Solo into one undo step. The id and the state of Ctrl are read before
// the edit starts, so the callback works on plain values and not on the row. The word is passed in
// English, because edit_step translates it.
void switch_step(RowContext& row, std::string_view word, GroupProperty property, bool value) {
    const std::uint64_t id = row.id;
    const bool alone = command_held(row.ui);
    edit_step(row.document, word, [&](Project& p) { set_flag(p, id, property, value, alone); });
}

// The lit state comes from the track's own frozen record and no flag is kept here, so tooltip,
// colours and the action of a click agree within a frame. The button's text is empty because the
// sign is drawn over it by hand.
void freeze_switch(RowContext& row, Rect box) {
    Response r = row.ui.interact(box, widget_id("freeze", row.id), Sense::Click);
    const bool frozen = row.track.frozen.has_value();
    editors::attach_tooltip(r, frozen ? editors::tr("Frozen: click to unfreeze and hear its tracks and effects live again")
                                      : editors::tr("Freeze this bus: render it with its tracks and effects and play "
                                                    "that instead, to save processing"));
    editors::paint_tag_button(row.ui, box, r, "", frozen, k_freeze_on);
    // Dark ink is needed on the lit fill. On an unlit button the ink takes the lit colour while
    // hovered, and the row's weak text colour otherwise.
    const Rgba ink = frozen ? Rgba::rgb(20, 20, 20) : r.hovered ? k_freeze_on : row.colors.weak;
    const Vec2 c = box.center();
    const editors::Stroke stroke{ 1.4f, ink };
    editors::Painter p = row.ui.painter();
    // Three strokes cross at the centre, 60 degrees apart, and make a snowflake. Each reaches 5.5
    // from the centre: the slanted ends lie at 5.5 * cos 30 = 4.7631 across and 5.5 * sin 30 =
    // 2.75 down, so a new size must change all three numbers together.
    p.line_segment({ c.x, c.y - 5.5f }, { c.x, c.y + 5.5f }, stroke);
    p.line_segment({ c.x + 4.7631f, c.y - 2.75f }, { c.x - 4.7631f, c.y + 2.75f }, stroke);
    p.line_segment({ c.x + 4.7631f, c.y + 2.75f }, { c.x - 4.7631f, c.y - 2.75f }, stroke);
    if (!r.clicked)
        return;
    if (frozen) {
        unfreeze_track(row.document, row.id);
        return;
    }
    // Only a refusal is handled here: the error text replaces {e} in the translated notice. After
    // a successful start the button stays unlit until the track holds a frozen record.
    const Status<std::string> started =
        freeze_track(row.document, row.id, RenderPurpose{ RenderKind::Freeze, {}, { row.id, 0, 0 } }, "frozen");
    if (!started)
        row.document.push_notice(
            editors::fill_placeholders(editors::tr("Cannot freeze: {e}"), { { "e", started.error() } }));
}

/** The line-2 label, with the input button of a plain Audio track and the
    hover text of one led by an instrument. */
void line2_label(RowContext& row, float y2, bool led) {
    editors::Ui& ui = row.ui;
    const Track& t = row.track;
    const FontId font{ editors::proportional_family, 10.5f };
    const Rgba ink = row.selected ? timeline::lerp_color(row.colors.weak, row.colors.strong, 0.5f) : row.colors.weak;
    std::string text;
    // The order of these tests decides the label. A frozen bus still reads BUS because its kind is
    // tested first, and a frozen track led by an instrument reads Frozen rather than MIDI. Text
    // left empty means that none applied, which is what leads to the input button below.
    if (t.kind == TrackKind::Vca)
        text = "VCA";
    else if (t.kind == TrackKind::Bus)
        text = editors::tr("BUS");
    else if (t.frozen)
        text = editors::tr("Frozen");
    else if (led)
        text = editors::tr("MIDI");
    const editors::Anchor left_center{ editors::Align::Min, editors::Align::Center };
    const Vec2 at{ row.g.name_x, y2 };
    editors::Painter p = ui.painter();
    if (!text.empty()) {
        // The painted rectangle serves as the hover area, so it follows the width of the
        // translated word.
        const Rect drawn = p.text(at, left_center, text, font, ink);
        if (led && t.kind == TrackKind::Audio && !t.frozen) {
            Response r = ui.interact(drawn, widget_id("midi-in", row.id), Sense::Hover);
            editors::attach_tooltip(r, editors::tr("Plays the MIDI it receives while armed: keyboards and controllers, "
                                                   "its instrument's own keyboard or pads"));
        }
        // Leaving here keeps the input button from being registered for a track that already has a
        // fixed label.
        return;
    }
    // The three bytes are the UTF-8 form of a small downward triangle, the usual sign of a
    // drop-down.
    text = input_label(t.input, t.stereo) + " \xE2\x96\xBE";
    const Vec2 size = ui.fonts().text_size(text, font);
    // The frame grows around the text by 4 at the sides and 3 above and below, while the text
    // itself still starts at name_x, in line with the fixed labels. A text 40 wide and 12 high at
    // y2 = 50 gets a button from name_x - 4 to name_x + 44 and from 41 to 59.
    const Rect button{ { row.g.name_x - 4.0f, y2 - size.y / 2.0f - 3.0f },
                       { row.g.name_x + size.x + 4.0f, y2 + size.y / 2.0f + 3.0f } };
    Response r = ui.interact(button, widget_id("input", row.id), Sense::Click);
    editors::attach_tooltip(r, editors::tr("The input this track records and hears"));
    if (r.hovered)
        p.rect_filled(button, 4.0f, row.colors.hover_fill);
    // Studio gray's secondary text read 4.3:1 on the row, and 4.1:1 on a
    // chosen row's wash; the wash is strongest at the label's left end.
    p.text(at, left_center, text, font,
           r.hovered ? row.colors.strong
                     : editors::readable_text_on(ink, headers::row_ground(row, at), font.size));
    const ImGuiID menu = widget_id("input-popup", row.id);
    if (r.clicked)
        open_popup_at(menu, { button.min.x, button.max.y + 2.0f }, button.min.y);
    Document& document = row.document;
    const std::uint64_t id = row.id;
    // Called on each pass and not just after the click: the click only marks the popup as open,
    // and this call draws it for as long as it stays so.
    popup(menu, [&] { input_popup_body(row.ui, document, id); });
}

} // namespace

// Shows the reading stored for the track in the document and lets a click put out the clip light.
// A track without an entry is drawn with a default reading, and its tooltip receives a null
// pointer.
void header_meter(RowContext& row, bool led) {
    Response r = row.ui.interact(row.g.meter, widget_id("meter", row.id), Sense::Click);
    const auto found = row.document.track_meters.find(row.id);
    // A pointer into the map and not a copy, because the click has to clear the flag in the stored
    // reading.
    MeterReading* reading = found != row.document.track_meters.end() ? &found->second : nullptr;
    // Cleared before painting, so the light goes out in this very frame.
    if (r.clicked && reading != nullptr)
        reading->clip = false;
    editors::track_header_meter(row.ui, row.g.meter, reading != nullptr ? *reading : MeterReading{});
    // Its text, two readings formatted, is made only for the pointer over it.
    if (r.hovered)
        editors::attach_tooltip(r, meter_tooltip(reading, row.track.armed, led));
}

void line1_switches(RowContext& row) {
    const float y1 = row.g.line1_y;
    // The whole line is left out once the point 9 above its centre passes the column's top, so a
    // row scrolled partly out has no switches there to draw or click. With the top at 100, a
    // centre at 108 is skipped and one at 109 is drawn.
    if (y1 - 9.0f < row.column.min.y)
        return;
    editors::Ui& ui = row.ui;
    const Track& t = row.track;

    const Rect m_box = HeaderRowGeometry::box_at(row.g.box_x[0], y1);
    Response m = ui.interact(m_box, widget_id("M", row.id), Sense::Click);
    editors::attach_tooltip(m, editors::tr("Mute"));
    editors::paint_tag_button(ui, m_box, m, "M", t.mute, k_mute_on,
                              std::array{ row_ground(row, m_box.center()) });

    const Rect s_box = HeaderRowGeometry::box_at(row.g.box_x[1], y1);
    Response s = ui.interact(s_box, widget_id("S", row.id), Sense::Click);
    editors::attach_tooltip(s, editors::tr("Solo"));
    editors::paint_tag_button(ui, s_box, s, "S", t.solo, k_solo_on,
                              std::array{ row_ground(row, s_box.center()) });

    // Both switches are registered and painted before either edit runs, so this frame still paints
    // the state from before the click.
    if (m.clicked)
        switch_step(row, "Mute", GroupProperty::Mute, !t.mute);
    if (s.clicked)
        switch_step(row, "Solo", GroupProperty::Solo, !t.solo);

    // The third place depends on the kind of track: record arm for Audio, freeze for a bus, and
    // nothing for other kinds.
    const Rect third = HeaderRowGeometry::box_at(row.g.box_x[2], y1);
    if (t.kind == TrackKind::Audio) {
        Response arm = ui.interact(third, widget_id("arm", row.id), Sense::Click);
        editors::attach_tooltip(arm, editors::tr("Record arm"));
        editors::paint_record_dot(ui, third, arm, t.armed);
        if (arm.clicked) {
            const std::uint64_t id = row.id;
            const bool value = !t.armed;
            const bool alone = command_held(ui);
            // Arming goes through change_in_place, so unlike Mute and Solo it leaves no undo step,
            // yet it still follows the groups unless Ctrl is held.
            change_in_place(row.document, [&](Project& p) { set_flag(p, id, GroupProperty::Arm, value, alone); });
        }
    } else if (t.kind == TrackKind::Bus) {
        freeze_switch(row, third);
    }
}

void line2_controls(RowContext& row, bool led) {
    // The second line's position is optional and is read without a test, so call this only for a
    // row that has one.
    const float y2 = *row.g.line2_y;
    if (y2 - 9.0f < row.column.min.y)
        return;
    editors::Ui& ui = row.ui;
    const Track& t = row.track;
    const float right = row.g.row.max.x;
    Document& document = row.document;
    TimelineView& view = row.view;
    const std::uint64_t id = row.id;

    if (t.kind == TrackKind::Audio && !led) {
        // The box is 22 wide and 18 high and is placed from the row's right edge, not from the
        // shared box columns.
        const Rect box{ { right - 88.0f, y2 - 9.0f }, { right - 66.0f, y2 + 9.0f } };
        ui::monitor_mode_button(ui, box, document, t, std::array{ row_ground(row, box.center()) });
    }

    const Rect plus_box = HeaderRowGeometry::box_at(row.g.box_x[1], y2);
    Response plus = ui.interact(plus_box, widget_id("add-lane", id), Sense::Click);
    editors::attach_tooltip(plus, editors::tr("Add an automation lane"));
    editors::paint_tag_button(ui, plus_box, plus, "+", false, row.colors.accent,
                              std::array{ row_ground(row, plus_box.center()) });
    // The popup needs a word of its own: with the button's word it would get the button's id.
    const ImGuiID plus_menu = widget_id("add-lane-popup", id);
    if (plus.clicked)
        open_popup_at(plus_menu, { plus_box.min.x, plus_box.max.y + 2.0f }, plus_box.min.y);
    popup(plus_menu, [&] { add_automation_lane_menu(ui, view, document, id); });

    const Rect a_box = HeaderRowGeometry::box_at(row.g.box_x[2], y2);
    Response a = ui.interact(a_box, widget_id("lanes", id), Sense::Click);
    editors::attach_tooltip(a, editors::tr("Automation: choose what to automate, and draw it in the large editor"));
    // Lit while the lanes are shown under the track, and also while the large editor is open and
    // this row is selected.
    const bool lit = t.show_automation || (view.automation_editor.has_value() && row.selected);
    editors::paint_tag_button(ui, a_box, a, "A", lit, row.colors.accent,
                              std::array{ row_ground(row, a_box.center()) });
    const ImGuiID a_menu = widget_id("lanes-popup", id);
    if (a.clicked)
        open_popup_at(a_menu, { a_box.min.x, a_box.max.y + 2.0f }, a_box.min.y);
    popup(a_menu, [&] { track_automation_menu(ui, view, document, id); });

    line2_label(row, y2, led);
}

} // namespace orvella::ui::headers
