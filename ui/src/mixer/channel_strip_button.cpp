/*
 * Paints and handles a strip's channel-strip panel, in a full and a compact form. Parameter values
 * go through a per-thread cache that turns them into a response in dB, which is then mapped into
 * the area at hand, so resizing costs no new measurement. The full form draws from a project
 * passed in or copied for the call, while clicks edit the live document; what a click changes is
 * therefore not in the picture it was made on. The gain-reduction bar alone comes from the running
 * engine, read anew on each call.
 */
#include "mixer/channel_strip_button.hpp"

#include "mixer/channel_response.hpp"
#include "mixer/console_menu.hpp"
#include "mixer/express_mix_row.hpp"
#include "mixer/strip_toggles.hpp"
#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "orvella/engine/cell.hpp"
#include "orvella/engine/engine.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/window/kept_layer.hpp>

#include <imgui.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace orvella::ui {
namespace {

using editors::FontId;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;
using editors::tr;

constexpr Rgba k_curve_background = Rgba::rgb(13, 15, 19);
constexpr Rgba k_curve_colour = Rgba::rgb(86, 164, 244);
constexpr Rgba k_reduction_colour = Rgba::rgb(236, 152, 64);
// Both the clamp of the measured response and the scale of the drawing, so a value at the limit
// lands exactly at the reach below.
constexpr float k_curve_limit_db = 12.0f;
// Share of the area's height between the centre line and a response at the limit: in an area 24
// high, 12 dB lies 10.56 from the centre, which leaves 1.44 to the edge for the stroke.
constexpr float k_curve_reach = 0.44f;
constexpr float k_reduction_full_db = 24.0f;
constexpr FontId k_row_font{ editors::proportional_family, 8.5f };

// The stylised curve of the compact form: low at the left, a peak near
// 7/12, back to the centre at the right (y grows downward).
constexpr std::array<float, 13> k_icon_curve = { 0.450f,  0.267f,  0.151f,  0.079f,  0.028f,  -0.057f,  -0.236f,
                                                 -0.392f, -0.320f, -0.130f, -0.026f, -0.003f, -0.0001f };

// Stripe colours of the console models, Clean having none.
std::optional<Rgba> stripe_colour(ConsoleModel model) {
    // There is no default case, so a compiler can warn when a new model lacks a colour; the return
    // after the switch serves values outside the enumerators.
    switch (model) {
    case ConsoleModel::Clean: return std::nullopt;
    case ConsoleModel::Iron: return Rgba::rgb(228, 156, 60);
    case ConsoleModel::Imperial: return Rgba::rgb(143, 168, 162);
    case ConsoleModel::Discrete: return Rgba::rgb(79, 163, 224);
    case ConsoleModel::Velvet: return Rgba::rgb(186, 98, 146);
    }
    return std::nullopt;
}

// Strokes and fills just inside the rectangle's edge.
Rect inside(Rect r, float width) {
    // A stroke is centred on its outline, so half its width has to move inward: a stroke 1 wide is
    // drawn on a rectangle 0.5 smaller on each side.
    const float h = width / 2.0f;
    return { { r.min.x + h, r.min.y + h }, { r.max.x - h, r.max.y - h } };
}

// Painted before the curve, which has to lie over these lines.
void paint_curve_area(editors::Painter& p, Rect area) {
    p.rect_filled(area, 3.0f, k_curve_background);
    p.rect_stroke(inside(area, 1.0f), 3.0f, { 1.0f, Rgba::black_alpha(160) });
    const float w = area.max.x - area.min.x;
    p.line_segment({ area.min.x, area.max.y - 0.5f }, { area.max.x, area.max.y - 0.5f }, { 1.0f, Rgba::white_alpha(22) });
    for (int decade = 0; decade < 3; ++decade) {
        // The width spans the three decades from 20 Hz to 20 kHz, and log10(5) is the way from 20
        // to 100 Hz. The lines fall at about 0.233, 0.566 and 0.900 of the width, which are 100
        // Hz, 1 kHz and 10 kHz; they match the curve only as long as it covers the same range.
        const float x = area.min.x + w * static_cast<float>((decade + std::log10(5.0)) / 3.0);
        p.line_segment({ x, area.min.y }, { x, area.max.y }, { 1.0f, Rgba::white_alpha(12) });
    }
    const float cy = area.center().y;
    p.line_segment({ area.min.x, cy }, { area.max.x, cy }, { 1.0f, Rgba::white_alpha(30) });
}

// Layers go from back to front: the faint fill, a wide soft stroke, then the thin line. A bypassed
// strip keeps its shape and loses only its colour.
void paint_curve(editors::Painter& p, const ChannelCurve& curve, Rect area, bool bypassed) {
    const Rgba colour = bypassed ? Rgba::white_alpha(90) : k_curve_colour;
    const Rgba fill = editors::scale_opacity(colour, 0.26f);
    const float cy = area.center().y;
    // The fill is one quad per pair of neighbouring points, closed along the centre line, so cuts
    // and boosts both fill toward the centre. The loop stops one point early because each step
    // reads the next one.
    for (std::size_t i = 0; i + 1 < curve.size(); ++i) {
        const std::array<Vec2, 4> quad = { curve[i], curve[i + 1], Vec2{ curve[i + 1].x, cy }, Vec2{ curve[i].x, cy } };
        p.path(quad, true, fill, {});
    }
    p.path(curve, false, editors::transparent, { 3.5f, editors::scale_opacity(colour, 0.22f) });
    p.path(curve, false, editors::transparent, { 1.4f, colour });
}

// A click on a row widget: the toolkit's hover test with the pointing hand.
void pointing_hand(editors::Ui& ui, const editors::Response& r) {
    if (r.hovered)
        ui.set_cursor(editors::CursorIcon::PointingHand);
}

} // namespace

StripPanelColours strip_panel_colours(const editors::Ui& ui) {
    const editors::Palette pal = editors::ui_palette(ui);
    // Filled by position: the order has to follow the fields of StripPanelColours, whose first
    // five share a type, so a swap would still compile and only show as wrong colours.
    return { pal.widget_fill, pal.widget_hover_fill, pal.text, pal.text_weak, pal.accent, pal.dark };
}

// The result goes into the parameter values and so into the cache key: strips that differ only in
// their console model get separate curves.
float channel_strip_character(const Project& project, ChainOwner owner) {
    if (owner.kind == ChainOwner::Kind::Clip)
        return 0.0f;
    const Console console = effective_console(project, owner).console;
    // Written as "greater than 0", so a NaN amount also gives 0. The enumerator's numeric value is
    // what the processor receives, so reordering ConsoleModel changes the result.
    return console.model != ConsoleModel::Clean && console.amount > 0.0f ? static_cast<float>(console.model) : 0.0f;
}

namespace {

// The response in dB at the curve's 49 frequencies, before the area maps it.
using ChannelResponse = std::array<float, std::tuple_size_v<ChannelCurve>>;

// Expects at least as many values back as it asks for, since the loop indexes the response without
// checking its size.
ChannelResponse measure_channel_response(const std::vector<float>& values) {
    const std::vector<double> response = channel_response_db(values, std::tuple_size_v<ChannelResponse>);
    ChannelResponse db{};
    // The finite test comes before the clamp because std::clamp lets a NaN through, which would
    // then reach the painter as a coordinate. Infinities also become 0 and sit on the centre line,
    // not at the limit.
    for (std::size_t i = 0; i < db.size(); ++i)
        db[i] = std::isfinite(response[i])
                    ? std::clamp(static_cast<float>(response[i]), -k_curve_limit_db, k_curve_limit_db)
                    : 0.0f;
    return db;
}

// A mixer shows one curve per strip every frame and a fresh processor costs
// far more than the drawing, so responses are kept by their exact parameter
// values (compared bit for bit, so a NaN finds itself). Bounded: a sweep of
// a knob fills it with values never seen again.
class ChannelResponseCache {
public:
    // The returned reference lives until a later call empties the cache, so use it before asking
    // for another response.
    const ChannelResponse& get(const std::vector<float>& values) {
        const std::uint64_t key = hash(values);
        auto [first, last] = entries_.equal_range(key);
        for (auto it = first; it != last; ++it)
            if (same_bits(it->second.values, values))
                return it->second.db;
        // Emptied before the insertion, so the new entry survives: with 512 entries held, the next
        // unknown set drops them all and is then stored alone. Strips still on show are measured
        // again when next drawn.
        if (entries_.size() >= k_capacity)
            entries_.clear();
        return entries_.emplace(key, Entry{ values, measure_channel_response(values) })->second.db;
    }

private:
    struct Entry {
        std::vector<float> values;
        ChannelResponse db;
    };
    static constexpr std::size_t k_capacity = 512;

    // Works on bit patterns, like the comparison below, so equal entries share a key. The key
    // depends on the order of the values, and 0.0 and -0.0 count as different.
    static std::uint64_t hash(const std::vector<float>& values) {
        std::uint64_t h = 1469598103934665603ull;
        for (const float v : values) {
            h ^= std::bit_cast<std::uint32_t>(v);
            h *= 1099511628211ull;
        }
        return h;
    }
    static bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
        // The sizes are compared first, as memcmp reads a.size() floats from both.
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
    }

    // A multimap, because two different sets of values may share a hash; the stored values then
    // decide which entry is meant.
    std::unordered_multimap<std::uint64_t, Entry> entries_;
};

} // namespace

ChannelCurve channel_strip_curve(const Insert& strip, float character, Rect area) {
    const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor("channel");
    // Reused between calls: only the interface thread draws curves.
    thread_local std::vector<float> values;
    thread_local ChannelResponseCache cache;
    values.clear();
    // Without a descriptor the list stays empty, and that empty list is looked up and measured
    // like any other.
    if (descriptor != nullptr) {
        for (const dsp::ParamSpec& spec : descriptor->params) {
            // One value per parameter, in the descriptor's order. The default holds where the
            // strip stores nothing, and "character" comes from the argument even if the strip has
            // a stored value for it.
            float value = spec.default_value;
            if (spec.id == "character")
                value = character;
            else if (const auto it = strip.params.find(spec.id); it != strip.params.end())
                value = it->second;
            values.push_back(value);
        }
    }
    const ChannelResponse& db = cache.get(values);
    const float w = area.max.x - area.min.x;
    const float h = area.max.y - area.min.y;
    const float cy = area.center().y;
    ChannelCurve curve{};
    for (std::size_t i = 0; i < curve.size(); ++i) {
        const bool last = i + 1 == curve.size();
        // The last point takes the right edge itself, so rounding in the division cannot leave it
        // short of the edge or past it. The others are even steps: point 24 lies at half the
        // width.
        const float x = last ? area.max.x : area.min.x + static_cast<float>(i) / 48.0f * w;
        // Subtracted because y grows downward: +6 dB in an area 24 high gives 6 / 12 × 0.44 × 24 =
        // 5.28 above the centre.
        curve[i] = { x, cy - db[i] / k_curve_limit_db * k_curve_reach * h };
    }
    return curve;
}

std::optional<Rect> reduction_bar(Rect area, float reduction_db) {
    // The sign is dropped, so a meter may report reduction as negative or positive dB.
    const float g = std::min(std::abs(reduction_db), k_reduction_full_db);
    // Negated so that a NaN, which fails every comparison, also yields no bar.
    if (!(g > 0.1f))
        return std::nullopt;
    const float top = area.min.y + 2.0f;
    const float h = area.max.y - area.min.y;
    // The 4 taken off the height is a margin of 2 at each end: in an area 24 high, 12 dB gives a
    // bar of 20 × 12 / 24 = 10, and 24 dB or more fills all 20.
    return Rect{ { area.max.x - 4.0f, top }, { area.max.x - 1.0f, top + (h - 4.0f) * g / k_reduction_full_db } };
}

float channel_strip_reduction(Document& document, ChainOwner owner, std::uint64_t insert) {
    engine::Engine* engine = document.engine ? document.engine->handle() : nullptr;
    if (engine == nullptr)
        return 0.0f;
    const std::vector<engine::EngineInsert>* chain = engine->chain(owner, insert);
    if (chain == nullptr)
        return 0.0f;
    // The entry must carry the insert's id, be no plugin and have at least two meter cells, as the
    // second one is read. If none qualifies the result is 0, which reduction_bar turns into no
    // bar.
    for (const engine::EngineInsert& entry : *chain)
        if (entry.insert_id == insert && !entry.plugin && entry.handle.meter_cells.size() >= 2)
            return engine::load(entry.handle.meter_cells[1]);
    return 0.0f;
}

// An owner without a strip has no insert id to look for, hence the early false.
bool channel_strip_selected(const PaneState& view, ChainOwner owner, const Insert* strip) {
    if (strip == nullptr)
        return false;
    const SelectedInsert wanted{ owner, strip->id };
    return std::any_of(view.selected_inserts.begin(), view.selected_inserts.end(),
                       [&](const SelectedInsert& s) { return s.same_as(wanted); });
}

void channel_strip_header(editors::Ui& ui, const StripPanelColours& colours, bool selected, PaneState& view,
                          Document& document, ChainOwner owner) {
    // The row's origin and width are taken before the title is allocated, since that moves the
    // cursor; the console dot is placed from them afterwards.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float row_width = ui.available_width();
    const std::string_view title = tr("CHANNEL STRIP");
    const Vec2 text = ui.fonts().text_size(title, k_row_font);
    // The 20 beyond the text hold the margin of 4 on the left and the arrow, which spans from 11
    // to 5 before the right edge.
    editors::Response r = ui.allocate({ text.x + 20.0f, 13.0f }, editors::Sense::Click);
    editors::Painter p = ui.painter();
    // Selection wins over hover, so a selected header does not change its fill under the pointer.
    const Rgba fill = selected    ? editors::scale_opacity(colours.accent, 0.6f)
                      : r.hovered ? colours.third
                                  : colours.second;
    p.rect_filled(r.rect, 3.0f, fill);
    const Rgba ink = selected ? colours.text : colours.text_weak;
    const float cy = r.rect.center().y;
    p.text({ r.rect.min.x + 4.0f, cy }, editors::Anchor{ editors::Align::Min, editors::Align::Center }, title, k_row_font,
           ink);
    // An arrow up and to the right: the editor opens elsewhere.
    const float right = r.rect.max.x;
    const Vec2 tip{ right - 5.0f, cy - 3.0f };
    p.line_segment({ right - 11.0f, cy + 3.0f }, tip, { 1.2f, ink });
    p.line_segment(tip, { tip.x - 4.0f, tip.y }, { 1.2f, ink });
    p.line_segment(tip, { tip.x, tip.y + 4.0f }, { 1.2f, ink });
    pointing_hand(ui, r);
    editors::attach_tooltip(r, tr("Open the channel strip: its curve and every setting"));
    if (r.clicked)
        open_channel_strip(view, document, owner);
    // The console dot at the row's right end (2 points of its own on the left).
    const ImVec2 after = ImGui::GetCursorScreenPos();
    // The dot moves 2 in and is 13 wide, 15 together: in a row 122 wide it starts at 109 and ends
    // at 122. A change of its size has to be made here too.
    ImGui::SetCursorScreenPos({ at.x + row_width - 15.0f, at.y });
    strip_console_dot(ui, document, owner);
    // Puts the cursor back under the title, so the chips follow the header and not the dot.
    ImGui::SetCursorScreenPos(after);
}

void channel_strip_modules_row(editors::Ui& ui, float width, const StripOrder& order,
                               const StripPanelColours& colours, Document& document, ChainOwner owner) {
    // Five chips with four gaps of 2: a width of 122 gives floor(22.8) = 22 per chip, 118 in all.
    // The 5 is fixed, so an order with more sections would overrun the width.
    const float chip = std::floor((width - 8.0f) / 5.0f);
    // Only the horizontal gap changes; the style variable is a pair, so the current vertical
    // spacing is handed back with it. It has to stay pushed for the whole loop, as SameLine reads
    // it.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { 2.0f, ImGui::GetStyle().ItemSpacing.y });
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0)
            ImGui::SameLine();
        const ChannelModule& module = channel_module(order[i].section);
        const bool on = order[i].on;
        // The id is the chip's place in the row, not its section.
        ImGui::PushID(static_cast<int>(i));
        editors::Response r = ui.allocate({ chip, 14.0f }, editors::Sense::Click);
        ImGui::PopID();
        editors::Painter p = ui.painter();
        const Rgba family = editors::category_color_alt(module.family);
        // A section that is on keeps its family colour under the pointer; only chips that are off
        // react to hover. The colour channels are scaled by the same 0.85 that an alpha of 217 out
        // of 255 amounts to.
        const Rgba fill = on ? Rgba{ static_cast<std::uint8_t>(std::lround(family.r * 0.85f)),
                                     static_cast<std::uint8_t>(std::lround(family.g * 0.85f)),
                                     static_cast<std::uint8_t>(std::lround(family.b * 0.85f)), 217 }
                             : r.hovered ? colours.third
                                         : colours.second;
        p.rect_filled(r.rect, 3.0f, fill);
        p.text(r.rect.center(), editors::center_center, module.chip, k_row_font,
               on ? editors::text_color_on(fill) : colours.text_weak);
        editors::attach_tooltip(r, tr(module.description));
        if (r.clicked)
            set_channel_strip_switch(document, owner, std::string(module.key), !on);
    }
    ImGui::PopStyleVar();
}

void channel_strip_button(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner, float width) {
    // Copies: the clicks below replace the records they come from.
    const Project project = document.project();
    channel_strip_button(view, ui, document, project, owner, width);
}

void channel_strip_button(PaneState& view, editors::Ui& ui, Document& document, const Project& project,
                          ChainOwner owner, float width) {
    // Null when the owner has no strip: the curve area is then painted without a curve but can
    // still be clicked. The header and the chips may edit the document before the curve is drawn,
    // and everything below still reads `project` and the copy.
    const Insert* found = channel_strip_of(project, owner);
    const std::optional<Insert> strip = found != nullptr ? std::optional{ *found } : std::nullopt;
    const StripPanelColours colours = strip_panel_colours(ui);
    const bool selected = channel_strip_selected(view, owner, found);
    ImGui::PushID("channel strip");
    channel_strip_header(ui, colours, selected, view, document, owner);
    channel_strip_modules_row(ui, width, channel_strip_order(project, owner), colours, document, owner);

    editors::Response area = ui.allocate({ width - 4.0f, 24.0f }, editors::Sense::Click);
    editors::Painter p = ui.painter();
    paint_curve_area(p, area.rect);
    if (strip) {
        paint_curve(p, channel_strip_curve(*strip, channel_strip_character(project, owner), area.rect), area.rect,
                    strip->bypass);
        if (const auto bar = reduction_bar(area.rect, channel_strip_reduction(document, owner, strip->id))) {
            // A named object, so that it lives to the end of the block and covers the fill; an
            // unnamed temporary would be gone before the bar is painted.
            const editors::MovingPaint moving(p, area.rect);
            p.rect_filled(*bar, 1.0f, k_reduction_colour);
        }
    }
    editors::attach_tooltip(area, tr("Channel strip: click to open it"));
    if (area.clicked)
        open_channel_strip(view, document, owner);

    // The master and clips end with the curve, as does a track that is a space return or whose id
    // the project does not know.
    if (owner.kind == ChainOwner::Kind::Track) {
        const Track* track = project.track(owner.id);
        if (track != nullptr && !is_space_return(track->prepared)) {
            ImGui::Dummy({ 0.0f, 2.0f });
            ExpressMixStripRow row;
            row.width = width - 4.0f;
            // A record that neither cleaned nor brought out anything is left off, and the row then
            // also counts as not bypassed.
            if (track->prepared && (track->prepared->cleaned || track->prepared->brought_out))
                row.record = track->prepared;
            row.bypassed = row.record && row.record->bypassed.has_value();
            row.colours = colours;
            row.track = owner.id;
            const auto& selection = document.selected_tracks;
            // A row on a selected track acts for the whole selection, any other row for its own
            // track: with 3 and 5 selected, the row of 5 targets both and that of 7 only 7.
            if (std::find(selection.begin(), selection.end(), owner.id) != selection.end())
                row.targets = selection;
            else
                row.targets = { owner.id };
            express_mix_strip_button(ui, view, document, row);
        }
    }
    ImGui::PopID();
}

void channel_strip_compact_button(PaneState& view, editors::Ui& ui, Document& document, ChainOwner owner,
                                  float width, float height) {
    // The live project, not a copy: all that is painted is worked out before the clicks are
    // handled, and the reference must not be read after them.
    const Project& project = document.project();
    const StripOrder order = channel_strip_order(project, owner);
    const bool lit = std::any_of(order.begin(), order.end(), [](const StripSectionState& s) { return s.on; });
    const Console console = effective_console(project, owner).console;
    // The stripe goes when the project's consoles are switched off, unlike the curve's character,
    // which ignores that switch.
    const std::optional<Rgba> stripe =
        console.amount > 0.0f && !project.console_off ? stripe_colour(console.model) : std::nullopt;
    const StripPanelColours colours = strip_panel_colours(ui);

    ImGui::PushID("channel strip compact");
    editors::Response r = ui.allocate({ width, height }, editors::Sense::Click);
    paint_toggle_frame(ui, r, lit ? std::optional{ editors::scale_opacity(colours.accent, 0.35f) } : std::nullopt);
    editors::Painter p = ui.painter();
    const Rect icon{ { r.rect.min.x + 8.0f, r.rect.min.y + 5.0f }, { r.rect.max.x - 8.0f, r.rect.max.y - 5.0f } };
    const float iw = icon.max.x - icon.min.x;
    const float ih = icon.max.y - icon.min.y;
    std::array<Vec2, k_icon_curve.size()> points{};
    // Thirteen points make twelve steps. The offsets are shares of the icon's height from its
    // centre and stay under 0.5, so the line keeps inside the icon: at a height of 10, the peak of
    // -0.392 lies 3.92 above the centre.
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = { icon.min.x + static_cast<float>(i) * iw / 12.0f, icon.center().y + k_icon_curve[i] * ih };
    p.path(points, false, editors::transparent, { 1.5f, lit ? colours.text : colours.text_weak });
    if (stripe)
        p.line_segment({ r.rect.min.x + 6.0f, r.rect.max.y - 3.0f }, { r.rect.max.x - 6.0f, r.rect.max.y - 3.0f },
                       { 2.0f, *stripe });
    editors::attach_tooltip(r, tr("Channel strip: filters, gate, compressor, EQ and drive, ahead of the inserts. "
                                  "Click to open, right-click for the console"));
    if (r.clicked)
        open_channel_strip(view, document, owner);
    // Opening and beginning the popup must happen under the same pushed id, as ImGui derives the
    // popup's identity from the id stack.
    if (r.secondary_clicked)
        ImGui::OpenPopup("console");
    if (ImGui::BeginPopup("console")) {
        owner_console_menu(ui, document, owner);
        ImGui::EndPopup();
    }
    ImGui::PopID();
}

} // namespace orvella::ui
