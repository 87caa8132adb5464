/*
 * Reads a plug-in's parameters into a list of rows and draws them as a filtered table of sliders.
 * `plugin_param_list` takes each value from automation, the project or the live plug-in, and the
 * caller hands the rows back through the inputs. Each slider then writes to automation or, when
 * that declines, to the project's history under a merge id that joins the frames of one drag. The
 * table's ImGui storage carries two things between frames: the row being held and the undo depth
 * at each slider's last release, which lets a double-click join its first click.
 */
#include "mixer/plugin_params.hpp"

#include "browser/unicode_text.hpp"
#include "keys/midi_learn_menu.hpp"
#include "mixer/rack/face_params.hpp"
#include "mixer/rack/rack_face.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/plugins/plugin_loading.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/live_control.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvella::ui {
namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

constexpr Rgba k_failure_red = Rgba::rgb(220, 70, 60);
constexpr float k_filter_height = 28.0f;
// Serves both the label and the fixed table column, so the two have to stay equal.
constexpr float k_name_width = 150.0f;

struct FilterLook {
    float radius = 6.0f;
    Rgba border{};
    Rgba fill{};
};

// The built-in look, or the custom theme's when it is of the current mode.
FilterLook filter_look(bool dark) {
    const std::optional<editors::Palette> custom = editors::matching_theme_palette(dark);
    const editors::Palette pal = custom ? *custom : editors::theme_palette(dark);
    FilterLook look;
    // A theme's corner radius gets 2 added, so 4 becomes 6, within 0 to 255; the built-in looks
    // use fixed values.
    look.radius = custom ? static_cast<float>(std::clamp(static_cast<int>(pal.corner_radius) + 2, 0, 255))
                         : (dark ? 6.0f : 7.0f);
    const Rgba deepest = custom ? pal.line : (dark ? Rgba::rgb(14, 15, 18) : Rgba::rgb(110, 116, 125));
    look.border = dark ? deepest : editors::move_toward(deepest, editors::white, 0.3);
    const Rgba well = custom ? pal.well : Rgba::rgb(20, 22, 26);
    // The well colour matters only in dark mode, as the light box is white under any theme.
    look.fill = dark ? editors::move_toward(well, editors::black, 0.25) : editors::white;
    return look;
}

void filter_box(editors::Ui& ui, std::string& filter) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const Rect box = Rect::from_min_size({ at.x, at.y }, { width, k_filter_height });
    const FilterLook look = filter_look(ui.dark_mode());
    ui.painter().rect(box, look.radius, look.fill, editors::Stroke{ 1.0f, look.border });

    // The painted box is the visible frame. The input sits inside it, 10 in from the sides and 1
    // from top and bottom, with its own background transparent and its border off.
    const Rect inner{ { box.min.x + 10.0f, box.min.y + 1.0f }, { box.max.x - 10.0f, box.max.y - 1.0f } };
    const float pad_y = std::max(0.0f, (inner.height() - ImGui::GetFontSize()) * 0.5f);
    ImGui::SetCursorScreenPos({ inner.min.x, inner.min.y });
    ImGui::PushStyleColor(ImGuiCol_FrameBg, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, { 0.0f, pad_y });
    ImGui::SetNextItemWidth(std::max(1.0f, inner.width()));
    ImGui::InputTextWithHint("##plugin-param-filter", std::string(editors::tr("Filter parameters")).c_str(), &filter);
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
    ImGui::SetCursorScreenPos({ box.min.x, box.max.y });
    // Moving the cursor alone does not extend ImGui's content area; this empty item makes the
    // box's full height count.
    ImGui::Dummy({ 0.0f, 0.0f });
}

void name_cell(editors::Ui& ui, const plugins::ParamDesc& desc) {
    ImGui::SetNextItemWidth(k_name_width);
    editors::Response r =
        editors::label(ui, desc.name, ui.style().font(editors::TextStyle::Body), editors::ui_palette(ui).text);
    editors::attach_tooltip(r, desc.module.empty() ? desc.name : desc.name + "\n" + desc.module);
}

// The clicks of a double-click: the first has already made its step, which
// the reset joins so the whole double-click is undone at once.
void join_click_step(Document& document, ImGuiID slider, const std::string& merge_id) {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // The stored number is the undo depth when this slider was last let go, or -1 if it never was.
    // If the first click left the depth at 7 and it is still 7, with this parameter's merge id on
    // top, no other step came between and merging is reopened for the reset.
    const int steps = storage->GetInt(slider, -1);
    const auto& undo = document.history.undo_stack;
    if (steps >= 0 && static_cast<std::size_t>(steps) == undo.size() && !undo.empty() &&
        undo.back().merge_id == merge_id)
        document.history.merge_open = true;
}

// Whether the row's slider is held after this frame.
bool param_row(editors::Ui& ui, const PluginParamsInputs& in, const PluginParamRow& row) {
    Document& document = *in.document;
    const plugins::ParamDesc& desc = row.desc;
    const std::string key = plugin_param_key(desc.id);
    const AutomationTarget target = AutomationTarget::param_of(in.insert_id, key);
    // Every row uses the label "##value", so the parameter id is what keeps the sliders apart.
    ImGui::PushID(static_cast<int>(desc.id));
    ImGui::TableNextRow();

    ImGui::TableSetColumnIndex(0);
    name_cell(ui, desc);

    ImGui::TableSetColumnIndex(1);
    const auto [lo, hi] = plugin_param_span(desc);
    double value = row.value;
    ImGui::BeginDisabled(desc.read_only);
    ImGui::SetNextItemWidth(-FLT_MIN);
    bool changed = editors::decimal_slider("##value", &value, lo, hi, desc.stepped ? "%.0f" : "%.3f",
                                           ImGuiSliderFlags_NoInput | ImGuiSliderFlags_AlwaysClamp);
    // These queries all refer to the last item, so they are read before the value's text is drawn.
    const ImGuiID slider = ImGui::GetItemID();
    const bool double_click = !desc.read_only && ImGui::IsItemHovered() &&
                              ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    const bool active = ImGui::IsItemActive();
    const bool deactivated = ImGui::IsItemDeactivated();
    const editors::Response response = editors::last_item_response();
    ImGui::EndDisabled();
    // Steps are counted from the lower end, not from zero: with `lo` at 0.5, a raw 2.9 becomes 0.5
    // + round(2.4) = 2.5.
    if (desc.stepped)
        value = lo + std::round(value - lo);
    if (double_click) {
        // The slider let go at once, or the held press would drag it off the default.
        value = desc.default_value;
        changed = true;
        ImGui::ClearActiveID();
    }
    // Compared after rounding and reset, so a drag within one step, or a double-click on a value
    // already at its default, writes nothing.
    changed = changed && !desc.read_only && value != row.value;

    ImGui::TableSetColumnIndex(2);
    editors::label(ui, row.text, ui.style().font(editors::TextStyle::Body), editors::ui_palette(ui).text);

    const float next = static_cast<float>(value);
    const std::string merge_id = plugin_param_merge_id(in.insert_id, desc.id);
    // Automation is asked only when the value changed, and the history is used only when it
    // declines.
    if (changed && !document.write_automation(in.owner, target, ControlPhase::Changed, next)) {
        if (double_click)
            join_click_step(document, slider, merge_id);
        // The merge id stays the same through a drag, so later frames can join the step the first
        // one made.
        document.history.edit(in.effect_name + " " + desc.name, merge_id,
                              [&](Project& p) { p.set_insert_param(in.owner, in.insert_id, key, next); });
    }
    // A gesture ends on release, on a double-click, which has cleared the active id itself, or on
    // a change that leaves the slider inactive and so has no release to come. Closing the merge
    // makes the next drag a step of its own.
    if (deactivated || double_click || (changed && !active)) {
        document.write_automation(in.owner, target, ControlPhase::Released, 0.0f);
        document.history.merge_open = false;
        // Stored after the edit, so the depth includes the step this gesture made, as
        // `join_click_step` expects.
        ImGui::GetStateStorage()->SetInt(slider, static_cast<int>(document.history.undo_stack.size()));
    }
    attach_midi_learn_menu(ui, response, document,
                           LearnableControl{ in.owner, target, static_cast<float>(lo), static_cast<float>(hi) });
    ImGui::PopID();
    // `active` was read before the double-click let the slider go, so that case has to be excluded
    // here.
    return active && !double_click;
}

void params_grid(editors::Ui& ui, const PluginParamsInputs& in) {
    // The insert's id is part of the table's id, so the held row is remembered separately for each
    // plug-in.
    const std::string id = "plugin-params" + std::to_string(in.insert_id);
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, { 5.0f, 2.0f }); // spacing 10 across, 4 down
    if (ImGui::BeginTable(id.c_str(), 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed, k_name_width);
        ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("text", ImGuiTableColumnFlags_WidthFixed, 90.0f);
        // Only the rows in view are built; a held slider's row stays built
        // while it scrolls away, so its release still ends the step.
        ImGuiStorage* storage = ImGui::GetStateStorage();
        const ImGuiID held_key = ImGui::GetID("held-row");
        const int count = static_cast<int>(in.rows.size());
        // The row held in the last frame, by its position in the list. The bounds test matters
        // because a filter can shorten the list in between. With row 12 held and rows 40 to 60 in
        // view, the clipper builds row 12 as well.
        const int held = storage->GetInt(held_key, -1);
        int holding = -1;
        ImGuiListClipper clipper;
        clipper.Begin(count);
        if (held >= 0 && held < count)
            clipper.ForceDisplayRangeByIndices(held, held + 1);
        while (clipper.Step())
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
                if (param_row(ui, in, in.rows[static_cast<std::size_t>(i)]))
                    holding = i;
        // Written every frame, so it falls back to -1 as soon as no row reports a held slider.
        storage->SetInt(held_key, holding);
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    // This looks at the plug-in, not at the rows: a filter that matches nothing leaves an empty
    // table without this message.
    if (!in.has_params)
        editors::label(ui, editors::tr("This plugin exposes no parameters."), ui.style().font(editors::TextStyle::Body),
                       editors::ui_palette(ui).text);
}

} // namespace

PluginParamList plugin_param_list(PaneState& view, Document& document, ChainOwner owner, std::uint64_t insert_id,
                                  std::string_view filter) {
    PluginParamList list;
    engine::Engine* engine = document.engine ? document.engine->handle() : nullptr;
    // Failures are kept by insert id and are read before the early return below, so the message
    // survives when there is no instance.
    if (engine != nullptr)
        if (const auto failed = engine->plugins.failed.find(insert_id); failed != engine->plugins.failed.end())
            list.load_failure = failed->second;
    const std::vector<plugins::ParamDesc> params = plugin_visible_params(view, document, owner, insert_id);
    list.has_params = !params.empty();
    plugins::PluginInstance* plugin = engine != nullptr ? engine->plugin_instance(owner, insert_id) : nullptr;
    const Insert* insert = document.project().insert(owner, insert_id);
    // An instance can only come from an engine, so past this point `engine` is not null either.
    if (plugin == nullptr || insert == nullptr)
        return list;
    list.has_window = plugin->has_gui();
    list.window_open = list.has_window && plugin->is_gui_open();

    // Lower-cased once for all rows; an empty filter lets every parameter through.
    const std::string wanted = unicode_text::lower(filter);
    for (const plugins::ParamDesc& desc : params) {
        // The limit counts matching rows, not parameters: of 1000 parameters with 500 matches, the
        // first 400 matches are listed.
        if (list.rows.size() == k_param_row_limit)
            break;
        if (!wanted.empty() && unicode_text::lower(desc.name).find(wanted) == std::string::npos)
            continue;
        const std::string key = plugin_param_key(desc.id);
        const AutomationTarget target = AutomationTarget::param_of(insert_id, key);
        double value = desc.default_value;
        // A lane or a stored value beyond the plug-in's range is shown as the
        // plug-in holds it, not as given.
        if (const auto automated = automation_value_now(document, owner, target))
            value = engine->plugin_value_held(owner, target, *automated);
        else if (const auto stored = insert->params.find(key); stored != insert->params.end())
            value = engine->plugin_value_held(owner, target, stored->second);
        else if (const auto live = plugin->param_value(desc.id))
            value = *live;
        // The text is asked for the value chosen above, so it agrees with the slider even where
        // the plug-in's live value differs.
        std::optional<std::string> text = plugin->value_text(desc.id, value);
        if (!text) {
            char buffer[32];
            // A value of 0.456 becomes "0.46"; a number too long for the buffer is cut, not
            // written past its end.
            std::snprintf(buffer, sizeof buffer, "%.2f", value);
            text = editors::shown_decimals(buffer);
        }
        list.rows.push_back({ desc, value, std::move(*text) });
    }
    return list;
}

std::string plugin_subtitle(const plugins::Database& database, std::string_view key) {
    const plugins::PluginDescriptor* found = plugins::find_plugin(database, key);
    if (found == nullptr)
        return {};
    std::string word(plugins::format_as_str(found->format));
    for (char& c : word)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return found->vendor.empty() ? word : found->vendor + " · " + word;
}

std::string plugin_param_merge_id(std::uint64_t insert_id, std::uint32_t param_id) {
    // Both ids are needed, or moves of the same parameter on two inserts could merge into one undo
    // step.
    return "insert:" + std::to_string(insert_id) + ":" + std::to_string(param_id);
}

void plugin_params_view(editors::Ui& ui, const PluginParamsInputs& in) {
    if (in.load_failure) {
        editors::label(ui,
                       editors::fill_placeholders(editors::tr("This plugin cannot be loaded: {error}"),
                                                  { { "error", *in.load_failure } }),
                       ui.style().font(editors::TextStyle::Body), k_failure_red);
        return;
    }
    // Takes the typing when the caller passes no filter string; it lasts one frame, so nothing
    // typed is kept.
    std::string none;
    filter_box(ui, in.filter != nullptr ? *in.filter : none);
    ImGui::Dummy({ 0.0f, 6.0f });
    ImGui::Separator();
    if (ImGui::BeginChild("plugin-params-scroll", { 0.0f, 0.0f }))
        params_grid(ui, in);
    // ImGui wants the child ended even when its begin returned false, unlike the table above.
    ImGui::EndChild();
}

} // namespace orvella::ui
