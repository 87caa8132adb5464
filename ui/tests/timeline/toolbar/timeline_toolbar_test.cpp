/*
 * Drives the whole timeline tool bar through a test window: a Bar owns the view, settings and
 * playhead, runs frames until the input has settled, and keeps the shapes of one last frame. Tests
 * find controls by their text or by offsets from a known edge, click them, then check the view,
 * the settings and the queued actions. Two kinds of effect are kept apart throughout: some
 * controls write the view or settings directly, others only queue an action. The width tests also
 * check which command groups fold into the "»" menu and that no zoom control covers its button.
 */
#include "orvella/ui/timeline/toolbar/timeline_toolbar.hpp"
#include "timeline/toolbar/toolbar_widgets.hpp"

#include "orvella/editors_testing/harness.hpp"

#include <orvella/editors/text/translation.hpp>

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using editors::testing::Harness;

// Used to find the menu button among the recorded texts, so it must match the painted label byte
// for byte.
constexpr std::string_view k_more = "\xc2\xbb";

/** A timeline tool bar strip `width` wide at the top of the display. */
struct Bar {
    // The window is 20 wider than the bar and 400 high, which leaves room below the 32 high strip
    // for menus and popups.
    explicit Bar(float width) : h({ width + 20.0f, 400.0f }), width(width) {}

    Harness h;
    float width;
    TimelineView view{};
    TimelineSettings settings{};
    std::uint64_t playhead = 0;
    PaintRecording shapes{};
    /** Whether a frame saw the tool or the edit mode change inside the bar. */
    bool tool_changed_inside = false;
    bool mode_changed_inside = false;

    void body(editors::Ui& ui) {
        // The tool and mode are read just before the step and compared just after it, so a change
        // made later in the frame would not count. The flags gather with |= because settling runs
        // several frames and only one of them sees the change.
        const std::uint8_t tool = view.tool;
        const EditMode mode = settings.edit_mode;
        timeline_toolbar_step(ui, { { 0, 0 }, { width, 32 } }, view, settings, playhead);
        tool_changed_inside |= view.tool != tool;
        mode_changed_inside |= settings.edit_mode != mode;
    }
    /** Runs the queued input out, then records one settled frame. */
    void settle() {
        // The recording comes last, after the frames that consume input, so shapes shows the
        // outcome of a click and not the frame in which it arrived.
        h.frames_until_idle([&](editors::Ui& ui) { body(ui); });
        shapes = h.record([&](editors::Ui& ui) { body(ui); });
    }
    void click(Vec2 at) {
        h.click(at);
        settle();
    }
    // Searches only the last settled frame and needs the exact text. The first match wins, and a
    // label that is not painted gives nullopt, which tests also use to show that a menu has
    // closed.
    std::optional<Rect> text(std::string_view label) const {
        for (const Shape& s : shapes)
            if (s.kind == Shape::Kind::Text && s.text == label)
                return s.rect;
        return std::nullopt;
    }
    // Counts painted texts, not distinct labels, so a label painted twice counts twice.
    std::size_t count_texts(const std::vector<std::string>& labels) const {
        return static_cast<std::size_t>(std::count_if(shapes.begin(), shapes.end(), [&](const Shape& s) {
            return s.kind == Shape::Kind::Text && std::find(labels.begin(), labels.end(), s.text) != labels.end();
        }));
    }
    /** The left end of the zoom group. */
    float zoom_group_left() const { return width - 6.0f - zoom_controls_width(); }
};

/** Where a shape paints: a line's or a path's points, a mesh's vertices,
    else its rectangle. */
Rect painted_bounds(const Shape& s) {
    // Mesh vertices are added to a copy of the shape's points, so one loop can bound lines, paths
    // and meshes alike.
    std::vector<Vec2> points = s.points;
    for (const auto& v : s.mesh.vertices)
        points.push_back(v.pos);
    if ((s.kind != Shape::Kind::Line && s.kind != Shape::Kind::Path && s.kind != Shape::Kind::Mesh) || points.empty())
        return s.rect;
    // Starts from the first point, not from zero, so the origin is not drawn into the bounds.
    Rect r{ points.front(), points.front() };
    for (const Vec2 p : points)
        r = { { std::min(r.min.x, p.x), std::min(r.min.y, p.y) }, { std::max(r.max.x, p.x), std::max(r.max.y, p.y) } };
    return r;
}

std::vector<std::string> command_labels() {
    std::vector<std::string> out;
    // The two command tables are reached through pointers to their first elements, and the pointer
    // then tells which table's size applies.
    for (const auto* group : { &k_clip_commands[0], &k_transport_commands[0] }) {
        const std::size_t n = group == &k_clip_commands[0] ? k_clip_commands.size() : k_transport_commands.size();
        // 255 stands for no Action here, so it must not reach action_label; that row has a fixed
        // label of its own.
        for (std::size_t i = 0; i < n; ++i)
            out.emplace_back(group[i].action == 255 ? "Show the playhead"
                                                    : action_label(static_cast<Action>(group[i].action)));
    }
    return out;
}

/** The rows only the zoom group gives the menu (a label the other
    commands share is counted with them). */
std::vector<std::string> zoom_only_labels() {
    // Labels shared with the clip or transport commands are left out, so finding one of the rest
    // proves that the zoom group itself was folded.
    const std::vector<std::string> others = command_labels();
    std::vector<std::string> out;
    for (const ToolbarCommand& c : k_zoom_commands)
        if (const std::string label(action_label(static_cast<Action>(c.action)));
            std::find(others.begin(), others.end(), label) == others.end())
            out.push_back(label);
    return out;
}

TEST(TimelineToolbar, TheCommandGroupsFoldIntoTheMoreMenuByTheStripWidth) {
    struct Case {
        float width;
        bool more;
        std::size_t rows;
    };
    std::optional<float> narrow_more_x;
    // At 1158 both groups are folded, 7 clip and 6 transport rows making 13. One point more brings
    // the clip buttons back and leaves 6 rows, and at 1348 everything fits and the "»" disappears.
    for (const Case c : { Case{ 1158, true, 13 }, Case{ 1159, true, 6 }, Case{ 1348, false, 0 } }) {
        Bar bar(c.width);
        bar.settle();
        const std::optional<Rect> more = bar.text(k_more);
        ASSERT_EQ(more.has_value(), c.more) << c.width;
        if (!more)
            continue;
        // The first case stores the button's position, and the second measures against it: 11 for
        // the separator with its gap, plus 7 × 30 for the buttons, is 221.
        if (!narrow_more_x)
            narrow_more_x = more->center().x;
        else // seven buttons of 28 and their separator now stand before it
            EXPECT_FLOAT_EQ(more->center().x - *narrow_more_x, 11.0f + 7.0f * 30.0f) << c.width;
        bar.click(more->center());
        // Commands on the bar itself are icons without text, so the texts counted are the menu's
        // rows.
        EXPECT_EQ(bar.count_texts(command_labels()), c.rows) << c.width;
    }
}

TEST(TimelineToolbar, AShortBarDropsTheZoomSlidersThenFoldsTheZoomButtonsIntoTheMoreMenu) {
    // A group is chosen when the room equals its width exactly; one point less drops to the next
    // smaller group.
    EXPECT_EQ(zoom_group_for(zoom_controls_width(ZoomGroup::Whole)), ZoomGroup::Whole);
    EXPECT_EQ(zoom_group_for(zoom_controls_width(ZoomGroup::Whole) - 1.0f), ZoomGroup::Buttons);
    EXPECT_EQ(zoom_group_for(zoom_controls_width(ZoomGroup::Buttons) - 1.0f), ZoomGroup::WaveformsOnly);

    const std::vector<std::string> zoom_labels = zoom_only_labels();
    // Guards the comparison further down, which would prove little if hardly any label belonged to
    // the zoom group alone.
    ASSERT_GE(zoom_labels.size(), 5u);
    struct Case {
        float width;
        bool folded;
    };
    // The bar's other controls end with the "»" about 505 points in: the
    // whole group, its buttons, then Waveforms alone fit beside them.
    for (const Case c : { Case{ 1000, false }, Case{ 800, false }, Case{ 700, true } }) {
        SCOPED_TRACE(c.width);
        Bar bar(c.width);
        bar.settle();
        const std::optional<Rect> more = bar.text(k_more);
        ASSERT_TRUE(more);
        // Every shape of the zoom group lies right of the "»".
        for (const Shape& s : bar.shapes) {
            // Keeps to small shapes inside the strip; the width limit leaves out the bar's own
            // background, which spans both sides of the button.
            if (s.rect.center().x > more->max.x && s.rect.max.y <= 32.0f && s.rect.width() < 200.0f) {
                EXPECT_GE(s.rect.min.x, more->max.x) << "a shape at " << s.rect.min.x;
            }
        }
        // Taken before the menu opens, so the difference counts only the rows the menu adds.
        const std::size_t before = bar.count_texts(zoom_labels);
        bar.click(more->center());
        EXPECT_EQ(bar.count_texts(zoom_labels) - before, c.folded ? zoom_labels.size() : 0u);
    }
}

// The zoom group takes the room left beside the "»": across the widths
// where a larger group would fit only over the "»" button, the group drawn
// never reaches it, and every command is on the bar or in the menu.
TEST(TimelineToolbar, ASweepOfWidthsNeverLaysTheZoomGroupOverTheMoreButton) {
    const std::vector<std::string> others = command_labels();
    const std::vector<std::string> zoom_labels = zoom_only_labels();
    // Below the clip commands' width the "»" stands right after the grid box, whatever the width.
    Bar narrow(700);
    narrow.settle();
    const std::optional<Rect> first = narrow.text(k_more);
    ASSERT_TRUE(first);
    // The button is 22 wide, so its right edge is 11 past the centre of its label.
    const float more_right = first->center().x + 11.0f;
    for (const ZoomGroup group : { ZoomGroup::Whole, ZoomGroup::Buttons }) {
        // The narrowest bar the group fits with the "»" and the gap beside it.
        const float fits = more_right + 2.0f + zoom_controls_width(group) + 6.0f;
        // Starts 30 points short of the width where the group fits and ends 3 past it, one point
        // at a time, so both sides of the switch to the larger group are covered.
        for (float width = std::floor(fits) - 30.0f; width <= std::ceil(fits) + 3.0f; width += 1.0f) {
            SCOPED_TRACE(::testing::Message() << "width " << width);
            Bar bar(width);
            bar.settle();
            const std::optional<Rect> more = bar.text(k_more);
            ASSERT_TRUE(more);
            const Rect button{ { more->center().x - 11.0f, 0.0f }, { more->center().x + 11.0f, 32.0f } };
            float zoom_left = width;
            for (const Shape& s : bar.shapes) {
                // Painted bounds are needed because a line or path may have an empty rectangle,
                // which would hide an overlap.
                const Rect r = painted_bounds(s);
                if (r.max.y > 32.0f || r.width() >= 200.0f || (s.kind == Shape::Kind::Text && s.text == k_more))
                    continue;
                // Touching edges are allowed; a shape fails only if it reaches inside the button's
                // span.
                EXPECT_TRUE(r.max.x <= button.min.x || r.min.x >= button.max.x)
                    << "a shape from " << r.min.x << " to " << r.max.x << " over the \u00bb from " << button.min.x
                    << " to " << button.max.x;
                // At these widths the clip and transport commands are folded, so what remains
                // right of the button is the zoom group, and its smallest left edge shows how wide
                // a group was drawn.
                if (r.min.x >= button.min.x)
                    zoom_left = std::min(zoom_left, r.min.x);
            }
            // The group's drawn width tells whether its buttons are present: Waveforms alone stays
            // within its own width plus 20 of slack.
            const bool zoom_buttons_shown = width - 6.0f - zoom_left > zoom_controls_width(ZoomGroup::WaveformsOnly) + 20.0f;
            bar.click(more->center());
            EXPECT_EQ(bar.count_texts(others), others.size()) << "the folded clip and transport commands";
            // The commands must be in exactly one place, so a menu that repeats visible buttons
            // fails just as one that loses them does.
            EXPECT_EQ(bar.count_texts(zoom_labels), zoom_buttons_shown ? 0u : zoom_labels.size())
                << "the zoom commands, on the bar or in the menu";
        }
    }
}

TEST(TimelineToolbar, AToolClickChangesTheToolInsideTheBarAndQueuesNothing) {
    Bar bar(1348);
    bar.settle();
    // The tools start 6 in and are 28 wide with gaps of 2, so the second one begins at 36 and has
    // its centre at 50.
    bar.click({ 6 + 30 + 14, 16 }); // the second tool: Range
    EXPECT_EQ(bar.view.tool, 1);
    EXPECT_TRUE(bar.tool_changed_inside);
    bar.click({ 6 + 30 + 14, 16 });
    EXPECT_EQ(bar.view.tool, 1) << "clicking the selected tool keeps it";
    EXPECT_TRUE(bar.view.pending_actions.empty());
}

TEST(TimelineToolbar, ShuffleWorksInTheFrameOfItsClickAndShowsSelectedAfter) {
    Bar bar(1200);
    bar.settle();
    const std::optional<Rect> shuffle = bar.text("Shuffle");
    ASSERT_TRUE(shuffle);
    bar.click(shuffle->center());
    EXPECT_EQ(bar.settings.edit_mode, EditMode::Shuffle);
    EXPECT_TRUE(bar.mode_changed_inside) << "the canvas drawn after the bar already sees Shuffle";
    EXPECT_TRUE(bar.view.pending_actions.empty());
    // The selected segment is recognised by its exact fill and its width of 50, since its shape
    // carries no name.
    const Rgba selected = editors::at_opacity(Rgba::rgb(82, 160, 255), 0.85f);
    const auto fill = std::find_if(bar.shapes.begin(), bar.shapes.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.fill == selected && s.rect.width() == 50.0f;
    });
    ASSERT_NE(fill, bar.shapes.end());
    // Finding the fill is not enough, as it could belong to another mode; it must also lie under
    // the Shuffle label.
    EXPECT_TRUE(fill->rect.contains(shuffle->center()));
}

TEST(TimelineToolbar, TheEditModesAreWordsOfTheInterfaceAndFitTheirSegments) {
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    // The bar is built and recorded while French is active. The recorded shapes keep their texts,
    // so English can be restored before the checks.
    Bar bar(1200);
    bar.settle();
    editors::set_language(editors::InterfaceLanguage::English);
    for (const char* label : { "Libre", "Cascade", "Grille" }) {
        const std::optional<Rect> text = bar.text(label);
        ASSERT_TRUE(text) << label;
        // The limit of 48 keeps at least 2 points of the 50 wide segment free.
        EXPECT_LE(text->width(), 48.0f) << label << " overflows its 50 px segment";
    }
}

TEST(TimelineToolbar, TheSnapChipFlipsOnlySnap) {
    Bar bar(1200);
    bar.settle();
    const std::optional<Rect> snap = bar.text(editors::tr("Snap"));
    ASSERT_TRUE(snap);
    // The whole settings value is compared, so a click that also altered the edit mode or the grid
    // would fail.
    TimelineSettings expected = bar.settings;
    expected.snap = !expected.snap;
    bar.click(snap->center());
    EXPECT_EQ(bar.settings, expected);
    EXPECT_TRUE(bar.view.pending_actions.empty()) << "the chip writes the setting, it queues no action";
}

TEST(TimelineToolbar, CommandButtonsAndMenuRowsQueueTheirActionsButShowThePlayheadOnlyScrolls) {
    // Inline: the first clip command stands 11 past the grid box.
    Bar wide(1348);
    // The narrow bar serves as a ruler: its "»" stands where the wide bar's clip separator begins.
    Bar narrow(1158);
    narrow.settle();
    const std::optional<Rect> more = narrow.text(k_more);
    ASSERT_TRUE(more);
    wide.settle();
    // The label starts about 7 inside its button, so subtracting 7 gives the button's left edge;
    // 11 then skips the separator and 14 reaches the middle of the first clip button.
    wide.click({ more->min.x - 7.0f + 11.0f + 14.0f, 16 });
    EXPECT_EQ(wide.view.pending_actions, std::vector<Action>{ Action::Split });

    // From the "»" menu: the playhead a third into an 900 px view.
    narrow.view.samples_per_pixel = 10.0;
    // A third of 900 px is 300 px, or 3000 samples at 10 samples per pixel, so the view must
    // scroll to 48000 - 3000 = 45000.
    narrow.view.clip_area_width = 900.0f;
    narrow.playhead = 48000;
    narrow.click(more->center());
    const std::optional<Rect> row = narrow.text("Show the playhead");
    ASSERT_TRUE(row);
    narrow.click(row->center());
    EXPECT_TRUE(narrow.view.pending_actions.empty());
    EXPECT_DOUBLE_EQ(narrow.view.scroll_samples, 45000.0);
    EXPECT_FALSE(narrow.text("Show the playhead")) << "the row closed the menu";

    // Here the same sum gives 1000 - 3000 = -2000, which is held at 0.
    EXPECT_EQ(scroll_showing_playhead(1000, 10.0, 900.0f), 0.0) << "never before the start";
}

/** The icon `tool_button` paints in `box` of a recording: the one whose own
    shapes, painted alone into a box of that size, are exactly the shapes
    centred in it; none when no icon is. */
std::optional<std::uint8_t> shown_icon(const PaintRecording& bar, Rect box) {
    // A line or path is placed by its points, its rectangle being empty.
    const auto middle = [](const Shape& s) {
        if (s.points.empty())
            return s.rect.center();
        // Averages the points to get a centre that does not depend on the shape's rectangle.
        Vec2 sum{ 0, 0 };
        for (const Vec2& p : s.points)
            sum = { sum.x + p.x, sum.y + p.y };
        const auto n = static_cast<float>(s.points.size());
        return Vec2{ sum.x / n, sum.y / n };
    };
    // The strip's own background is centred somewhere along the bar too.
    std::vector<const Shape*> inside;
    for (const Shape& s : bar)
        if (box.contains(middle(s)) && s.rect.width() <= box.width() + 1.0f)
            inside.push_back(&s);
    const auto near = [&](Vec2 a, Vec2 b) {
        // The candidate icon is painted at the origin, so its points are shifted by the box's
        // corner before comparing; the small tolerance absorbs float rounding.
        return std::abs(a.x + box.min.x - b.x) < 0.01f && std::abs(a.y + box.min.y - b.y) < 0.01f;
    };
    Harness alone({ 100, 100 });
    for (std::uint8_t icon = 0; icon < k_tool_icon_count; ++icon) {
        const PaintRecording own = alone.record([&](editors::Ui& ui) {
            editors::Painter painter = ui.painter();
            paint_tool_icon(painter, { { 0, 0 }, box.size() }, icon, editors::white);
        });
        // The counts are compared first because std::equal then walks the second list as far as
        // the first one reaches; with fewer shapes there it would run past the end. The same holds
        // for the points inside each shape.
        const bool same = own.size() == inside.size() && std::equal(own.begin(), own.end(), inside.begin(), [&](
                                                                  const Shape& a, const Shape* b) {
            if (a.kind != b->kind || a.points.size() != b->points.size())
                return false;
            // Shapes without points are compared by both corners of their rectangle. Colour takes
            // no part, so an icon is recognised in any tint.
            return a.points.empty() ? near(a.rect.min, b->rect.min) && near(a.rect.max, b->rect.max)
                                    : std::equal(a.points.begin(), a.points.end(), b->points.begin(), near);
        });
        if (same)
            return icon;
    }
    return std::nullopt;
}

/** The lines of the tooltip shown with the pointer resting at `at`. */
std::vector<std::string> tooltip_lines(Bar& bar, Vec2 at) {
    std::string shown;
    bar.h.ui().set_clipboard([] { return std::string(); }, [&](const std::string& text) { shown = text; });
    bar.h.move_to(at);
    // The tooltip must already be showing before the logged frame, so the pointer is moved and the
    // bar settled first.
    bar.settle();
    // The toolkit's log sends what it renders, the tooltip's text among it,
    // to the clipboard once the tooltip's window ends.
    bar.h.frame([&](editors::Ui& ui) {
        ImGui::LogToClipboard();
        bar.body(ui);
        ImGui::LogFinish();
    });
    std::vector<std::string> lines;
    // The <= keeps the last piece: for "A\nB" the second pass starts at 2, finds no newline, takes
    // "B" up to size 3, and leaves start at 4. Empty text gives one empty line.
    for (std::size_t start = 0; start <= shown.size();) {
        const std::size_t end = std::min(shown.find('\n', start), shown.size());
        lines.push_back(shown.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(TimelineToolbar, EveryCommandButtonRunsTheActionItsIconAndTooltipName) {
    // Left to right, each button's icon and what that icon stands for.
    struct Button {
        std::uint8_t icon;
        std::string_view label;
    };
    // The order is that of the buttons on the bar, and the icon numbers do not follow it, so a
    // swapped pair of icons or actions would be noticed.
    constexpr Button buttons[] = {
        { 11, "Split at playhead" },      { 12, "Duplicate" },           { 13, "Delete" },
        { 14, "Heal separation" },        { 15, "Consolidate clips" },   { 16, "Strip silence\u2026" },
        { 17, "Process clips\u2026" },     { 21, "Go to start" },         { 19, "Go to previous marker" },
        { 18, "Add marker at playhead" }, { 20, "Go to next marker" },   { 22, "Go to end" },
        { 23, "Show the playhead" },
    };
    constexpr std::size_t clip_buttons = 7;
    // The narrow bar's "»" stands where the clip commands' separator begins.
    Bar narrow(1158);
    narrow.settle();
    const std::optional<Rect> more = narrow.text(k_more);
    ASSERT_TRUE(more);
    // Steps from the narrow bar's "»" to its left edge and over the separator and its gap, to
    // where the wide bar's first clip button begins.
    const float first_left = more->center().x - 11.0f + k_toolbar_separator_width + 2.0f;

    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        const Button& b = buttons[i];
        SCOPED_TRACE(b.label);
        // Each button 28 wide and 2 apart, the transport group after a separator.
        const float left = first_left + 30.0f * static_cast<float>(i) +
                           (i >= clip_buttons ? k_toolbar_separator_width + 2.0f : 0.0f);
        const Rect button{ { left, 4.0f }, { left + 28.0f, 28.0f } };
        // Each button gets a fresh bar, so neither queued actions nor scrolling carry over from
        // the previous one.
        Bar bar(1348);
        bar.view.samples_per_pixel = 10.0;
        bar.view.clip_area_width = 900.0f;
        bar.playhead = 48000;
        bar.settle();
        // The icon's box is 14 by 14, inset 7 at the sides and 5 above and below in the 28 by 24
        // button.
        EXPECT_EQ(shown_icon(bar.shapes, { { left + 7.0f, 9.0f }, { left + 21.0f, 23.0f } }), b.icon);
        const std::vector<std::string> tip = tooltip_lines(bar, button.center());
        EXPECT_NE(std::find(tip.begin(), tip.end(), b.label), tip.end()) << "the tooltip names it";
        bar.click(button.center());
        // Showing the playhead is the one button that queues nothing; it moves the view itself,
        // again to 48000 - 3000.
        if (b.icon == 23) {
            EXPECT_TRUE(bar.view.pending_actions.empty());
            EXPECT_DOUBLE_EQ(bar.view.scroll_samples, 45000.0);
        } else {
            // Must be fatal, because the next line reads the first action and an empty queue has
            // none.
            ASSERT_EQ(bar.view.pending_actions.size(), 1u);
            EXPECT_EQ(action_label(bar.view.pending_actions[0]), b.label);
        }
    }

    // Folded into the "»" menu, each row runs the action it names.
    for (const Button& b : buttons) {
        // This row queues no action to compare, and its scrolling from the menu is checked in an
        // earlier test.
        if (b.icon == 23)
            continue;
        SCOPED_TRACE(b.label);
        Bar folded(1158);
        folded.settle();
        folded.click(folded.text(k_more)->center());
        const std::optional<Rect> row = folded.text(b.label);
        ASSERT_TRUE(row);
        folded.click(row->center());
        ASSERT_EQ(folded.view.pending_actions.size(), 1u);
        EXPECT_EQ(action_label(folded.view.pending_actions[0]), b.label);
    }
}

TEST(TimelineToolbar, TheGridBoxShowsOneBarTranslatedAndTheFractionsAsTheyAre) {
    EXPECT_EQ(grid_label(0), editors::tr("1 bar"));
    // Only division 0 goes through translation. Divisions 1 to 5 give 1/2 to 1/32, each half the
    // one before, hence the index d - 1.
    const char* fractions[] = { "1/2", "1/4", "1/8", "1/16", "1/32" };
    for (GridDivision d = 1; d <= 5; ++d)
        EXPECT_EQ(grid_label(d), fractions[d - 1]);
}

TEST(ZoomGroup, TheZoomLawRunsFromTheClosestZoomAtTheRightToTheWidestAtTheLeft) {
    // The slider runs backwards in samples: 1 is 0.05 samples per pixel, the closest zoom, and 0
    // is 200000.
    EXPECT_NEAR(zoom_position(0.05), 1.0f, 1e-6);
    EXPECT_NEAR(zoom_position(200000.0), 0.0f, 1e-6);
    EXPECT_NEAR(zoom_at_position(1.0f), 0.05, 1e-9);
    EXPECT_NEAR(zoom_at_position(0.0f), 200000.0, 1e-6);
    EXPECT_EQ(zoom_at_position(1.5f), 0.05) << "clamped";

    TimelineView view;
    view.clip_area_width = 800.0f;
    view.samples_per_pixel = 100.0;
    view.scroll_samples = 100000.0;
    // The middle is sample 100000 + 400 × 100 = 140000. At 25 samples per pixel it stays in place
    // only if the scroll becomes 130000.
    const double middle = view.scroll_samples + 400.0 * view.samples_per_pixel;
    apply_zoom_position(view, zoom_position(25.0));
    EXPECT_NEAR(view.samples_per_pixel, 25.0, 1e-4) << "within the slider's single precision";
    EXPECT_NEAR(view.scroll_samples + 400.0 * view.samples_per_pixel, middle, 1e-9) << "the middle keeps its sample";
    // From here the middle is 1000 + 400 × 25 = 11000, while half the view at the widest zoom
    // covers 80 million samples, so the scroll would turn negative and is held at 0.
    view.scroll_samples = 1000.0;
    apply_zoom_position(view, 0.0f);
    EXPECT_EQ(view.scroll_samples, 0.0) << "never before the start";

    EXPECT_FLOAT_EQ(height_at_position(0.0f), 40.0f);
    EXPECT_NEAR(height_at_position(1.0f), 600.0f, 1e-3);
    // The height law is geometric, not linear: 72 is 1.8 times 40 and the whole range is a factor
    // of 15, so the position is ln 1.8 / ln 15, about 0.217. A linear law would give about 0.057.
    EXPECT_NEAR(height_position(72.0f), 0.217f, 5e-4);
    EXPECT_NEAR(height_at_position(height_position(72.0f)), 72.0f, 1e-3);
}

TEST(ZoomGroup, SlidersClickedAtTheirEndsGiveTheEndsOfTheirLaws) {
    Bar bar(1348);
    const float left = bar.zoom_group_left();
    // Waveforms, separator, Shorter tracks, then the 70 wide height slider.
    const float height_slider = left + 28 + 2 + 9 + 2 + 28 + 2;
    // Steps over the height slider, Taller tracks' place, a separator and one more button, each
    // followed by a gap of 2.
    const float zoom_slider = height_slider + 70 + 2 + 28 + 2 + 9 + 2 + 28 + 2;
    bar.settle();
    const auto knob_x = [&] {
        // The position filter skips the height slider's knob, which lies further left; -1 means
        // that no knob was painted.
        for (const Shape& s : bar.shapes)
            if (s.kind == Shape::Kind::Circle && s.rounding == 5.5f && s.rect.center().x > zoom_slider)
                return s.rect.center().x;
        return -1.0f;
    };
    // The knob travels from 5 to 105 inside the slider, so clicks at 108 and 1 fall beyond its
    // ends and must still give the exact limits.
    bar.click({ zoom_slider + 108, 16 });
    EXPECT_NEAR(bar.view.samples_per_pixel, 0.05, 1e-9);
    EXPECT_FLOAT_EQ(knob_x(), zoom_slider + 105) << "at the right end of its track";
    bar.click({ zoom_slider + 1, 16 });
    EXPECT_NEAR(bar.view.samples_per_pixel, 200000.0, 1e-6);
    EXPECT_FLOAT_EQ(knob_x(), zoom_slider + 5);
    EXPECT_GE(bar.view.scroll_samples, 0.0);

    bar.click({ height_slider + 1, 16 });
    EXPECT_FLOAT_EQ(bar.view.track_height, 40.0f);
    bar.click({ height_slider + 69, 16 });
    EXPECT_NEAR(bar.view.track_height, 600.0f, 1e-3);
    // Four slider clicks have changed the view by now without queuing a single action; the buttons
    // clicked next do the reverse, and their actions queue in click order.
    EXPECT_TRUE(bar.view.pending_actions.empty());

    bar.click({ left + 28 + 2 + 9 + 2 + 14, 16 }); // Shorter tracks
    bar.click({ bar.width - 6 - 14, 16 });         // Zoom to the selection
    EXPECT_EQ(bar.view.pending_actions, (std::vector<Action>{ Action::ShorterTracks, Action::ZoomToSelection }));
}

TEST(ZoomGroup, TheWaveformResetAndTheCurrentGridRowChangeNothingBeforeTheDispatcher) {
    Bar bar(1348);
    // A value away from the default of 1, so that a reset carried out by the bar itself would be
    // visible.
    bar.view.waveform_zoom = 8.0f;
    bar.settle();
    bar.click({ bar.zoom_group_left() + 14, 16 });
    const std::optional<Rect> reset = bar.text(editors::tr("Waveform zoom reset"));
    ASSERT_TRUE(reset) << "the popup opened below the button";
    // The buttons end at y = 28, so a row starting there or lower belongs to the popup and not to
    // the bar.
    EXPECT_GE(reset->min.y, 28.0f);
    bar.click(reset->center());
    EXPECT_EQ(bar.view.pending_actions, std::vector<Action>{ Action::WaveformZoomReset });
    EXPECT_EQ(bar.view.waveform_zoom, 8.0f);
}

TEST(TimelineToolbar, TheSelectedEditModeSegmentShowsTheAccentOverTheWell) {
    editors::testing::PixelRenderer renderer;
    // Without a working renderer there are no pixels to read, so the test is skipped and not
    // failed.
    if (!renderer.ready())
        GTEST_SKIP() << renderer.error();
    Bar bar(1200);
    bar.settle();
    const std::optional<Rect> slip = bar.text("Slip");
    ASSERT_TRUE(slip);
    renderer.render(bar.h, [&](editors::Ui& ui) { bar.body(ui); });
    // Inside the segment, clear of its label and its rounded corners.
    const Rgba px = renderer.pixel(static_cast<int>(slip->min.x) - 8, 10);
    // The accent 82, 160, 255 at 0.85 contributes 69.7, 136 and 216.75; the remaining 3 to 4 in
    // each channel come from the dark well showing through.
    EXPECT_NEAR(px.r, 73, 1);
    EXPECT_NEAR(px.g, 139, 1);
    EXPECT_NEAR(px.b, 221, 1);
}

} // namespace
} // namespace orvella::ui
