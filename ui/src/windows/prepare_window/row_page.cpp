/*
 * Lays out the page of one row: a header, then a progress card, a failure text or the full
 * proposal, depending on the row's status. express_mix_page first gathers plan, gain and bus name
 * from the state and draws afterwards, so an edit made on the page reaches those values in the
 * next frame. The controls edit the row and its proposal in place and report through one local
 * `changed`, which marks the preview as out of date at the end.
 */
#include "windows/prepare_window/row_page.hpp"

#include "windows/prepare_window/apply.hpp"
#include "windows/prepare_window/check_list.hpp"
#include "windows/prepare_window/families.hpp"
#include "windows/prepare_window/move_lists.hpp"
#include "windows/prepare_window/stem_kind_picker.hpp"
#include "windows/prepare_window/track_rows.hpp"
#include "windows/prepare_window/treatment_picture.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/windows/prepare_window/analysis_run.hpp"
#include "orvella/ui/windows/prepare_window/track_plan.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace orvella::ui {

using editors::Painter;
using editors::Palette;
using editors::Rect;
using editors::Response;
using editors::Vec2;
using editors::tr;

namespace {

constexpr Vec2 k_row_switch_size{ 28.0f, 16.0f };
constexpr float k_card_margin = 10.0f;
constexpr float k_bar_half = 130.0f;
constexpr editors::FontId k_row_name_font{ editors::semibold_family, 18.0f };
constexpr editors::FontId k_bus_font{ editors::proportional_family, 10.5f };
constexpr editors::FontId k_row_heading_font{ editors::proportional_family, 9.5f };
constexpr editors::FontId k_row_note_font{ editors::proportional_family, 11.0f };
constexpr editors::FontId k_card_font{ editors::semibold_family, 13.0f };
constexpr editors::FontId k_include_font{ editors::proportional_family, 12.0f };

void header(editors::Ui& ui, const Palette& palette, ExpressMixRow& row, bool with_switch, bool& changed) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const float height = 26.0f;
    // The header claims its whole height at once and paints at absolute positions inside it; the
    // cursor saved here is restored at the end, so none of the parts can shift the page.
    ImGui::ItemSize(ImVec2(width, height));
    const ImVec2 after = ImGui::GetCursorScreenPos();
    const float cy = at.y + height / 2.0f;
    Painter painter = ui.painter();
    painter.rect_filled(Rect::from_min_size({ at.x, at.y }, { 4.0f, height }), 2.0f,
                        editors::adapt_color_for_light(row.colour));
    // The painted text's rectangle is kept because the bus tag is placed right behind the name,
    // however long that is.
    const Rect name = painter.text({ at.x + 12.0f, cy }, { editors::Align::Min, editors::Align::Center }, row.name,
                                   k_row_name_font, palette.text);
    if (row.bus)
        painter.text({ name.max.x + 8.0f, cy }, { editors::Align::Min, editors::Align::Center }, tr("BUS"), k_bus_font,
                     palette.text_weak);
    // The switch is laid out from the right edge and its caption ends 8 before it, so a longer
    // translation grows to the left.
    if (with_switch) {
        const float right = at.x + width;
        Response flip = ui.interact({ { right - k_row_switch_size.x, cy - k_row_switch_size.y / 2.0f },
                                      { right, cy + k_row_switch_size.y / 2.0f } },
                                    ui.make_id("include"), editors::Sense::Click);
        editors::attach_tooltip(flip, tr("Off, this track is left as it is"));
        // The switch is evaluated first and the old flag second; the other way round, a flag
        // already set would skip drawing the switch.
        changed = toggle_switch(ui, palette, flip, row.include).changed || changed;
        painter.text({ right - k_row_switch_size.x - 8.0f, cy }, { editors::Align::Max, editors::Align::Center },
                     tr("Include this track"), k_include_font, palette.text_weak);
    }
    ImGui::SetCursorScreenPos(after);
}

void listening_card(editors::Ui& ui, const Palette& palette, float progress) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The card fills the space left on the page but stays between 160 and 300 high.
    const Vec2 size{ ImGui::GetContentRegionAvail().x, std::clamp(ImGui::GetContentRegionAvail().y, 160.0f, 300.0f) };
    ImGui::ItemSize(ImVec2(size.x, size.y));
    const Rect card = Rect::from_min_size({ at.x, at.y }, size);
    const CardColours colours = card_colours(palette);
    Painter painter = ui.painter();
    painter.rect(card, static_cast<float>(palette.corner_radius) + 2.0f, colours.fill,
                 editors::Stroke{ 1.0f, colours.stroke });
    const Vec2 c = card.center();
    painter.text({ c.x, c.y - 14.0f }, editors::center_center, tr("Listening to the track\xE2\x80\xA6"), k_card_font,
                 palette.text);
    painter.rect_filled({ { c.x - k_bar_half, c.y + 10.0f }, { c.x + k_bar_half, c.y + 14.0f } }, 2.0f,
                        palette.widget_fill);
    // The bar is 260 long in all, so a progress of 0.25 fills 65. The clamp keeps values outside 0
    // to 1 within the track.
    const float filled = 2.0f * k_bar_half * std::clamp(progress, 0.0f, 1.0f);
    if (filled > 0.0f)
        painter.rect_filled({ { c.x - k_bar_half, c.y + 10.0f }, { c.x - k_bar_half + filled, c.y + 14.0f } }, 2.0f,
                            palette.accent);
}

// With no member prepared the count would read "0 of", so that case has its own sentence.
std::string bus_holds_text(const BusContents& bus) {
    if (bus.count == 0)
        return std::string(tr("Some glue and a light touch, nothing that belongs to its tracks"));
    return editors::fill_placeholders(
        tr("{count} of its {total} tracks have their Express Mix: the bus gets a lighter touch and some glue"),
        { { "count", std::to_string(bus.count) }, { "total", std::to_string(bus.members.size()) } });
}

} // namespace

void express_mix_page(editors::Ui& ui, ExpressMixState& state, const Palette& palette, Document& document,
                      ExpressMixMode mode, std::size_t index) {
    if (index >= state.rows.size())
        return;
    // The reference is held through the whole call, so nothing below may add or remove rows.
    ExpressMixRow& row = state.rows[index];
    bool changed = false;

    std::optional<TrackPlan> plan;
    if (row.status == RowStatus::Ready) {
        const std::vector<plugins::PluginDescriptor> plugins = scanned_plugins(document);
        // Plans are built for the rows together and this row's is picked by track id, not by
        // index. The list is a temporary, which is why the match is moved out before the loop
        // ends.
        for (TrackPlan& p : build_track_plans(state, document.project(), mode, plugins))
            if (p.track_id == row.track_id) {
                plan = std::move(p);
                break;
            }
    }
    const std::optional<std::pair<float, float>> gain = working_level_gain(state, row);
    std::optional<std::string> bus_name;
    // The first bus that lists the track gives the name; a track in none leaves it empty.
    for (const PlannedBus& bus : state.buses)
        if (std::find(bus.members.begin(), bus.members.end(), row.track_id) != bus.members.end()) {
            bus_name = std::string(editors::tr_sense(family_label(bus.family_key)));
            break;
        }

    // The fixed name and the row's index together scope all ids below, so controls of different
    // rows keep separate states. Both are popped after the switch, which is why its cases leave
    // with break and not return.
    ImGui::PushID("express-mix-page");
    ImGui::PushID(static_cast<int>(index));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 10.0f));
    // With a single row there is nothing to choose between, and a failed row has nothing to
    // include, so neither gets the switch.
    header(ui, palette, row, state.rows.size() >= 2 && row.status != RowStatus::Failed, changed);

    switch (row.status) {
    case RowStatus::Waiting:
    case RowStatus::Listening:
    case RowStatus::Listened:
        listening_card(ui, palette, row_progress(row));
        break;
    case RowStatus::Failed:
        ImGui::Dummy({ 0.0f, 40.0f });
        editors::label(ui, row.failure, k_row_note_font, k_mute_orange);
        break;
    case RowStatus::Ready: {
        // A Ready row without a proposal shows just its header.
        if (!row.proposal)
            break;
        TrackProposal& proposal = *row.proposal;
        const float width = ImGui::GetContentRegionAvail().x;
        (void)framed_card(ui, palette, width, k_card_margin, card_colours(palette), [&](float inner) {
            // Two equal columns with a gap of 8: an inside of 408 gives 200 each.
            const float column = std::max(0.0f, (inner - 8.0f) / 2.0f);
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ImGui::BeginGroup();
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 6.0f));
            editors::label(ui, tr(row.bus ? "What the bus holds" : "Instrument"), k_row_heading_font, palette.text_weak);
            // A new choice rebuilds the moves at once, before the picture and the lists further
            // down are drawn. The bus pointer is null for a plain track, which is how the rebuild
            // can tell the two apart.
            if (stem_kind_picker(ui, "instrument", index, proposal, row.bus.has_value(), column - 12.0f)) {
                rebuild_row_moves(proposal, row.bus ? &*row.bus : nullptr, row.kept_modules, mode, state.settings);
                changed = true;
            }
            // A kind the user picked needs no note on how it was found.
            if (proposal.found_by != FoundBy::Chosen) {
                const FoundByNote note = found_by_note(proposal.found_by, row.bus.has_value(), palette);
                editors::label(ui, note.text, k_row_note_font, note.colour);
            }
            if (row.bus)
                editors::label(ui, bus_holds_text(*row.bus), k_row_note_font, palette.text_weak);
            ImGui::PopStyleVar();
            // An empty item of full width keeps the group as wide as its column even when the
            // texts are short.
            ImGui::Dummy({ column, 0.0f });
            ImGui::EndGroup();

            // Back to the top of the card's inside, since closing the first group left the cursor
            // below it.
            ImGui::SetCursorScreenPos({ at.x + column + 8.0f, at.y });
            ImGui::BeginGroup();
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 6.0f));
            editors::label(ui, tr("In the mix"), k_row_heading_font, palette.text_weak);
            MixChipValues values;
            // A missing gain counts as 0 dB.
            values.input_gain_db = gain ? gain->second : 0.0f;
            values.bus = bus_name;
            // Without a plan, pan, space and echo keep the defaults of MixChipValues.
            if (plan) {
                values.pan = plan->plan.pan;
                values.space_db = plan->send;
                values.echo_db = plan->echo;
            }
            // mix_chips reports through this flag whether it drew anything; if it stays false, a
            // sentence fills the place.
            bool shown = false;
            ImGui::PushItemWidth(column);
            mix_chips(ui, palette, values, shown);
            ImGui::PopItemWidth();
            if (!shown)
                editors::label(ui, tr(row.bus ? "A bus: no space, no spread" : "Stays where it is"), k_row_note_font,
                               palette.text_weak);
            ImGui::PopStyleVar();
            ImGui::Dummy({ column, 0.0f });
            ImGui::EndGroup();
        });
        // Its id is ("steps", row index): the page's id stack holds the index.
        ImGui::BeginChild("steps", { 0.0f, std::max(64.0f, ImGui::GetContentRegionAvail().y) }, false);
        // The picture comes before the lists, so it shows an amount moved in them one frame later.
        treatment_picture(ui, palette, proposal);
        move_sections(ui, palette, mode, proposal, changed);
        ImGui::EndChild();
        break;
    }
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
    ImGui::PopID();
    // Only raised here: a frame without an edit leaves a mark from elsewhere in place.
    if (changed)
        state.preview_dirty = true;
}

} // namespace orvella::ui
