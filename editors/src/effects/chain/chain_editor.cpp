/*
 * Draws the editor of a whole chain and turns clicks and drags into state and parameter changes.
 * show_chain_editor runs per frame: it samples the meter histories, paints the background, then
 * the title bar and the strip of stage chips, and below them either the overview with its knobs or
 * the editor of one stage. ChainEditorState::open_stage chooses between the two; bar and strip may
 * change it first, so the view below follows within the same frame. The same state carries the
 * drag, the histories and each stage's own editor state between frames.
 */
#include <orvella/editors/effects/chain/chain_editor.hpp>

#include "effects/chain/chain_meters.hpp"
#include <orvella/dsp/chain_params.hpp>
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/effects/chain/chain_panels.hpp>
#include <orvella/editors/effects/chain/stage_params.hpp>
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace orvella::editors {
namespace {

// The "order" parameter is decoded into indices into these lists, so rearranging the names would
// change what a stored order means.
constexpr std::array<std::string_view, 8> vocal_stages{"pitch_correct", "eq",      "compressor", "drive",
                                                       "deesser",       "doubler", "delay",      "reverb"};
// The limiter has to stay last: movable_stage_count leaves out the final entry.
constexpr std::array<std::string_view, 6> mastering_stages{"eq", "mb_comp", "tape", "imager", "maximizer", "limiter"};

// At 15 samples a second this holds the last 12 seconds.
constexpr std::size_t history_length = 180;
constexpr double sample_interval = 1.0 / 15.0;
constexpr float header_height = 28.0f;

// An id other than "mastering" counts as vocal, while chain_stages knows only two ids. An unknown
// chain therefore gets the vocal look without a strip.
bool is_vocal_chain(std::string_view chain_id) { return chain_id != "mastering"; }

// Drops the oldest entries from the front, so the newest sample is at the back.
template <class T>
void push_capped(std::deque<T>& ring, T value) {
    ring.push_back(value);
    while (ring.size() > history_length) {
        ring.pop_front();
    }
}

std::string chip_label(std::string_view name) {
    std::string label(name);
    // rfind with position 0 looks only at the start, so the same text further in stays. The loop
    // also removes a repeated prefix.
    while (label.rfind("Kesto-", 0) == 0) {
        label.erase(0, 6);
    }
    return label;
}

// Raises each channel by 15 percent and caps it, as the cast would otherwise wrap: 80 becomes 92
// and 242 stops at 255. Opacity stays.
Rgba hovered_accent(Rgba c) {
    const auto up = [](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::min(255.0, std::round(v * 1.15)));
    };
    return {up(c.r), up(c.g), up(c.b), c.a};
}

// Opacity is scaled along with the colour, so the result fades into what lies under it. There is
// no cap, so k must stay within 0..1.
Rgba scaled(Rgba c, float k) {
    const auto s = [k](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * k)); };
    return {s(c.r), s(c.g), s(c.b), s(c.a)};
}

// The access id separates two open editors of the same chain, and the index separates the chips of
// one strip. ImGui::GetID also mixes in the current ID stack.
ImGuiID widget_id(std::string_view what, std::uint64_t access_id, std::size_t index = 0) {
    const std::string key = std::string(what) + ":" + std::to_string(access_id) + ":" + std::to_string(index);
    return ImGui::GetID(key.c_str());
}

// The title bar; answers its rectangle.
Rect header_bar(Ui& ui, Painter& painter, ParamAccess& params, ChainEditorState& state, Rect area, bool vocal) {
    // The leading symbol depends on whether a stage is open. The bar is sized from this title, so
    // the strip, which starts at the bar's right edge, shifts with it.
    const std::string title =
        std::string(state.open_stage ? "\xE2\x86\x90" : "\xE2\x97\x89") + "  " + params.info().name;
    const FontId font{proportional_family, 13.0f};
    const ImVec2 size = ui.fonts().text_size(title, font);
    const Rect bar = Rect::from_min_size({area.min.x + 4, area.min.y + 4}, {size.x + 28, header_height});
    Response r = ui.interact(bar, widget_id("chain-home", params.id()), Sense::Click);
    attach_tooltip(r, tr("Back to the knobs"));
    const Rgba accent = chain_accent(vocal);
    painter.rect_filled(bar, 8.0f, r.hovered ? hovered_accent(accent) : accent);
    painter.text(bar.center(), Anchor{Align::Center, Align::Center}, title, font, Rgba::rgb(24, 20, 14));
    // The view is drawn after the bar, so this click already shows the knobs in the current frame.
    if (r.clicked) {
        state.open_stage.reset();
    }
    return bar;
}

// Draws the chips in playing order and handles opening and dragging. A drag only keeps its
// starting position in the state; "order" is written once, on release.
void order_strip(Ui& ui, Painter& painter, ParamAccess& params, ChainEditorState& state, Rect area, Rect bar,
                 bool vocal) {
    const std::string_view chain_id = params.info().id;
    const std::span<const std::string_view> stages = chain_stages(chain_id);
    const std::size_t movable = movable_stage_count(chain_id);
    params.touch("order");
    const std::array<std::size_t, 8> order = dsp::stage_order_from_index(movable, params.get("order"));
    std::vector<std::size_t> shown(stages.size());
    for (std::size_t i = 0; i < stages.size(); ++i) {
        // Maps a position in the strip to an index into stages. Positions past the movable ones
        // map to themselves, so in mastering position 5 is always the limiter.
        shown[i] = i < movable ? order[i] : i;
    }

    const Palette pal = ui_palette(ui);
    const float x0 = bar.max.x + 10;
    const float right = area.max.x - 4;
    const float n = static_cast<float>(stages.size());
    // The chips share the width equally but never go below 40, so in a narrow window the row may
    // run past the right edge.
    const float w = std::max((right - 4 - x0) / n, 40.0f);
    const Rgba accent = chain_accent(vocal);
    const bool dragging = state.drag_source.has_value();
    const FontId label_font{proportional_family, 12.5f};

    for (std::size_t i = 0; i < stages.size(); ++i) {
        const std::string_view stage = stages[shown[i]];
        const dsp::ProcessorDescriptor* d = dsp::find_descriptor(stage);
        // A stage without a descriptor still gets a chip, labelled with its id.
        const std::string name = d ? d->name : std::string(stage);
        const Rgba cat = category_color(d ? std::string_view(d->category) : std::string_view());
        const float left = x0 + static_cast<float>(i) * w;
        const Rect chip{{left, bar.min.y}, {left + w - 6, bar.max.y}};
        const bool fixed = i >= movable;
        // The widget id belongs to the position, not to the stage, in line with drag_source, which
        // also holds a position. A fixed chip senses clicks alone and cannot start a drag.
        Response r = ui.interact(chip, widget_id("chain-chip", params.id(), i),
                                 fixed ? Sense::Click : Sense::ClickAndDrag);
        attach_tooltip(r, fill_placeholders(fixed ? tr("{name}, always last: it keeps the true peaks under the ceiling")
                                                  : tr("{name}: click to open, drag to move it in the chain"),
                                            {{"name", name}}));
        const bool open = state.open_stage && *state.open_stage == stage;
        Rgba fill = open ? scaled(cat, 0.35f) : (r.hovered ? pal.widget_hover_fill : pal.widget_fill);
        // The fading marks the chip being moved; the strip itself keeps its order until release.
        if (dragging && state.drag_source == i) {
            fill = scaled(fill, 0.5f);
        }
        painter.rect(chip, 7.0f, fill, open ? Stroke{1.5f, cat} : Stroke{});
        painter.circle_filled({chip.min.x + 12, chip.center().y}, 4.0f, cat);
        const std::string label = chip_label(name);
        const Rect text = painter.text({chip.min.x + 22, chip.center().y}, Anchor{Align::Min, Align::Center}, label,
                                       label_font, open ? pal.text : scale_opacity(pal.text, 0.85f));
        if (fixed) {
            padlock_symbol(painter, pal.text_weak, text.max.x + 10, chip.center().y, 11.0f);
        }
        if (i + 1 < stages.size()) {
            painter.text({chip.max.x + 3, chip.center().y}, Anchor{Align::Min, Align::Center}, "\xE2\x80\xBA",
                         {proportional_family, 13.0f}, pal.text_weak);
        }
        if (r.clicked) {
            state.open_stage = std::string(stage);
        }
        if (!fixed && r.drag_started) {
            state.drag_source = i;
        }
    }

    const std::optional<Vec2> pointer = ui.input().pointer;
    std::optional<std::size_t> slot;
    // Turns the pointer into the position under it: with x0 = 100 and w = 80, a pointer at 275
    // gives floor(175 / 80) = 2. The clamp stops at the last movable position, so nothing can be
    // dropped behind a fixed stage.
    if (state.drag_source && pointer && movable > 0) {
        const float f = std::floor((pointer->x - x0) / w);
        slot = static_cast<std::size_t>(std::clamp(f, 0.0f, static_cast<float>(movable - 1)));
        // A chip moved to the right ends up behind the one under the pointer, so the line goes to
        // that chip's far side; moved left, to its near side. The 3 pixels centre it in the 6
        // pixel gap.
        const float after = *slot > *state.drag_source ? w : 0.0f;
        const float x = x0 + static_cast<float>(*slot) * w + after - 3;
        painter.line_segment({x, bar.min.y + 6}, {x, bar.max.y - 6}, {2.5f, accent});
    }
    // Checked outside the chips and for all buttons, so letting go anywhere ends the drag and
    // drag_source cannot linger.
    bool released = false;
    for (int b = 0; b < ImGuiMouseButton_COUNT; ++b) {
        released = released || ImGui::IsMouseReleased(b);
    }
    if (released && state.drag_source) {
        const std::size_t source = *state.drag_source;
        state.drag_source.reset();
        // Without a pointer there is no slot, and the drag ends with the order unchanged.
        if (slot && *slot != source) {
            std::vector<std::size_t> moved(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(movable));
            const std::size_t picked = moved[source];
            // Erasing first makes the stage land exactly on the slot: moving position 1 to 3 in 0
            // 1 2 3 4 gives 0 2 3 4 and then 0 2 3 1 4.
            moved.erase(moved.begin() + static_cast<std::ptrdiff_t>(source));
            moved.insert(moved.begin() + static_cast<std::ptrdiff_t>(*slot), picked);
            params.set_many(tr("Order of the stages"), {{"order", dsp::stage_order_to_index(moved)}});
        }
    }
}

void home_view(Ui& ui, ParamAccess& params, std::span<const float> meters, ChainEditorState& state, bool vocal) {
    chain_settings_row(ui, params, state, vocal);
    // ImGui adds ItemSpacing.y after each item, so the dummy and the spacing behind it together
    // make 6 pixels.
    ImGui::Dummy(ImVec2(0, 6 - ImGui::GetStyle().ItemSpacing.y));
    chain_meters_panel(ui, params, meters, state, vocal);
    ImGui::Dummy(ImVec2(0, 8 - ImGui::GetStyle().ItemSpacing.y));
    chain_assistant(ui, params, meters, state.assistant, vocal);
    ImGui::Dummy(ImVec2(0, 8 - ImGui::GetStyle().ItemSpacing.y));
    const std::vector<ChainMacro> macros = chain_macros(vocal);
    const float n = static_cast<float>(macros.size());
    // There is one gap less than there are knobs: six knobs in 650 pixels leave (650 - 50) / 6 =
    // 100 each.
    const float knob_width = (ui.available_width() - 10.0f * (n - 1.0f)) / n;
    macro_row(ui, 10.0f, macros, ui_palette(ui), knob_width, params, vocal, state);
}

// Shows the editor of the open stage in a scrolling child. open_stage must hold a value, which
// show_chain_editor checks before the call.
void stage_view(Ui& ui, ParamAccess& params, std::span<const float> meters, ChainEditorState& state) {
    const std::string stage = *state.open_stage;
    const dsp::ProcessorDescriptor* d = dsp::find_descriptor(stage);
    if (d == nullptr) {
        return;
    }
    stage_hint_row(ui, params, stage, params.fine_settings_name(stage));
    ImGui::Dummy(ImVec2(0, 4 - ImGui::GetStyle().ItemSpacing.y));
    const std::span<const float> own = stage_meters(params.info(), stage, meters);
    EditorState& stage_state = stage_editor_state(state, stage);
    // The floor of 1 matters because ImGui reads a child height of zero or less as relative to the
    // space left, which would bypass the maximum.
    const float height = std::min(stage_view_max_height, std::max(ImGui::GetContentRegionAvail().y, 1.0f));
    // With the stage in the id, ImGui keeps a separate scroll position for each.
    const std::string scroll_id = "chain-stage:" + stage;
    if (ImGui::BeginChild(scroll_id.c_str(), ImVec2(0, height), false)) {
        stage_editor_view(ui, params, *d, own, stage_state);
    }
    // ImGui requires EndChild even when BeginChild answers false.
    ImGui::EndChild();
}

} // namespace

// Unlike stage_meter it reports a missing value as nullopt, so the caller picks the fallback: the
// histories use -120 for the maximizer and 0 for the pitch.
std::optional<float> first_stage_meter(const dsp::ProcessorDescriptor& chain, std::string_view stage,
                                       std::span<const float> meters) {
    const auto offset = dsp::chain_stage_offset(chain, stage);
    if (!offset || offset->meter >= meters.size()) {
        return std::nullopt;
    }
    return meters[offset->meter];
}

// Describes the knobs in display order. The texts are translated on each call, and the lists name
// the stages a knob belongs to. The ids are parameter names that the assistant writes too, such as
// "tone" and "glue", so they must match on both sides.
std::vector<ChainMacro> chain_macros(bool vocal) {
    const auto m = [](std::string_view id, std::string_view label, std::vector<std::string_view> stages,
                      std::string_view tooltip) {
        return ChainMacro{id, std::string(tr(label)), std::move(stages), std::string(tr(tooltip))};
    };
    if (vocal) {
        return {
            m("tune", "TUNE", {"pitch_correct"}, "Pitch correction: more is faster and firmer"),
            m("tone", "TONE", {"eq", "drive"}, "Warmer or brighter, with air on top"),
            m("comp", "COMP", {"compressor"}, "Evens the voice out: lowers the compressor's threshold"),
            m("deess", "DE-ESS", {"deesser"}, "Softens the S and T sounds"),
            m("double", "DOUBLE", {"doubler"}, "Doubles around the voice, for width"),
            m("space", "SPACE", {"delay", "reverb"}, "Echo and reverb, ducked under the voice"),
        };
    }
    return {
        m("tone", "TONE", {"eq"}, "Darker or brighter, over the EQ's curve"),
        m("glue", "GLUE", {"mb_comp"}, "Holds the mix together: lowers the multiband compressor's thresholds"),
        m("color", "COLOR", {"tape"}, "Tape warmth and saturation"),
        m("width", "WIDTH", {"imager"}, "Wider or narrower above the bass, which stays in the center"),
        m("sub", "SUB", {"eq", "imager"},
          "More or less of the lowest octave: a low shelf at 70 Hz, the last band of the EQ; Wide keeps it in the "
          "center"),
        m("loudness", "LOUDNESS", {"maximizer", "limiter"},
          "Drives the maximizer toward the target; the limiter keeps the true peaks under the ceiling"),
    };
}

// The spans point into constants and stay valid for the whole run. An unknown id gives an empty
// one, for which no strip is drawn.
std::span<const std::string_view> chain_stages(std::string_view chain_id) noexcept {
    if (chain_id == "vocals") {
        return vocal_stages;
    }
    if (chain_id == "mastering") {
        return mastering_stages;
    }
    return {};
}

// Must agree with the lists above: all eight vocal stages can move, but only the first five of the
// six in mastering.
std::size_t movable_stage_count(std::string_view chain_id) noexcept {
    return chain_id == "vocals" ? 8 : chain_id == "mastering" ? 5 : 0;
}

Rgba chain_accent(bool vocal) noexcept { return vocal ? Rgba::rgb(242, 110, 156) : Rgba::rgb(240, 190, 80); }

// Answers the stage named in the environment, once per process. spent becomes false for the call
// that did the lookup and true for later ones, which lets a caller tell "no stage named" from
// "already asked".
std::optional<std::string> screenshot_detail_stage(std::span<const std::string_view> stages, bool* spent) {
    static std::once_flag guard;
    bool first = false;
    std::optional<std::string> found;
    std::call_once(guard, [&] {
        first = true;
        const char* value = std::getenv("ORVELLA_SCREENSHOT_DETAIL");
        // Only a stage of this chain is accepted. The single lookup is used up even when nothing
        // matches.
        if (value != nullptr && std::find(stages.begin(), stages.end(), std::string_view(value)) != stages.end()) {
            found = std::string(value);
        }
    });
    if (spent != nullptr) {
        *spent = !first;
    }
    return found;
}

// Adds at most one sample per interval, so the histories cover the same time at any frame rate
// above 15 per second.
void sample_chain_histories(ChainEditorState& state, const dsp::ProcessorDescriptor& chain,
                            std::span<const float> meters, double now) {
    // A hair of slack, so frames a whole fraction of the interval apart
    // sample on the frame they reach it despite rounding.
    if (now - state.last_sample_time < sample_interval - 1e-6) {
        return;
    }
    // Set to now rather than advanced by one interval, so a long pause yields one sample and no
    // burst to catch up.
    state.last_sample_time = now;
    const float loudness = meters.size() >= 2 ? meters[1] : -120.0f;
    const auto maximizer = first_stage_meter(chain, "maximizer", meters);
    // Positive readings are cut to 0, so the history holds no gain above zero as reduction.
    const float reduction = maximizer ? std::min(*maximizer, 0.0f) : -120.0f;
    push_capped(state.loudness_history, std::pair<float, float>{loudness, reduction});
    if (is_vocal_chain(chain.id)) {
        // A missing or negative pitch is stored as 0, which keeps this history advancing with the
        // loudness one.
        push_capped(state.pitch_history, std::max(first_stage_meter(chain, "pitch_correct", meters).value_or(0.0f), 0.0f));
    }
}

// Answers the stage's full block of meters or nothing. A partly delivered block is refused, so an
// editor can index up to its descriptor's count whenever the span is not empty.
std::span<const float> stage_meters(const dsp::ProcessorDescriptor& chain, std::string_view stage_id,
                                    std::span<const float> meters) {
    const auto offset = dsp::chain_stage_offset(chain, stage_id);
    const dsp::ProcessorDescriptor* stage = dsp::find_descriptor(stage_id);
    if (!offset || stage == nullptr || offset->meter + stage->meters.size() > meters.size()) {
        return {};
    }
    return meters.subspan(offset->meter, stage->meters.size());
}

// Finds the stage's state or creates it on first use, so a stage reopened later looks as it was
// left.
EditorState& stage_editor_state(ChainEditorState& state, std::string_view stage_id) {
    for (auto& [id, s] : state.stage_states) {
        if (id == stage_id) {
            return *s;
        }
    }
    // Each state is allocated on its own, so references handed out earlier stay valid when the
    // list grows.
    state.stage_states.emplace_back(std::string(stage_id), std::make_unique<EditorState>());
    return *state.stage_states.back().second;
}

// Runs a stage's editor on the chain's parameters through an adapter. The adapter exists only
// during the call, so a pointer to it must not be kept.
void stage_editor_view(Ui& ui, ParamAccess& params, const dsp::ProcessorDescriptor& stage,
                       std::span<const float> meters, EditorState& state) {
    StageParams adapter(params, stage);
    effect_editor(ui, adapter, meters, state);
}

// Draws the symbol around (x, y) with all measures relative to s: at 11 the body is 8.8 wide and
// 6.16 high, and its centre lies 0.18 * s below y.
void padlock_symbol(Painter& painter, Rgba color, float x, float y, float s) {
    const Rect body = Rect::from_min_size({x - 0.4f * s, y + 0.18f * s - 0.28f * s}, {0.8f * s, 0.56f * s});
    painter.rect_filled(body, std::min(255.0f, std::round(0.1f * s)), color);
    std::array<Vec2, 13> shackle{};
    const float cy = y - 0.1f * s;
    for (std::size_t k = 0; k < shackle.size(); ++k) {
        // Thirteen points give twelve segments of a half circle, from the left end at pi over the
        // top to the right end at 0. The sine is subtracted because y grows downward on screen.
        const float angle = 3.14159265f * (1.0f - static_cast<float>(k) / 12.0f);
        shackle[k] = {x + 0.24f * s * std::cos(angle), cy - 0.24f * s * std::sin(angle)};
    }
    painter.path(shackle, false, transparent, {0.12f * s, color});
}

// The entry point for one frame. It needs an active ImGui window, and state must be the same
// object from frame to frame or histories and drags are lost.
void show_chain_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, ChainEditorState& state) {
    const dsp::ProcessorDescriptor& chain = params.info();
    const bool vocal = is_vocal_chain(chain.id);
    const std::span<const std::string_view> stages = chain_stages(chain.id);
    bool spent = false;
    std::optional<std::string> detail = screenshot_detail_stage(stages, &spent);
    // Only the first call in the process may set the stage; doing it on each frame would undo the
    // user's clicks.
    if (!spent) {
        state.open_stage = std::move(detail);
    }
    // Sampled before drawing, so the meters panel can already show this frame's values.
    sample_chain_histories(state, chain, meters, ImGui::GetTime());
    // Keeps frames coming without user input, which the moving meters and the assistant's timing
    // depend on.
    ui.request_repaint();

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = std::max(ui.available_width(), 1.0f);
    const float height = std::max(chain_editor_min_height, ImGui::GetContentRegionAvail().y);
    const Rect area = Rect::from_min_size({origin.x, origin.y}, {width, height});
    Painter painter = ui.painter();
    const Palette pal = ui_palette(ui);
    Rgba well = pal.well;
    if (!pal.dark) {
        const auto toward_white = [](std::uint8_t c) {
            // In a light theme the background goes 82 percent of the way to white: 200 becomes 200
            // + 55 * 0.82, rounded to 245.
            return static_cast<std::uint8_t>(std::lround(c + (255 - c) * 0.82));
        };
        well = {toward_white(well.r), toward_white(well.g), toward_white(well.b), well.a};
    }
    painter.rect_filled(area, 10.0f, well);

    // Comes before the strip, which needs this rectangle for its start and height.
    const Rect bar = header_bar(ui, painter, params, state, area, vocal);
    if (!stages.empty()) {
        order_strip(ui, painter, params, state, area, bar, vocal);
    }
    ImGui::SetCursorScreenPos(ImVec2(origin.x, bar.max.y + 8));
    ImGui::BeginGroup();
    if (!state.open_stage) {
        home_view(ui, params, meters, state, vocal);
    } else {
        stage_view(ui, params, meters, state);
    }
    ImGui::EndGroup();
    // Goes back to the corner and claims the whole area as one item, so whatever follows is laid
    // out below it, however much the content used.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(width, height));
}

} // namespace orvella::editors
