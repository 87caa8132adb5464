#pragma once
// Pieces the built-in effect editors share: the framed card an editor paints
// a graph into, the row of large cards that picks a choice parameter with a
// description under each label, the plain dark frame around the editors
// that always draw in the dark look, and the predicate that lets every
// parameter take part in a row of knob sections. Colours come from the
// surface's theme palette unless fixed; texts are translated here.
//
// Threads: [ui], inside a frame.

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/section_frame.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <imgui.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::editors {

/** The fixed signal colours of the editors, the same in both themes. */
inline constexpr Rgba signal_amber = Rgba::rgb(232, 200, 64);
inline constexpr Rgba signal_red = Rgba::rgb(232, 72, 72);
inline constexpr Rgba signal_green = Rgba::rgb(86, 196, 110);

/** The toolkit id of `label` in the current id scope, salted with the
    access's id so that two open editors never share it.  [ui] */
/** A frequency as the graphs label it: "440 Hz" below a kilohertz, "2.50 kHz"
    from there on. */
std::string frequency_text(float hz);

ImGuiID access_widget_id(Ui& ui, std::string_view label, const ParamAccess& params);

/** Places a widget of `size` at the cursor under `id`, so that it is known
    from frame to frame wherever it lies. */
Response allocate_as(Ui& ui, Vec2 size, ImGuiID id, Sense sense);

/** Moves the layout cursor `height` further down than the item spacing
    alone would put the next item. */
void add_space(float height);

/** The index of a choice among `count` from its value: rounded half away
    from zero, negative and NaN as 0, at most the last.  [any] */
std::size_t choice_index(float value, std::size_t count) noexcept;

/** The well colour of a graph or card: the palette's well, each channel
    moved 82 % toward white under a light palette.  [any] */
Rgba graph_well(const Palette& palette) noexcept;

/** One selectable card per choice of `id`, 58 high and at least 120 wide,
    6 apart, titled by the translated label with the translated description
    under it (two lines at most). A click on a card other than the current
    one writes its index and closes the undo step. `labels` and
    `descriptions` are English and of equal length. */
void segmented_choice(Ui& ui, ParamAccess& params, std::string_view id, const std::vector<std::string>& labels,
                      const std::vector<std::string>& descriptions);

/** `text` wrapped at spaces into lines no wider than `width`, at most
    `max_lines` of them; a cut last line ends in an ellipsis.  [ui] */
std::vector<std::string> wrap_lines(const FontTable& fonts, std::string_view text, FontId font, float width,
                                    std::size_t max_lines);

/** The fixed fill of `editor_frame`, the same in both themes. */
inline constexpr Rgba editor_frame_fill = Rgba::rgb(16, 19, 25);
inline constexpr float editor_frame_margin = 12.0f;
inline constexpr float editor_frame_radius = 10.0f;

/** While alive, what is drawn goes inside a frame: `margin` in from the
    cursor and the right edge, on a fill of `editor_frame_fill` with corners
    `radius` painted behind it when the frame ends. Use through
    `editor_frame`. */
class EditorFrame {
public:
    explicit EditorFrame(Ui& ui, float margin = editor_frame_margin, float radius = editor_frame_radius);
    ~EditorFrame();
    EditorFrame(const EditorFrame&) = delete;
    EditorFrame& operator=(const EditorFrame&) = delete;

private:
    Ui& ui_;
    float margin_;
    float radius_;
    ImDrawListSplitter splitter_;
    Vec2 origin_;
};

/** Draws `body` in a child area over `cell`, `down` (taken in whole
    points) below its top, and gives how tall the content came out: a grid
    cell of an editor whose cells are laid out by hand. */
template <class Body>
float in_cell(const std::string& name, Rect cell, float down, Body&& body) {
    ImGui::SetCursorScreenPos({cell.min.x, cell.min.y});
    float height = 0.0f;
    if (ImGui::BeginChild(name.c_str(), ImVec2(cell.width(), cell.height()), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                              ImGuiWindowFlags_NoBackground)) {
        // Whole points: the toolkit floors each line's end, so a fractional
        // start changes the height measured, and a cell centred by last
        // frame's height would then step a point up and down every frame.
        // Controls take their ids from where they sit, so that step would
        // drop any drag on them.
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::floor(down));
        const float top = ImGui::GetCursorScreenPos().y;
        std::forward<Body>(body)();
        height = ImGui::GetCursorScreenPos().y - top;
    }
    ImGui::EndChild();
    return height;
}

/** Draws `body` inside an `EditorFrame`. */
template <class Body>
void editor_frame(Ui& ui, Body&& body) {
    EditorFrame frame(ui);
    std::forward<Body>(body)();
}

/** While alive, the toolkit's widgets draw in its built-in dark visuals
    (the text selection colours kept) and the theme palette is the dark
    one, whatever the window's theme. */
class DarkVisualsScope {
public:
    explicit DarkVisualsScope(Ui& ui);
    ~DarkVisualsScope();
    DarkVisualsScope(const DarkVisualsScope&) = delete;
    DarkVisualsScope& operator=(const DarkVisualsScope&) = delete;

private:
    Ui& ui_;
    ThemePreference preference_;
    ToolkitStyle dark_style_;
    ImGuiStyle imgui_style_;
};

/** Lets every parameter take part in a row of knob sections. */
inline bool param_applies(std::string_view id) noexcept {
    (void)id;
    return true;
}

} // namespace orvella::editors
