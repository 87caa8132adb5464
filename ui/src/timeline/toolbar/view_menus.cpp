/*
 * Places the zoom controls at the right end of the space given, turns slider positions into zoom
 * and track height and back, and draws the waveform, snap and grid menus. zoom_group_for picks the
 * fullest group that fits, and zoom_controls lays it out rightwards from a left edge found with
 * zoom_controls_width, so drawing and width must count the same items. Buttons only queue an
 * Action, while sliders, check boxes and choices write straight into the values passed in.
 */
#include "orvella/ui/timeline/toolbar/timeline_toolbar.hpp"
#include "orvella/ui/menus/menu_rows.hpp"
#include "timeline/toolbar/tool_tips.hpp"
#include "timeline/toolbar/toolbar_widgets.hpp"

#include <orvella/editors/text/translation.hpp>

#include <orvella/editors/controls/widgets.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace orvella::ui {

namespace {

/** ln 4 000 000: the span of the zoom from 0.05 to 200000 samples a pixel. */
constexpr double k_zoom_span = 15.201804919084164;
/** ln 15 in single precision: the span of the heights from 40 to 600. */
constexpr float k_height_span = 2.7080503f;

constexpr float k_menu_spacing = 2.0f;
constexpr float k_zoom_slider_width = 110.0f;
constexpr float k_height_slider_width = 70.0f;

constexpr std::string_view k_zoom_gesture = "Ctrl+wheel (or pinch), around the pointer";
constexpr std::string_view k_height_gesture = "Alt+wheel, around the pointer";

// Walks the row from left to right: a call places the cursor, draws one control and steps past it.
// The references must outlive the row.
struct ZoomRow : ToolbarCursor {
    ZoomRow(editors::Ui& ui, std::vector<Action>& actions, float left, float mid)
        : ToolbarCursor{ left, mid, k_menu_spacing }, ui(ui), actions(actions) {}
    editors::Ui& ui;
    std::vector<Action>& actions;

    /** A command button; true when clicked (its action is then queued). */
    bool button(ToolIcon icon, std::string_view label, Action action, std::optional<std::string_view> gesture) {
        place(k_tool_button_size.y);
        const auto id = static_cast<std::uint8_t>(action);
        const bool clicked =
            tool_button(ui, static_cast<std::uint8_t>(icon), false, ToolTip{ label, id, gesture }).clicked;
        if (clicked)
            actions.push_back(action);
        // Reads the rectangle of ImGui's last item, so it has to follow the widget before another
        // item is submitted.
        next();
        return clicked;
    }
    void separator() {
        place(24.0f);
        toolbar_separator(ui);
        next();
    }
    ZoomSliderChange slider(std::string_view label, std::string_view gesture, float position, float width) {
        place(24.0f);
        const ZoomSliderChange change =
            zoom_slider(ui, ToolTip{ label, k_no_action, editors::tr(gesture) }, position, width);
        next();
        return change;
    }
};

} // namespace

// Buttons takes 7 × 28 + 2 × 9 + 8 gaps of 2 = 230; Whole adds sliders of 110 and 70 and two more
// gaps, 414. A control added to zoom_controls must be counted here, or the row no longer ends at
// its right edge.
float zoom_controls_width(ZoomGroup group) noexcept {
    if (group == ZoomGroup::WaveformsOnly)
        return k_tool_button_size.x;
    const bool sliders = group == ZoomGroup::Whole;
    constexpr int buttons = 7;
    const int items = buttons + 2 + (sliders ? 2 : 0);
    return static_cast<float>(buttons) * k_tool_button_size.x +
           (sliders ? k_zoom_slider_width + k_height_slider_width : 0.0f) + 2.0f * k_toolbar_separator_width +
           static_cast<float>(items - 1) * k_menu_spacing;
}

// Tries the wider group first: room for 414 or more gives Whole, 230 up to that gives Buttons.
// Anything less falls to WaveformsOnly, even where its 28 would not fit.
ZoomGroup zoom_group_for(float room) noexcept {
    for (const ZoomGroup group : { ZoomGroup::Whole, ZoomGroup::Buttons })
        if (zoom_controls_width(group) <= room)
            return group;
    return ZoomGroup::WaveformsOnly;
}

// A logarithmic law, turned round so that the right end is the closest zoom; equal slider steps
// change the zoom by equal factors. With the ends named above, 100 samples a pixel gives ln 2000 /
// ln 4 000 000 = 0.5, the middle. The argument must be above zero.
float zoom_position(double samples_per_pixel) noexcept {
    return static_cast<float>(1.0 - std::log(samples_per_pixel / k_min_samples_per_pixel) / k_zoom_span);
}

double zoom_at_position(float position) noexcept {
    const double target = k_min_samples_per_pixel * std::exp((1.0 - static_cast<double>(position)) * k_zoom_span);
    return std::clamp(target, k_min_samples_per_pixel, k_max_samples_per_pixel);
}

void apply_zoom_position(TimelineView& view, float position) noexcept {
    const double half = static_cast<double>(view.clip_area_width) / 2.0;
    // The sample at the middle of the clip area, taken while the old zoom is still there. At width
    // 1000, zoom 100 and scroll 20000 it is 70000; a zoom of 50 then gives scroll 45000. At 200
    // the scroll would be -30000 and is held at 0, so the middle moves.
    const double centre = view.samples_per_pixel * half + view.scroll_samples;
    view.samples_per_pixel = zoom_at_position(position);
    view.scroll_samples = std::max(0.0, centre - view.samples_per_pixel * half);
}

// The same kind of law but not turned round: 40 is 0, 600 is 1 and about 155 is the middle.
float height_position(float track_height) noexcept { return std::log(track_height / k_min_track_height) / k_height_span; }

float height_at_position(float position) noexcept {
    return std::clamp(k_min_track_height * std::exp(position * k_height_span), k_min_track_height, k_max_track_height);
}

void zoom_controls(editors::Ui& ui, TimelineView& view, std::vector<Action>& actions, ZoomGroup group, float right,
                   float mid) {
    const bool sliders = group == ZoomGroup::Whole;
    ZoomRow row{ ui, actions, right - zoom_controls_width(group), mid };

    // Waveforms, with its popup below it.
    row.place(k_tool_button_size.y);
    const ToolTip wave_tip{ editors::tr("Waveforms"), k_no_action, editors::tr("Alt+Shift+wheel: waveform zoom") };
    const editors::Response waves =
        tool_button(ui, static_cast<std::uint8_t>(ToolIcon::Waveforms), false, wave_tip);
    row.next();
    // Called every frame, not just on a click, because an open popup has to be submitted again
    // each frame to stay.
    popup_below("timeline-waveform-menu", waves.rect, waves.clicked,
                [&] { waveform_menu(ui, view.waveform_zoom, view.wave_view, actions); });
    if (group == ZoomGroup::WaveformsOnly)
        return;
    row.separator();

    row.button(ToolIcon::ShorterTracks, editors::tr("Shorter tracks"), Action::ShorterTracks,
               editors::tr(k_height_gesture));
    if (sliders) {
        const ZoomSliderChange height = row.slider(editors::tr("Track height"), k_height_gesture,
                                                   height_position(view.track_height), k_height_slider_width);
        // Written only on a change, so a height nobody touches is not rounded by the trip through
        // a position.
        if (height.changed)
            view.track_height = height_at_position(height.position);
    }
    row.button(ToolIcon::TallerTracks, editors::tr("Taller tracks"), Action::TallerTracks,
               editors::tr(k_height_gesture));
    row.separator();

    row.button(ToolIcon::ZoomOut, editors::tr("Zoom out"), Action::ZoomOut, editors::tr(k_zoom_gesture));
    if (sliders) {
        const ZoomSliderChange zoom = row.slider(editors::tr("Horizontal zoom"), k_zoom_gesture,
                                                 zoom_position(view.samples_per_pixel), k_zoom_slider_width);
        if (zoom.changed)
            apply_zoom_position(view, zoom.position);
    }
    row.button(ToolIcon::ZoomIn, editors::tr("Zoom in"), Action::ZoomIn, editors::tr(k_zoom_gesture));
    row.button(ToolIcon::ZoomToFit, editors::tr("Zoom to fit session"), Action::ZoomToFit, std::nullopt);
    row.button(ToolIcon::ZoomToSelection, editors::tr("Zoom to the selection (again: back)"), Action::ZoomToSelection,
               std::nullopt);
}

void waveform_menu(editors::Ui& ui, float& waveform_zoom, WaveView& wave_view, std::vector<Action>& actions) {
    // ImGui needs a terminated string, which a string_view does not promise; the copy lives until
    // the call it is passed to ends.
    auto text = [](std::string_view english) { return std::string(editors::tr(english)); };
    ImGui::TextUnformatted(text("Scale").c_str());
    const std::array<std::pair<std::string_view, WaveScale>, 3> scales{ {
        { "Linear", WaveScale::Linear },
        { "Logarithmic (quiet details show)", WaveScale::Log },
        { "Rectified (level only, twice as tall)", WaveScale::Rectified },
    } };
    // The button comes first in the test so that it is drawn for the current scale too.
    for (const auto& [label, scale] : scales)
        if (editors::radio_button(text(label).c_str(), wave_view.scale == scale) && wave_view.scale != scale)
            wave_view.scale = scale;
    ImGui::Separator();
    editors::check_box(text("Spectral colors (lows red, mids green, highs blue)").c_str(), &wave_view.spectral);
    editors::check_box(text("Channels merged").c_str(), &wave_view.merged);
    editors::check_box(text("Each clip as tall as it can be (display only)").c_str(), &wave_view.fit);
    ImGui::Separator();
    ImGui::TextUnformatted(text("Waveform zoom").c_str());
    editors::decimal_slider("##waveform-zoom", &waveform_zoom, k_min_waveform_zoom, k_max_waveform_zoom,
                       "%.2f \xc3\x97", ImGuiSliderFlags_Logarithmic | ImGuiSliderFlags_AlwaysClamp);
    // Also catches a value that came in out of range while the slider was left alone.
    waveform_zoom = std::clamp(waveform_zoom, k_min_waveform_zoom, k_max_waveform_zoom);
    if (menu_row(ui, text("Waveform zoom reset"), {}, false, true))
        actions.push_back(Action::WaveformZoomReset);
}

void snap_menu(bool& grid, bool& clip_edges, bool& markers, bool& playhead) {
    auto check = [](std::string_view english, bool& flag) {
        editors::check_box(std::string(editors::tr(english)).c_str(), &flag);
    };
    check("Grid", grid);
    check("Clip edges", clip_edges);
    check("Markers", markers);
    check("Playhead", playhead);
    ImGui::Separator();
    ImGui::TextUnformatted(
        std::string(editors::tr("Edges, markers and the playhead pull from a few pixels away, before the grid"))
            .c_str());
}

// Division n from 1 to 5 names the fraction 1/2^n, so 3 is 1/8; larger values show the last, 1/32.
// The table is static, so the returned view stays valid after the call.
std::string_view grid_label(GridDivision division) {
    static constexpr std::array<std::string_view, 6> fractions{ "", "1/2", "1/4", "1/8", "1/16", "1/32" };
    if (division == 0)
        return editors::tr("1 bar");
    return fractions[std::min<std::size_t>(division, fractions.size() - 1)];
}

// Offers divisions 0 to 5, the ones grid_label has separate texts for, so the two have to grow
// together.
void grid_menu(editors::Ui& ui, GridDivision& division) {
    for (GridDivision d = 0; d < 6; ++d) {
        const bool current = d == division;
        ImGui::PushID(d);
        // menu_row stands before the test of current, or the current row would not be drawn;
        // clicking that row changes nothing.
        if (menu_row(ui, grid_label(d), {}, current, true) && !current)
            division = d;
        ImGui::PopID();
    }
}

} // namespace orvella::ui
