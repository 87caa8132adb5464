// The transport row's status part and the bar around it: which chips a
// row of a given width shows, their texts and colours, the "Reduce"
// button, the bar's side spaces and the playhead it hands the row.

#include "transport/transport_bar.hpp"
#include "transport/transport_display.hpp"

#include "orvella/ui/document/document.hpp"
#include "support/drawn_glyphs.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/engine/engine.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace orvella::ui {
namespace {

using editors::Shape;
using editors::testing::Harness;
using editors::testing::text_shape;

// The defaults stand for a readable disk and an armed track. 7200 seconds is what the row shows as
// "2 h 0 min free".
TransportStatus armed_status(float latency_ms, std::uint64_t mode = 1) {
    TransportStatus status;
    status.mode = mode;
    status.monitoring_latency_ms = latency_ms;
    status.buffer_size = 128;
    status.seconds_left = 7200;
    return status;
}

TEST(TransportStatusPart, TheRoomLeftDecidesWhichChipsShow) {
    struct Case {
        float room;
        std::uint64_t mode;
        StatusShown shown;
    };
    // Both limits are exclusive: exactly 540 points still shows nothing and exactly 750 still
    // shows the shorter set. The rows at 750.5 differ only in mode, which isolates the effect of
    // an unreadable disk.
    const Case cases[] = {
        { 540.0f, 1, {} },
        { 540.5f, 1, { true, false, false, true } },
        { 750.0f, 1, { true, false, false, true } },
        { 750.5f, 1, { true, true, true, true } },
        { 750.5f, 0, { true, true, false, true } }, // the disk could not be read
        { 2000.0f, 2, {} },                        // nothing armed
    };
    for (const Case& c : cases)
        EXPECT_EQ(status_shown(armed_status(7.0f, c.mode), c.room, 1.0f, false), c.shown) << c.room << " " << c.mode;
    // The meter's room grows with the scale.
    EXPECT_EQ(status_shown(armed_status(7.0f), 704.0f, 1.4f, false), StatusShown{});
    // Only part of the limit scales. 540 at scale 1 and 704 at 1.4 fit 130 fixed points plus 410
    // that grow: 130 + 410 × 1.4 = 704.
    EXPECT_TRUE(status_shown(armed_status(7.0f), 704.5f, 1.4f, false).monitoring);
}

TEST(TransportStatusPart, ChipTextsAndColours) {
    // The colour follows the measured value, not the printed one: 5.0 and 5.01 both read "5.0" but
    // are green and amber. Both limits, 5 and 10, belong to the better colour. 4.25 is an exact
    // tie in binary and prints as 4.2, while the float nearest 10.05 lies just above it and prints
    // as 10.1.
    const std::tuple<float, const char*, editors::Rgba> latencies[] = {
        { 4.25f, "Monitoring 4.2 ms", k_status_green }, { 5.0f, "Monitoring 5.0 ms", k_status_green },
        { 5.01f, "Monitoring 5.0 ms", k_status_amber }, { 10.0f, "Monitoring 10.0 ms", k_status_amber },
        { 10.05f, "Monitoring 10.1 ms", k_status_red },
    };
    for (const auto& [ms, text, colour] : latencies)
        EXPECT_EQ(monitoring_chip(ms), (ChipLook{ text, colour })) << ms;

    EXPECT_EQ(dropouts_chip(0), (ChipLook{ "0 dropout(s)", k_status_green }));
    EXPECT_EQ(dropouts_chip(3), (ChipLook{ "3 dropout(s)", k_status_red }));

    // Under 600 seconds is red, under 3600 amber, and from there on green. Minutes are cut, not
    // rounded: 3599 s is 59 min, and the 125 s beyond seven hours count as 2 min.
    const std::tuple<std::uint64_t, const char*, editors::Rgba> disks[] = {
        { 3599, "59 min free", k_status_amber }, { 3600, "1 h 0 min free", k_status_green },
        { 599, "9 min free", k_status_red },     { 600, "10 min free", k_status_amber },
        { 7 * 3600 + 125, "7 h 2 min free", k_status_green },
    };
    for (const auto& [seconds, text, colour] : disks)
        EXPECT_EQ(disk_chip(seconds), (ChipLook{ text, colour })) << seconds;
}

TEST(TransportStatusPart, ReduceIsOfferedAboveFiveMillisecondsUnlessAlreadyAtTheLeast) {
    // Latency is tested first by itself: at exactly 5 ms even a buffer of 1024 earns no offer.
    // Above that, a buffer of 64 rules the offer out only together with the last argument; either
    // one alone leaves it standing.
    EXPECT_FALSE(offers_reduce(5.0f, 1024, false));
    EXPECT_TRUE(offers_reduce(5.1f, 64, false));
    EXPECT_FALSE(offers_reduce(7.0f, 64, true));
    EXPECT_TRUE(offers_reduce(7.0f, 128, true));
}

TEST(TransportBar, SideSpacesAndPanelHeightFollowTheScale) {
    EXPECT_FLOAT_EQ(transport_side_space(1.0f), 5.0f);
    EXPECT_FLOAT_EQ(transport_side_space(1.4f), 7.0f);
    // The height is the 40-point row plus a side space above and below: 40 + 2 × 5 = 50, and at
    // 1.4 it is 56 + 2 × 7 = 70.
    EXPECT_FLOAT_EQ(transport_panel_height(1.0f), 50.0f);
    EXPECT_FLOAT_EQ(transport_panel_height(1.4f), 70.0f);
}

// One transport bar at scale 1 in a window of the given width. The members are initialised before
// the constructor's body runs, so the edit there works on a finished document.
struct RowFixture {
    explicit RowFixture(float width) : h({ width, 80.0f }) {
        document.history.edit("Arm", std::nullopt, [](Project& p) {
            Track t;
            t.id = 1;
            t.armed = true;
            p.tracks.emplace_back(std::move(t));
            // Track 1 was added by hand, so the next free id has to move past it.
            p.next_id = 2;
        });
    }
    Harness h;
    Document document = Document::untitled(AppFolders{});
    Counter counter{};
    std::vector<Binding> bindings{};
    std::vector<Action> actions{};
    TransportStatus status = armed_status(7.0f);

    TransportBarInputs inputs() {
        // The inputs are pointers into the fixture, so what a test changes in status or document
        // shows in the next frame, and the fixture must outlive the inputs.
        return { &document, &bindings, false, &actions, &status, &counter, 1.0f };
    }
    editors::PaintRecording draw() {
        return h.record([&](editors::Ui& ui) { transport_bar(ui, inputs()); });
    }
};

std::vector<std::string> texts(const editors::PaintRecording& shapes) {
    // The texts come back in paint order, one entry for each text shape, repeats included.
    std::vector<std::string> found;
    for (const Shape& shape : shapes)
        if (shape.kind == Shape::Kind::Text)
            found.push_back(shape.text);
    return found;
}

bool shows(const editors::PaintRecording& shapes, std::string_view text) {
    const auto all = texts(shapes);
    // The whole text has to match: looking for "DSP" does not find a longer text that contains it.
    return std::find(all.begin(), all.end(), text) != all.end();
}

TEST(TransportBar, AWideRowShowsEveryChipAndReduceQueuesItsAction) {
    RowFixture f(1900.0f);
    // The load well needs a stream, so "DSP" is painted only because of this line.
    f.status.stream = StreamLoad{ 2, 0.3f, 0.3f };
    const auto shapes = f.draw();
    for (const char* text : { "Monitoring 7.0 ms", "0 dropout(s)", "2 h 0 min free", "DSP", "LUFS short-term" })
        EXPECT_TRUE(shows(shapes, text)) << text;

    // "Reduce" follows the disk chip.
    const auto disk = std::find_if(shapes.begin(), shapes.end(),
                                   [](const Shape& s) { return s.kind == Shape::Kind::Text && s.text == "2 h 0 min free"; });
    ASSERT_NE(disk, shapes.end());
    // The chip pads its text by 8 points on the right; 4 and 20 more land inside the button that
    // follows.
    const editors::Vec2 reduce{ disk->rect.max.x + 8.0f + 4.0f + 20.0f, disk->rect.center().y };
    f.h.move_to(reduce);
    f.h.frames_until_idle([&](editors::Ui& ui) { transport_bar(ui, f.inputs()); });
    f.h.click(reduce);
    f.h.frames_until_idle([&](editors::Ui& ui) { transport_bar(ui, f.inputs()); });
    // Comparing the whole list also shows that one click queues one action, although the row is
    // drawn for several frames.
    EXPECT_EQ(f.actions, std::vector<Action>{ Action::ReduceLatency });
}

TEST(TransportBar, ANarrowRowDropsTheChipsBeforeTheMeter) {
    // The status is the same as in the wide row, so it is the width that removes the chips here.
    RowFixture f(1000.0f);
    const auto shapes = f.draw();
    EXPECT_FALSE(shows(shapes, "Monitoring 7.0 ms"));
    EXPECT_TRUE(shows(shapes, "LUFS short-term"));
    EXPECT_FALSE(shows(shapes, "DSP")); // no stream, no load well
}

TEST(TransportFolds, ARowTooNarrowFoldsTheTempoThenTheLoadThenTheSwitchesThenTheCounter) {
    struct Case {
        float width;
        float scale;
        bool with_load;
        TransportFolds folds;
    };
    constexpr TransportFolds none{};
    constexpr TransportFolds tempo{ .tempo = true };
    constexpr TransportFolds tempo_load{ .tempo = true, .load = true };
    // Designated initialisers must follow the struct's declaration order, so switches stands
    // before tempo although the tempo folds first.
    constexpr TransportFolds tempo_switches{ .switches = true, .tempo = true };
    constexpr TransportFolds three{ .switches = true, .tempo = true, .load = true };
    // Without a load well there is nothing to fold, so load stays false even when the rest has
    // gone.
    constexpr TransportFolds all_but_load{ .switches = true, .counter = true, .tempo = true };
    constexpr TransportFolds all{ .switches = true, .counter = true, .tempo = true, .load = true };
    // The widths come in pairs one point apart, on either side of each limit. Folding the tempo
    // gains 188 points (1108 to 920), so with the 122-point load well the limits 1230 and 1042 are
    // the same distance apart. Once the load is folded too, the limits are again those of a row
    // without it: 920 and 730. At scale 1.4, 784 points are worth only 560, below 730, while 2000
    // exceeds 1230 × 1.4 = 1722.
    const Case cases[] = {
        // 830 points of groups, 10 to the meter, 268 of meter: the row as
        // it always was from 1108 points on.
        { 1108.0f, 1.0f, false, none },
        { 1107.0f, 1.0f, false, tempo },
        // The counter, 44 points of menu button, then the meter.
        { 920.0f, 1.0f, false, tempo },
        { 919.0f, 1.0f, false, tempo_switches },
        // The smallest window's row.
        { 784.0f, 1.0f, false, tempo_switches },
        { 730.0f, 1.0f, false, tempo_switches },
        { 729.0f, 1.0f, false, all_but_load },
        { 100.0f, 1.0f, false, all_but_load },
        // The load well's 122 points go before the switches.
        { 1230.0f, 1.0f, true, none },
        { 1229.0f, 1.0f, true, tempo },
        { 1042.0f, 1.0f, true, tempo },
        { 1041.0f, 1.0f, true, tempo_load },
        { 920.0f, 1.0f, true, tempo_load },
        { 919.0f, 1.0f, true, three },
        { 784.0f, 1.0f, true, three },
        { 729.0f, 1.0f, true, all },
        // The large transport at the smallest window keeps the buttons.
        { 784.0f, 1.4f, true, all },
        { 2000.0f, 1.4f, true, none },
    };
    for (const Case& c : cases)
        EXPECT_EQ(transport_folds(c.width, c.scale, c.with_load), c.folds)
            << c.width << " at " << c.scale << (c.with_load ? " with the load well" : "");
}

/** The row's wells and frames: the rectangles 40 and 38 points high. */
std::vector<editors::Rect> groups_of(const editors::PaintRecording& shapes) {
    // The heights are those of scale 1, the scale RowFixture draws at; at another scale nothing
    // would be found.
    std::vector<editors::Rect> found;
    for (const Shape& s : shapes)
        if (s.kind == Shape::Kind::Rect &&
            (std::abs(s.rect.height() - 40.0f) < 0.01f || std::abs(s.rect.height() - 38.0f) < 0.01f))
            found.push_back(s.rect);
    return found;
}

TEST(TransportBar, ANarrowRowKeepsEveryGroupApartAndTheFoldedOnesInItsMenu) {
    struct Case {
        float width;
        bool stream;
        bool menu;
    };
    const Case cases[] = {
        { 1108.0f, false, false }, { 1107.0f, false, true }, { 784.0f, false, true },
        { 1230.0f, true, false },  { 784.0f, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        RowFixture f(c.width);
        if (c.stream)
            f.status.stream = StreamLoad{ 2, 0.3f, 0.3f };
        const auto shapes = f.draw();
        const std::vector<editors::Rect> groups = groups_of(shapes);
        // Without this an empty list would pass the loops below, which then would compare nothing.
        ASSERT_GE(groups.size(), 4u);
        for (std::size_t i = 0; i < groups.size(); ++i) {
            EXPECT_GE(groups[i].min.x, 0.0f);
            EXPECT_LE(groups[i].max.x, c.width);
            // Each pair is compared once. Groups may touch but not overlap, whichever of the two
            // lies further left.
            for (std::size_t j = i + 1; j < groups.size(); ++j)
                EXPECT_TRUE(groups[i].max.x <= groups[j].min.x || groups[j].max.x <= groups[i].min.x)
                    << "groups " << i << " and " << j << " overlap";
        }
        // The menu button must appear exactly when something is folded. As the tempo is the first
        // to go, "BPM" is in the row exactly when the button is not.
        EXPECT_EQ(text_shape(shapes, "\u00BB") != nullptr, c.menu);
        EXPECT_EQ(text_shape(shapes, "BPM") != nullptr, !c.menu) << "the tempo panel is in the row or the menu";
    }
}

/** The fill of the row's "»" button, or none when the row has none. */
std::optional<editors::Rgba> folded_groups_fill(const editors::PaintRecording& rec) {
    const Shape* glyph = text_shape(rec, "\u00BB");
    if (glyph == nullptr)
        return std::nullopt;
    // The button is recognised by its 26-point height and by spanning the glyph from side to side,
    // which rules out the taller wells.
    const auto button = std::find_if(rec.begin(), rec.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Rect && std::abs(s.rect.height() - 26.0f) < 0.01f &&
               s.rect.min.x <= glyph->rect.min.x && s.rect.max.x >= glyph->rect.max.x;
    });
    // A glyph without such a rectangle gives a default colour, so that nullopt keeps the single
    // meaning of no button in the row.
    return button == rec.end() ? editors::Rgba{} : button->fill;
}

// The button speaks for the switches only when they are folded into its
// menu: a switch on in the row, beside a folded tempo panel, lights nothing.
TEST(TransportBar, TheFoldedGroupsButtonLightsOnlyForASwitchFoldedIntoItsMenu) {
    struct Case {
        const char* what;
        float width;
        bool stream;
        bool metronome;
        bool punch;
        bool lit;
    };
    // The last two cases have a switch on while the switches still stand in the row: 1107 folds
    // only the tempo, and 1041 with a stream folds the tempo and the load. The others use 784,
    // where the switches are folded.
    const Case cases[] = {
        { "switches folded, every switch off", 784.0f, true, false, false, false },
        { "switches folded, the metronome on", 784.0f, true, true, false, true },
        { "switches folded, the punch range on", 784.0f, false, false, true, true },
        { "only the tempo folded, the metronome on", 1107.0f, false, true, false, false },
        { "the tempo and the load folded, the punch range on", 1041.0f, true, false, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RowFixture f(c.width);
        if (c.stream)
            f.status.stream = StreamLoad{ 2, 0.3f, 0.3f };
        f.document.history.project.metronome.enabled = c.metronome;
        if (c.punch)
            f.document.history.project.punch_range = SampleRange{ 0, 48000 };
        const auto shapes = f.draw();
        // The table's widths are 784, 1041 and 1107, so 1000 separates the rows with folded
        // switches from the others. This confirms each case's layout before the colour is judged.
        EXPECT_EQ(shows(shapes, "REF"), c.width > 1000.0f) << "the switches are in the row or the menu";
        const std::optional<editors::Rgba> fill = folded_groups_fill(shapes);
        ASSERT_TRUE(fill) << "no \u00BB in the row";
        // The accent at 0.85 opacity is also the fill of a lit switch, taken here from the palette
        // of the Ui that drew the row.
        const editors::Rgba accent = editors::at_opacity(editors::ui_palette(f.h.ui()).accent, 0.85f);
        EXPECT_EQ(*fill == accent, c.lit);
    }
}

TEST(TransportBar, TheMenuOfFoldedGroupsHoldsThemWorking) {
    RowFixture f(784.0f);
    f.status.stream = StreamLoad{ 2, 0.3f, 0.3f };
    const auto body = [&](editors::Ui& ui) { transport_bar(ui, f.inputs()); };
    auto shapes = f.draw();
    // Points into shapes, so it is used for the click before shapes is assigned again.
    const Shape* more = text_shape(shapes, "\u00BB");
    ASSERT_NE(more, nullptr);
    f.h.click(more->rect.center());
    f.h.frames_until_idle(body);
    const ImDrawData* data = f.h.frame(body);
    // Recorded anew with the menu open, which leaves the earlier pointer into shapes invalid.
    shapes = f.draw();
    // The switches, the tempo panel with its TAP and the load well.
    for (const char* text : { "REF", "BPM", "Signature", "DSP" })
        EXPECT_NE(text_shape(shapes, text), nullptr) << text;
    EXPECT_EQ(test::drawn_text(data, "TAP").size(), 1u);
    const Shape* reference = text_shape(shapes, "REF");
    ASSERT_NE(reference, nullptr);
    // Loop: the first symbol button on the switches' line.
    const auto loop = std::find_if(shapes.begin(), shapes.end(), [&](const Shape& s) {
        // The transport's own symbol buttons are 30 points wide too, so the height of "REF" is
        // used to keep to the switches' line; the first match in paint order is the loop switch.
        return s.kind == Shape::Kind::Rect && std::abs(s.rect.width() - 30.0f) < 0.01f &&
               std::abs(s.rect.center().y - reference->rect.center().y) < 1.0f;
    });
    ASSERT_NE(loop, shapes.end());
    f.h.click(loop->rect.center());
    f.h.frames_until_idle(body);
    // The list holds the switch's action alone, so opening the menu must queue nothing.
    EXPECT_EQ(f.actions, std::vector<Action>{ Action::ToggleLoop });
}

TEST(TransportBar, ThePlayheadComesAtTheProjectsRate) {
    editors::testing::Harness h{ { 200, 60 } };
    Document document = Document::untitled(AppFolders{});
    document.poll();
    engine::Engine* engine = document.engine->handle();
    ASSERT_NE(engine, nullptr);
    // The engine counts in the stream's rate: position 44100 at 44100 Hz is one second, which is
    // 48000 samples at the project's rate. Different rates are needed here, as equal ones would
    // hide a missing conversion.
    engine->project_rate = 48000;
    engine->stream_rate = 44100;
    engine->position = 44100;
    // Only the document is given; the context has to be made without bindings, actions, status or
    // counter.
    TransportBarInputs in{ &document, nullptr, false, nullptr, nullptr, nullptr, 1.0f };
    TransportContext context;
    h.frame([&](editors::Ui& ui) { context = make_transport_context(ui, in); });
    EXPECT_EQ(context.playhead, 48000u);

    // Play shows playing only while a stream runs: without one nothing moves.
    engine->playing = true;
    engine->transport->playing.store(true);
    h.frame([&](editors::Ui& ui) { context = make_transport_context(ui, in); });
    EXPECT_TRUE(context.playing);
    // A copy, so that the last part below can go on using the inputs with the stream running.
    TransportBarInputs silent = in;
    silent.stream_running = false;
    h.frame([&](editors::Ui& ui) { context = make_transport_context(ui, silent); });
    EXPECT_FALSE(context.playing);

    // Without an engine the position the document kept is shown.
    document.engine.reset();
    // The kept position is already in the project's samples, so 1234 must come through
    // unconverted, and the playing flag with it.
    document.transport = TransportView{ true, 1234, 0 };
    h.frame([&](editors::Ui& ui) { context = make_transport_context(ui, in); });
    EXPECT_EQ(context.playhead, 1234u);
    EXPECT_TRUE(context.playing);
}

} // namespace
} // namespace orvella::ui
