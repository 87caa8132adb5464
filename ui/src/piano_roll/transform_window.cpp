// The transform window: the preview in the view's slot, its settings
// panel, and the Transform menus that start it. The preview is recomputed
// from copies of the notes every frame, so a changed setting shows at once,
// and the project changes only in Apply's commit.
#include "piano_roll/transform_window.hpp"

#include "menus/panel_text.hpp"
#include "orvella/editors/controls/buttons.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/ui/menus/menu_rows.hpp"
#include "orvella/ui/piano_roll/quick_transforms.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

namespace orvella::ui {

namespace {

using editors::InputEvent;
using editors::Rect;
using editors::Vec2;

// Both slider helpers take their width from here, so all sliders of the panel line up.
constexpr float k_slider_width = 150.0f;
constexpr std::string_view k_hint = "Previewed on the notes. Enter applies, Escape cancels.";

editors::FontId weak_font(float size) { return { editors::proportional_family, size }; }

/** `text` in the weak colour, broken between words into lines as wide as
    the panel's content. */
void weak_lines(editors::Ui& ui, std::string_view text, float size) {
    const editors::FontId font = weak_font(size);
    const editors::Rgba ink = editors::ui_palette(ui).text_weak;
    const float width = ImGui::GetContentRegionAvail().x;
    std::string line;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
        std::string longer = line.empty() ? std::string(word) : line + ' ' + std::string(word);
        // The check for an empty line lets a word wider than the panel stand on a line of its own;
        // without it an empty label would be shown first.
        if (!line.empty() && ui.fonts().text_size(longer, font).x > width) {
            editors::label(ui, line, font, ink);
            line = std::string(word);
        } else {
            line = std::move(longer);
        }
    }
    if (!line.empty())
        editors::label(ui, line, font, ink);
}

/** `text` as a slider format: shown as it stands. */
std::string as_format(std::string_view text) {
    std::string out;
    for (char ch : text) {
        out += ch;
        // The slider reads its format the way printf does, where a lone percent sign starts a
        // conversion: "50 %" has to go in as "50 %%" to come out as "50 %".
        if (ch == '%')
            out += '%';
    }
    return out;
}

bool slider(std::string_view label, double& value, double lo, double hi, const char* format, bool logarithmic = false) {
    // The slider edits a float copy, and `value` is written only when the slider reports a change,
    // so merely showing a factor of 2/3 does not round it to float.
    auto v = static_cast<float>(value);
    ImGui::SetNextItemWidth(k_slider_width);
    const ImGuiSliderFlags flags = ImGuiSliderFlags_AlwaysClamp | (logarithmic ? ImGuiSliderFlags_Logarithmic : 0);
    const std::string text(editors::tr_sense(label));
    if (!editors::decimal_slider(text.c_str(), &v, static_cast<float>(lo), static_cast<float>(hi), format, flags))
        return false;
    value = std::clamp(static_cast<double>(v), lo, hi);
    return true;
}

// The format is finished text with no conversion in it, so the slider shows "35 %" where the value
// itself is 0.35. It is made before the slider runs, so a drag shows in the text one frame later.
void percent_slider(std::string_view label, double& value) {
    const std::string format = as_format(percent_text(value));
    slider(label, value, 0.0, 1.0, format.c_str());
}

template <class Int>
void int_slider(std::string_view label, Int& value, int lo, int hi, const char* format = "%d") {
    // A value outside lo..hi is shown at the nearer limit but stays as it was until the user moves
    // the slider. The limits have to fit in Int, since the result is cast back to it.
    int v = std::clamp(static_cast<int>(value), lo, hi);
    ImGui::SetNextItemWidth(k_slider_width);
    const std::string text(editors::tr(label));
    if (ImGui::SliderInt(text.c_str(), &v, lo, hi, format, ImGuiSliderFlags_AlwaysClamp))
        value = static_cast<Int>(std::clamp(v, lo, hi));
}

void reseed_button(editors::Ui& ui, std::uint32_t& seed) {
    if (editors::plain_text_button(ui, editors::tr("Another draw")).clicked)
        seed = next_seed(seed);
}

/** A row of selectable labels; the one whose value matches is selected,
    and a click on another writes its value. */
template <class T, class Same>
void choice_row(editors::Ui& ui, T& field, std::span<const std::pair<std::string_view, T>> choices, bool translate,
                Same same) {
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (i > 0)
            editors::same_line(2.0f);
        const auto& [text, value] = choices[i];
        // Selection is worked out from the field in every frame, not stored: a value that matches
        // no choice, such as a stretch factor of 1.6, leaves the whole row unmarked.
        const bool selected = same(field, value);
        if (editors::selectable_label(ui, translate ? editors::tr_sense(text) : text, selected).clicked && !selected)
            field = value;
    }
}

template <class T>
void choice_row(editors::Ui& ui, T& field, std::span<const std::pair<std::string_view, T>> choices) {
    choice_row(ui, field, choices, true, [](const T& a, const T& b) { return a == b; });
}

// Within 1e-6: a value that came through a slider still marks its label.
bool same_value(double a, double b) { return std::abs(a - b) < 1e-6; }

// Steps are counted in beats, a quarter note being 1.0. A triplet fits three notes in the time of
// two: 1/8 T is a third of a beat, 1/16 T a sixth.
void step_row(editors::Ui& ui, double& step) {
    static constexpr std::array<std::pair<std::string_view, double>, 6> k_steps{ {
        { "1/4", 1.0 }, { "1/8", 0.5 }, { "1/16", 0.25 }, { "1/32", 0.125 }, { "1/8 T", 1.0 / 3.0 }, { "1/16 T", 1.0 / 6.0 },
    } };
    editors::label(ui, editors::tr("Step"), ui.style().font(editors::TextStyle::Body), editors::ui_palette(ui).text);
    editors::same_line(6.0f);
    choice_row<double>(ui, step, k_steps, false, same_value);
}

void quantize_controls(editors::Ui& ui, QuantizeFields& f) {
    step_row(ui, f.grid);
    percent_slider("Strength", f.strength);
    percent_slider("Swing", f.swing);
    const std::string ends(editors::tr("The ends too"));
    editors::check_box(ends.c_str(), &f.ends);
}

void humanize_controls(editors::Ui& ui, HumanizeFields& f) {
    slider("Timing", f.timing_ms, 0.0, 40.0, "%.1f ms");
    slider("Velocity", f.velocity, 0.0, 40.0, "%.1f");
    percent_slider("Length", f.length);
    reseed_button(ui, f.seed);
}

void strum_controls(editors::Ui& ui, StrumFields& f) {
    slider("Between notes", f.spread_ms, 2.0, 120.0, "%.1f ms");
    static constexpr std::array<std::pair<std::string_view, StrumDirection>, 3> k_directions{ {
        { "Up", StrumDirection::Up }, { "Down", StrumDirection::Down }, { "Alternate", StrumDirection::Alternate },
    } };
    choice_row<StrumDirection>(ui, f.direction, k_directions);
}

void arpeggiate_controls(editors::Ui& ui, ArpeggiateFields& f) {
    static constexpr std::array<std::pair<std::string_view, ArpeggioPattern>, 5> k_patterns{ {
        { "Up", ArpeggioPattern::Up },
        { "Down", ArpeggioPattern::Down },
        { "Up and down", ArpeggioPattern::UpAndDown },
        { "As played", ArpeggioPattern::AsPlayed },
        { "Random", ArpeggioPattern::Random },
    } };
    choice_row<ArpeggioPattern>(ui, f.pattern, k_patterns);
    step_row(ui, f.step);
    // The share of each step a note lasts, not a noise gate.
    percent_slider("Gate##note length", f.gate);
    int_slider("Octaves", f.octaves, 1, 4);
    if (f.pattern == ArpeggioPattern::Random)
        reseed_button(ui, f.seed);
}

// Both rows write `f.interval`, and the row shown decides how its number reads: 4 marks "5th" in a
// scale and "M3" without one. Degrees count from the note itself as 0, so a third is 2 steps up
// and, in a scale of seven notes, the octave is 7.
void harmonize_controls(editors::Ui& ui, HarmonizeFields& f, bool has_scale) {
    // The same field counts scale degrees with a scale, semitones without.
    static constexpr std::array<std::pair<std::string_view, std::int32_t>, 7> k_degrees{ {
        { "\u22128ve", -7 }, { "\u22126th", -5 }, { "\u22123rd", -2 }, { "3rd", 2 }, { "5th", 4 }, { "6th", 5 }, { "8ve", 7 },
    } };
    static constexpr std::array<std::pair<std::string_view, std::int32_t>, 6> k_semitones{ {
        { "\u22128ve", -12 }, { "\u2212m3", -3 }, { "m3", 3 }, { "M3", 4 }, { "5th", 7 }, { "8ve", 12 },
    } };
    editors::label(ui, editors::tr(has_scale ? "Interval, in the scale" : "Interval, in semitones"),
                   ui.style().font(editors::TextStyle::Body), editors::ui_palette(ui).text);
    const auto same = [](std::int32_t a, std::int32_t b) { return a == b; };
    // Switching lists does not convert the interval. A 2 chosen as "3rd" in a scale stays 2
    // without one, where no label is marked until the user picks again.
    if (has_scale)
        choice_row<std::int32_t>(ui, f.interval, k_degrees, true, same);
    else
        choice_row<std::int32_t>(ui, f.interval, k_semitones, true, same);
}

void chords_controls(editors::Ui& ui, ChordsFromNotesFields& f, bool has_scale) {
    if (!has_scale)
        weak_lines(ui, editors::tr("Without a scale: major chords. Choose a scale for chords that fit."), 10.5f);
    static constexpr std::array<std::pair<std::string_view, std::uint64_t>, 2> k_sizes{ {
        { "Triads", 3 }, { "Sevenths", 4 },
    } };
    // "Close" and "Open" name voicings here, not what a window or a file does.
    static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 4> k_voicings{ {
        { "Close##chord voicing", 0 }, { "Open##chord voicing", 1 }, { "Drop 2", 2 }, { "Spread", 3 },
    } };
    choice_row<std::uint64_t>(ui, f.size, k_sizes);
    choice_row<std::uint8_t>(ui, f.voicing, k_voicings);
}

void variation_controls(editors::Ui& ui, VariationFields& f) {
    percent_slider("Rhythm", f.rhythm);
    percent_slider("Melody", f.melody);
    step_row(ui, f.grid);
    reseed_button(ui, f.seed);
}

void randomize_controls(editors::Ui& ui, RandomizeFields& f) {
    slider("Velocity", f.velocity_range, 0.0, 64.0, "%.1f");
    int_slider("Lowest chance", f.lowest_chance, 1, 100, "%d %%");
    reseed_button(ui, f.seed);
}

// The two ends are set independently, so From may lie above To. Curve runs on a logarithmic slider
// from 0.25 to 4.0, which puts 1.0 at the middle: it is a factor of 4 from either end.
void velocity_shape_controls(VelocityShapeFields& f) {
    int_slider("From", f.from, 1, 127);
    int_slider("To", f.to, 1, 127);
    slider("Curve", f.curve, 0.25, 4.0, "%.2f", true);
    slider("Contrast", f.contrast, 0.0, 2.0, "%.2f");
}

void stretch_controls(editors::Ui& ui, StretchFields& f) {
    slider("Factor", f.factor, 0.25, 4.0, "%.3f \u00d7", true);
    static constexpr std::array<std::pair<std::string_view, double>, 4> k_factors{ {
        { "\u00bd", 0.5 }, { "\u2154", 2.0 / 3.0 }, { "1\u00bd", 1.5 }, { "2", 2.0 },
    } };
    choice_row<double>(ui, f.factor, k_factors, false, same_value);
}

void kind_controls(editors::Ui& ui, TransformParams& params, bool has_scale) {
    std::visit(
        [&](auto& f) {
            using F = std::decay_t<decltype(f)>;
            // Dispatch happens at compile time. The last else takes what no branch named, which is
            // meant for StretchFields; a new alternative without a branch of its own ends up there
            // and fails to compile unless stretch_controls accepts it.
            if constexpr (std::is_same_v<F, QuantizeFields>)
                quantize_controls(ui, f);
            else if constexpr (std::is_same_v<F, HumanizeFields>)
                humanize_controls(ui, f);
            else if constexpr (std::is_same_v<F, StrumFields>)
                strum_controls(ui, f);
            else if constexpr (std::is_same_v<F, ArpeggiateFields>)
                arpeggiate_controls(ui, f);
            else if constexpr (std::is_same_v<F, HarmonizeFields>)
                harmonize_controls(ui, f, has_scale);
            else if constexpr (std::is_same_v<F, ChordsFromNotesFields>)
                chords_controls(ui, f, has_scale);
            else if constexpr (std::is_same_v<F, VariationFields>)
                variation_controls(ui, f);
            else if constexpr (std::is_same_v<F, RandomizeFields>)
                randomize_controls(ui, f);
            else if constexpr (std::is_same_v<F, VelocityShapeFields>)
                velocity_shape_controls(f);
            else
                stretch_controls(ui, f);
        },
        params);
}

/** Takes the presses of `key` from the frame; true when there was one
    (without modifiers when `plain`). */
bool take_key(editors::Ui& ui, editors::Key key, bool plain) {
    bool pressed = false;
    // A matched press is erased so that later readers of this frame's events do not act on it too.
    // Releases and other keys stay in the queue, and several presses of the key in one frame count
    // as one.
    std::erase_if(ui.input_events(), [&](const InputEvent& e) {
        if (e.kind != InputEvent::Kind::Key || !e.pressed || e.key != key || (plain && e.modifiers.any()))
            return false;
        pressed = true;
        return true;
    });
    return pressed;
}

} // namespace

void begin_note_transform(PianoRollView& view, TransformParams params, const NoteEditContext& context) {
    TransformPreview preview;
    preview.notes = context.notes;
    preview.clip_indexes = context.clip_indexes;
    if (!view.selection.empty()) {
        preview.targets = view.selection;
    } else {
        // With nothing selected the targets are all indexes in order: three notes give 0, 1, 2,
        // and an empty list gives no targets.
        preview.targets.resize(preview.notes.size());
        std::iota(preview.targets.begin(), preview.targets.end(), std::size_t{ 0 });
    }
    preview.params = std::move(params);
    view.transform_preview = std::move(preview);
}

// The preview is taken as const and nothing is kept between calls: each result starts from the
// untouched copies, so moving a slider back and forth does not pile up changes.
TransformResult preview_result(const TransformPreview& preview, const NoteEditContext& context,
                               const ScaleSetting& scale) {
    const TempoContext tempo{ context.snapshot.tempo, 0, context.snapshot.sample_rate };
    return apply_note_transform(preview, tempo, scale);
}

// A share outside 0..1 is shown at the nearer limit, so 1.2 gives "100 %"; 0.375 becomes 37.5 and
// rounds to "38 %".
std::string percent_text(double value) {
    // The current rounding mode is to nearest, ties to even: 12.5 gives 12.
    const double percent = std::nearbyint(std::clamp(value, 0.0, 1.0) * 100.0);
    return std::to_string(static_cast<int>(percent)) + " %";
}

std::uint32_t next_seed(std::uint32_t seed) noexcept {
    // Unsigned arithmetic wraps at 32 bits without undefined behaviour. A seed of 1 gives
    // 1103527590, and 0 gives 12345.
    const std::uint32_t next = seed * 1103515245u + 12345u;
    return next == 0 ? 1u : next;
}

// A grid whose right edge is at 1000 puts the panel at 700 to 970, leaving 30 px free on the
// right. In a grid narrower than 300 px the corner falls left of the grid.
Vec2 transform_panel_corner(Rect grid) noexcept { return { grid.max.x - 300.0f, grid.min.y + 10.0f }; }

PanelChoice transform_panel(editors::Ui& ui, TransformParams& params, std::size_t target_count, bool has_scale) {
    const editors::Palette palette = editors::ui_palette(ui);
    const TransformKind kind = transform_kind(params);
    const float left = ImGui::GetCursorScreenPos().x;
    const editors::Response name =
        editors::label(ui, transform_name(kind), editors::semibold_font(13.5f), palette.text);
    const std::string count =
        editors::fill_placeholders(editors::tr("{count} notes"), { { "count", std::to_string(target_count) } });
    // The panel's width less both side paddings: with a padding of 8 the content ends 254 px from
    // its left edge, and the count is set flush against that line.
    const float right = left + k_transform_panel_width - 2.0f * ImGui::GetStyle().WindowPadding.x;
    ui.painter().text({ right, name.rect.center().y }, editors::Anchor{ editors::Align::Max, editors::Align::Center }, count, weak_font(10.5f),
                      palette.text_weak);
    weak_lines(ui, transform_help(kind), 10.5f);
    ImGui::Dummy({ 0.0f, 6.0f });
    // The controls run before the buttons, so a click on Apply takes settings changed earlier in
    // the same frame.
    kind_controls(ui, params, has_scale);
    ImGui::Dummy({ 0.0f, 8.0f });
    PanelChoice choice;
    choice.apply = editors::accent_button(ui, true, editors::tr("Apply")).clicked;
    editors::same_line(6.0f);
    choice.cancel = editors::plain_text_button(ui, editors::tr("Cancel")).clicked;
    weak_lines(ui, editors::tr(k_hint), 9.5f);
    return choice;
}

void transform_window(PianoRollView& view, editors::Ui& ui, const NoteEditContext& context, Rect grid) {
    if (!view.transform_preview)
        return;
    // Taking the preview out means each way through the function has to put it back or let it go:
    // the plain returns after Apply and Cancel are what end it.
    TransformPreview preview = *std::exchange(view.transform_preview, std::nullopt);
    // Read before the panel draws: Enter that ends a slider's typed value
    // belongs to the field, even though the field lets go in this frame.
    const bool takes_keys = view.focused && !ui.widget_holds_keyboard();

    // Indexes past the end of the copied notes are left out of the count shown beside the name.
    std::size_t targets = 0;
    for (std::size_t t : preview.targets)
        targets += t < preview.notes.size() ? 1 : 0;
    const Vec2 corner = transform_panel_corner(grid);
    const ImGuiID height_key = ui.make_id("transform-panel-height");
    const float* kept = ui.find_memory<float>(height_key);
    // The panel is placed over the grid by moving the layout cursor, which goes back afterwards so
    // that later layout continues where it was.
    const ImVec2 saved = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos({ corner.x, corner.y });
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImGui::GetStyleColorVec4(ImGuiCol_PopupBg));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 6.0f);
    PanelChoice choice;
    if (ImGui::BeginChild("##transform-panel", { k_transform_panel_width, kept != nullptr ? *kept : 260.0f }, true,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                              ImGuiWindowFlags_AlwaysUseWindowPadding)) {
        choice = transform_panel(ui, preview.params, targets, view.scale.active);
        // The child takes the height its rows needed on the next frame.
        const float needed = ImGui::GetCursorPosY() + ImGui::GetStyle().WindowPadding.y - ImGui::GetStyle().ItemSpacing.y;
        // The half pixel of slack keeps tiny differences from asking for a repaint in every frame.
        if (kept == nullptr || std::abs(*kept - needed) > 0.5f) {
            ui.store_memory(height_key, needed);
            ui.request_repaint();
        }
    }
    // EndChild is due even when BeginChild returned false, unlike EndPopup, which is called only
    // after a true BeginPopup.
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    ImGui::SetCursorScreenPos(saved);

    // `takes_keys` is tested first, so while a field holds the keyboard the presses stay in the
    // queue. Enter counts with modifiers held too.
    const bool enter = takes_keys && take_key(ui, editors::Key::Enter, false);
    const bool escape = takes_keys && take_key(ui, editors::Key::Escape, true);
    if (choice.apply || enter) {
        TransformResult result = preview_result(preview, context, view.scale);
        // A result without a selection clears the view's: the old indexes refer to the list from
        // before the transformation.
        view.selection = result.selection.value_or(std::vector<std::size_t>{});
        commit_note_edit(view, std::string(transform_name(transform_kind(preview.params))), std::move(result.notes),
                         std::move(result.clip_indexes));
        return;
    }
    if (choice.cancel || escape)
        return;
    // A menu choice made while the panel drew wins over the old preview.
    if (!view.transform_preview)
        view.transform_preview = std::move(preview);
}

void note_transform_menu(editors::Ui& ui, PianoRollView& view, const NoteEditContext& context, double grid_step) {
    for (std::size_t i = 0; i < k_transform_kind_count; ++i) {
        // The cast relies on the enumerators running from 0 to one below the count without gaps.
        const auto kind = static_cast<TransformKind>(i);
        const bool clicked = menu_row(ui, transform_name(kind), {}, false, true);
        // The tooltip belongs to the last item drawn, so it has to follow its row directly; the
        // click is kept and acted on afterwards.
        panel::last_item_tooltip(transform_help(kind));
        if (clicked)
            begin_note_transform(view, default_transform_params(kind, grid_step), context);
    }
}

void quick_transform_items(editors::Ui& ui, PianoRollView& view) {
    for (std::size_t i = 0; i < k_quick_transform_count; ++i) {
        const auto which = static_cast<QuickTransform>(i);
        const bool clicked = menu_row(ui, quick_transform_name(which), {}, false, true);
        panel::last_item_tooltip(quick_transform_help(which));
        if (clicked)
            apply_quick_transform(view, which);
    }
}

void transform_popup_menu(editors::Ui& ui, PianoRollView& view, const NoteEditContext& context, double grid_step) {
    // An invisible item sets the least width, since a popup takes its size from its content: with
    // a padding of 8 it is 224 px wide, and the two paddings bring the menu to 240.
    ImGui::Dummy({ k_transform_menu_min_width - 2.0f * ImGui::GetStyle().WindowPadding.x, 0.0f });
    note_transform_menu(ui, view, context, grid_step);
    ImGui::Separator();
    quick_transform_items(ui, view);
}

namespace {

// Measuring and drawing share this font and the text below; a change made for only one of them
// would misplace the button in rows laid out from the right.
constexpr editors::FontId k_transform_button_font{ editors::proportional_family, 11.5f };

std::string transform_button_text() { return std::string(editors::tr("Transform")) + "  \u23F7"; }

} // namespace

editors::Vec2 transform_menu_button_size(editors::Ui& ui) {
    const std::string text = transform_button_text();
    ImFont* font = ui.fonts().find(k_transform_button_font);
    if (font != nullptr)
        ImGui::PushFont(font);
    const ImVec2 size = ImGui::CalcTextSize(text.c_str());
    const float line = ImGui::GetFontSize();
    if (font != nullptr)
        ImGui::PopFont();
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    // Matches how ImGui sizes a button: text 80 wide at size 11.5 with a frame padding of 4 by 3
    // gives 88 by 17.5.
    return { size.x + 2.0f * pad.x, line + 2.0f * pad.y };
}

void transform_menu_button(PianoRollView& view, editors::Ui& ui, const NoteEditContext& context) {
    const editors::Palette palette = editors::ui_palette(ui);
    const std::string text = transform_button_text();
    const ImU32 fill = ui.painter().to_toolkit(palette.widget_fill);
    ImGui::PushStyleColor(ImGuiCol_Button, fill);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 6.0f);
    ImFont* font = ui.fonts().find(k_transform_button_font);
    if (font != nullptr)
        ImGui::PushFont(font);
    const bool clicked = ImGui::Button(text.c_str());
    if (font != nullptr)
        ImGui::PopFont();
    // The style goes back before the popup is drawn, so the menu does not inherit the button's
    // font, colour and rounding.
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    panel::last_item_tooltip(editors::tr("Transformations of the selected notes (or all), previewed before they are applied"));
    const ImVec2 lo = ImGui::GetItemRectMin();
    const ImVec2 hi = ImGui::GetItemRectMax();
    // OpenPopup and BeginPopup have to use the same name at the same ID level. The popup is opened
    // once, on the click, and then drawn in each frame until ImGui closes it.
    if (clicked)
        ImGui::OpenPopup("##transform-menu");
    ImGui::SetNextWindowPos({ lo.x, hi.y });
    if (ImGui::BeginPopup("##transform-menu")) {
        transform_popup_menu(ui, view, context, transform_grid_step(view.grid_division));
        ImGui::EndPopup();
    }
}

} // namespace orvella::ui
