/*
 * Draws one frame of the pattern's length field and bar cells, and turns what the user did into
 * project writes. The caption, the field and the cells share one Flow, which decides what stays on
 * the current line. A drag in length_field commits at once and, on later frames of the same drag,
 * recomputes from the undo snapshot rather than from its own last result. Menu choices wait
 * instead: bar_cell leaves a CellRequest, and apply carries it out after the loop. Both paths end
 * in commit_pattern.
 */
#include "effect_windows/drums/chain_row.hpp"

#include "effect_windows/drums/bar_menu.hpp"
#include "effect_windows/drums/variation_names.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/edits/edits.hpp"
#include "orvella/ui/effect_windows/drums/bar_operations.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "orvella/core/numeric.hpp"

#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/toolkit/fonts.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <utility>

namespace orvella::ui::drums {

namespace {

using editors::Rect;
using editors::Rgba;

constexpr float k_gap = 3.0f;
constexpr float k_cells_gap = 4.0f;
constexpr float k_length_width = 84.0f;
constexpr float k_cell_padding = 14.0f;
constexpr float k_cell_radius = 4.0f;
constexpr float k_dimmed = 0.45f;
constexpr Rgba k_dimmed_text{ 179, 179, 179, 179 };

const editors::FontId k_caption_font{ editors::proportional_family, 11.0f };
const editors::FontId k_cell_font{ editors::proportional_family, 10.5f };

/** Items left to right, each `gap` after the last, onto a new line when the
    next would pass the right edge. */
class Flow {
public:
    explicit Flow(float right) : right_(right) {}
    // Call this before submitting an item and placed() right after it. With a right edge of 300
    // and the last item ending at 250, a cell of width 38 and gap 3 ends at 291 and stays on the
    // line; after an item ending at 262 it would reach 303, so SameLine is skipped and the
    // toolkit's normal line break stands.
    void place(float width, float gap) {
        if (last_right_ && *last_right_ + gap + width <= right_)
            ImGui::SameLine(0.0f, gap);
    }
    void placed() { last_right_ = ImGui::GetItemRectMax().x; }

private:
    float right_;
    // Empty until the first placed(), so the first item goes wherever the layout cursor already
    // is.
    std::optional<float> last_right_{};
};

/** The pattern as it stood before the open run of length edits, when this
    frame continues a drag of the field that already wrote: a drag computes
    every new length from there, so that shrinking and growing again within
    it gives the user's bars back instead of copies. */
struct Pattern {
    NoteList notes;
    StepGrid grid;
    std::vector<std::uint8_t> chain;
};
std::optional<Pattern> drag_start_pattern(const History& history, std::uint64_t clip_id, double swing) {
    if (!history.merge_open || history.undo_stack.empty())
        return std::nullopt;
    const UndoStep& open = history.undo_stack.back();
    // The label is compared as well as the merge id, so an open step of another kind is not
    // mistaken for a length drag. It must stay the same text that length_field gives to
    // commit_pattern.
    if (open.merge_id != k_drum_steps_merge || open.label != editors::tr("Pattern length"))
        return std::nullopt;
    const Clip* clip = open.snapshot.clip(clip_id);
    if (clip == nullptr || !clip->notes)
        return std::nullopt;
    // The grid is computed from the snapshot, not from the live project, so that notes, grid and
    // chain all describe the same moment. The chain is filled in second because it is derived from
    // the other two.
    Pattern out{ **clip->notes, step_grid(open.snapshot, *clip), {} };
    out.chain = bar_variations(clip->variations, out.notes, out.grid, swing);
    return out;
}

void length_field(const ChainRowItems& items) {
    History& history = items.host.document().history;
    const std::uint64_t bars = items.chain.size();
    // Capped at 2^30 before the cast, so that a huge bar count still fits an int.
    int count = static_cast<int>(std::min<std::uint64_t>(bars, 1u << 30));
    std::string format = "%d";
    // The translated suffix becomes part of a printf format, so a percent sign in it has to be
    // doubled or it would be read as a conversion.
    for (const char c : editors::tr(" bars"))
        format += c == '%' ? std::string("%%") : std::string(1, c);
    ImGui::SetNextItemWidth(k_length_width);
    const bool moved = ImGui::DragInt("##pattern-length", &count, 0.25f, static_cast<int>(k_min_pattern_bars),
                                      static_cast<int>(k_max_pattern_bars), format.c_str(),
                                      ImGuiSliderFlags_AlwaysClamp);
    editors::Response field = editors::last_item_response();
    editors::attach_tooltip(field,
                            editors::tr("The pattern's length: new bars repeat the chain, bars past the end go"));
    // False on the frame the field is grabbed: that drag has written nothing yet, so its first
    // change starts from the current pattern.
    const bool continues = ImGui::IsItemActive() && !ImGui::IsItemActivated();
    const bool ended = ImGui::IsItemDeactivated();
    const auto wanted = static_cast<std::uint64_t>(
        std::clamp<int>(count, static_cast<int>(k_min_pattern_bars), static_cast<int>(k_max_pattern_bars)));
    // Both tests matter. A pattern of 80 bars gives a wanted length of 64 even on an untouched
    // field, and without `moved` merely drawing the row would cut it.
    if (moved && wanted != bars) {
        const std::optional<Pattern> from =
            continues ? drag_start_pattern(history, items.clip_id, items.swing) : std::nullopt;
        // These references may point into `from`, which therefore has to live until the commit
        // below is done.
        const NoteList& notes = from ? from->notes : items.notes;
        const StepGrid& grid = from ? from->grid : items.grid;
        const std::vector<std::uint8_t>& chain = from ? from->chain : items.chain;
        auto [written, values] = set_pattern_length(notes, grid, chain, items.swing, wanted);
        commit_pattern(items.host, items.clip_id, PatternWrite{ std::move(written), std::move(values), wanted },
                       std::string(editors::tr("Pattern length")), true, grid.step);
    }
    // Closes the run on release, so that the next drag finds no open step and cannot start from
    // this one's snapshot.
    if (ended)
        history.merge_open = false;
}

/** What a cell's menu asked for, applied once every cell is drawn. */
struct CellRequest {
    std::uint64_t bar = 0;
    std::uint8_t value = 0;
    std::optional<std::uint8_t> bar_choice{};
    std::optional<std::pair<std::uint8_t, std::optional<std::string>>> rename_request{};
};

void seek_to_bar(const ChainRowItems& items, std::uint64_t bar) {
    Document& document = items.host.document();
    // The engine converts to its stream's rate itself.
    if (document.engine != nullptr)
        document.engine->seek(chain_bar_start(items.clip_start, items.grid, bar));
}

void bar_cell(editors::Ui& ui, const ChainRowItems& items, std::uint64_t bar, const std::vector<std::uint8_t>& used,
              Flow& flow, std::optional<CellRequest>& request) {
    const std::uint8_t v = items.chain[bar];
    const std::string text = chain_cell_text(items.variation_names, v);
    const float width = std::max(ui.fonts().text_size(text, k_cell_font).x + k_cell_padding, k_chain_cell_min_width);
    flow.place(width, bar == 0 ? k_cells_gap : k_gap);
    // The bar number keeps the ids apart: each cell uses the same "bar-cell" and "bar-menu" names,
    // and opening and beginning the popup must arrive at the same id.
    ImGui::PushID(static_cast<int>(bar));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Rect rect = Rect::from_min_size({ at.x, at.y }, { width, k_chain_cell_height });
    ImGui::ItemSize(ImVec2(width, k_chain_cell_height));
    editors::Response response = ui.interact(rect, ui.make_id("bar-cell"), editors::Sense::Click);
    flow.placed();

    const bool shown = v == items.state.shown_variation;
    const Rgba colour = variation_colour(v);
    editors::Painter painter = ui.painter();
    painter.rect_filled(rect, k_cell_radius, shown ? colour : editors::scale_opacity(colour, k_dimmed));
    // Integer division drops the position within the bar, so the outline stays on one cell for all
    // of that bar's steps.
    if (items.playing_step && *items.playing_step / k_steps_per_bar == bar)
        painter.rect_stroke(rect, k_cell_radius, { 1.5f, editors::white });
    painter.text(rect.center(), editors::center_center, text, k_cell_font, shown ? editors::white : k_dimmed_text);
    editors::attach_tooltip(
        response, editors::fill_placeholders(
                      editors::tr("Bar {n}: click to show what it plays and go there, right-click to change it"),
                      { { "n", std::to_string(bar + 1) } }));

    if (response.clicked) {
        items.state.shown_variation = v;
        seek_to_bar(items, bar);
    }
    const ImGuiID menu = ui.make_id("bar-menu");
    if (response.secondary_clicked)
        ImGui::OpenPopupEx(menu);
    if (ImGui::BeginPopupEx(menu, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                      ImGuiWindowFlags_NoSavedSettings)) {
        BarMenuContext context{ .chain = items.chain,
                                .used = used,
                                .bar_value = v,
                                .names = items.variation_names,
                                .typed_names = items.state.typed_names };
        bar_menu(ui, context);
        ImGui::EndPopup();
        if (context.bar_choice || context.rename_request)
            request = CellRequest{ bar, v, context.bar_choice, std::move(context.rename_request) };
    }
    ImGui::PopID();
}

// A rename is carried out first and on its own, so it takes effect even when no bar choice came
// with it. Picking the variation the bar already plays ends here without a commit.
void apply(const ChainRowItems& items, CellRequest request) {
    if (request.rename_request)
        name_variation(items.host.document().history, items.state.typed_names, items.clip_id,
                       request.rename_request->first, std::move(request.rename_request->second));
    if (!request.bar_choice || *request.bar_choice == request.value)
        return;
    const std::uint8_t c = *request.bar_choice;
    auto changed = choose_bar_variation(items.notes, items.grid, items.chain, request.bar, c, items.swing);
    if (!changed)
        return;
    commit_pattern(items.host, items.clip_id,
                   PatternWrite{ std::move(changed->first), std::move(changed->second), std::nullopt },
                   std::string(editors::tr("Chain")), false, items.grid.step);
    // Reached only after a commit, so a choice that changed nothing leaves the shown variation
    // alone.
    items.state.shown_variation = c;
}

} // namespace

std::string chain_cell_text(const std::map<std::uint8_t, std::string>& names, std::uint8_t value) {
    const auto named = names.find(value);
    return named != names.end() ? named->second : variation_letter(value);
}

// Multiplies from the clip start and rounds once, so errors do not add up along the chain: with
// bars of 1000.4 samples, bar 3 starts 3001 samples in, where adding up rounded bars would give
// 3000.
std::uint64_t chain_bar_start(std::uint64_t clip_start, const StepGrid& grid, std::uint64_t bar) noexcept {
    return clip_start + round_to_u64(static_cast<double>(bar) * static_cast<double>(k_steps_per_bar) * grid.step);
}

void chain_row(editors::Ui& ui, const ChainRowItems& items) {
    ImGui::PushID("drum-chain");
    // Measured before any item is submitted, because each one moves the cursor that this edge is
    // computed from.
    const float right = ImGui::GetCursorScreenPos().x + ui.available_width();
    Flow flow(right);

    const std::string_view caption = editors::tr("Chain");
    const float caption_width = ui.fonts().text_size(caption, k_caption_font).x;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy({ caption_width, k_chain_cell_height });
    ui.painter().text({ at.x, at.y + k_chain_cell_height / 2.0f }, { editors::Align::Min, editors::Align::Center },
                      caption, k_caption_font, items.caption_colour);
    flow.placed();

    flow.place(k_length_width, k_gap);
    length_field(items);
    flow.placed();

    const std::vector<std::uint8_t> used = used_variations(items.chain);
    std::optional<CellRequest> request;
    for (std::uint64_t bar = 0; bar < items.chain.size(); ++bar)
        bar_cell(ui, items, bar, used, flow, request);
    ImGui::PopID();
    // Waits until the loop is over, because the cells read the chain and notes through borrowed
    // references while they are drawn.
    if (request)
        apply(items, std::move(*request));
}

} // namespace orvella::ui::drums
