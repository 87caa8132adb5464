// The Rack's channel strip unit drawn headless: its meters, its curve
// against the strip processor's own response, the console of a clip's
// chain, the order a dropped tile makes, and a chain without a strip.
#include "mixer/rack/channel_strip_unit.hpp"
#include "mixer/strip_operations.hpp"

#include "mixer/channel_response.hpp"
#include "mixer/console_menu.hpp"
#include "support/document_fixture.hpp"

#include "orvella/dsp/channel.hpp"
#include "orvella/dsp/processor_registry.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {
namespace {

using editors::Rect;
using editors::Shape;
using editors::testing::Harness;

// The readings come in as a vector that may be shorter than the section needs, and the result is a
// share from 0 to 1 that the meter can fill without further checks.
TEST(ChannelUnit, MetersFillByTheirReadings) {
    struct Case {
        const char* name;
        std::size_t section;
        std::vector<float> meters;
        float fraction;
    };
    // The results fit a full scale of 24 dB for section 2, read from the second value, and 40 dB
    // for section 1, read from the first: 6 / 24 and 10 / 40 both give 0.25. A reduction of 30 dB
    // would be 1.25 and is held at 1, and a positive reading is held at 0.
    const Case cases[] = {
        { "a compressor reducing by 30 dB fills its meter", 2, { 0.0f, -30.0f }, 1.0f },
        { "6 dB of gain change fills a quarter", 2, { 0.0f, -6.0f }, 0.25f },
        { "a gate at -10 dB fills a quarter", 1, { -10.0f, 0.0f }, 0.25f },
        { "a gate beyond 40 dB fills it", 1, { -55.0f }, 1.0f },
        { "a gate reading above 0 is empty", 1, { 3.0f }, 0.0f },
        { "missing values read 0", 2, {}, 0.0f },
        { "a NaN reads 0", 1, { std::nanf("") }, 0.0f },
        { "the EQ has no meter", 3, { -20.0f, -20.0f }, 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(module_meter_fraction(c.section, c.meters), c.fraction);
    }
}

// The strip's parameters in descriptor order with some set by name.
std::vector<float> strip_values(std::initializer_list<std::pair<std::string_view, float>> set) {
    // The result must stay in descriptor order, because callers pass its values on by index.
    const dsp::ProcessorDescriptor* d = dsp::find_descriptor("channel");
    std::vector<float> values;
    for (const dsp::ParamSpec& spec : d->params) {
        float v = spec.default_value;
        // An id that matches no parameter changes nothing, so a misspelt name leaves the default
        // in place. When an id is given twice the later value wins, as the search does not stop at
        // a match.
        for (const auto& [id, value] : set)
            if (spec.id == id)
                v = value;
        values.push_back(v);
    }
    return values;
}

// The drawn curve is checked against a second strip set up here with the same values, so the
// expected numbers come from the processor and not from the drawing code.
TEST(ChannelUnit, TheCurveIsTheStripsOwnResponseClampedTo18Db) {
    const std::vector<float> values = strip_values({ { "filters", 1 },
                                                     { "eq", 1 },
                                                     { "hpf", 400 },
                                                     { "hmf_freq", 8000 },
                                                     { "hmf_gain", 15 },
                                                     { "high_freq", 2000 },
                                                     { "high_gain", 15 },
                                                     { "character", 2 } });
    // The area is 400 wide and 96 high with its middle at y = 20 + 48 = 68, which is where 0 dB
    // falls in the check below.
    const Rect area{ { 10, 20 }, { 410, 116 } };
    const UnitCurve curve =
        channel_unit_curve(channel_response_db(values, k_unit_curve_points), area);

    dsp::Channel strip;
    strip.prepare(48000, 64);
    const dsp::ProcessorDescriptor* d = dsp::find_descriptor("channel");
    // Parameters are set by index, which works because strip_values pushed one value per
    // descriptor entry in the same order.
    for (std::size_t i = 0; i < d->params.size(); ++i)
        strip.set_param(i, values[i]);
    // These two flags prove that the chosen settings really leave the range on both sides. Without
    // them the test would still pass with no clamping at all if the response stayed within 18 dB.
    bool clamped_high = false, clamped_low = false;
    for (std::size_t j = 0; j < curve.size(); ++j) {
        // The points are spaced evenly in the logarithm of the frequency over three decades: point
        // 0 is 20 Hz, point 80 about 632 Hz and point 160 is 20000 Hz.
        const double hz = 20.0 * std::pow(1000.0, static_cast<double>(j) / 160.0);
        const double db = strip.response_db(hz);
        clamped_high = clamped_high || db > 18.0;
        clamped_low = clamped_low || db < -18.0;
        const float shown = static_cast<float>(std::clamp(db, -18.0, 18.0));
        // A full 18 dB takes 45% of the height, 43.2 points, so +18 dB lies at y = 24.8 and -18 dB
        // at 111.2. That leaves 4.8 points free above and below the curve.
        EXPECT_NEAR(curve[j].y, 68.0f - shown / 18.0f * 0.45f * 96.0f, 1e-3f) << j;
        EXPECT_NEAR(curve[j].x, 10.0f + 400.0f * static_cast<float>(j) / 160.0f, 1e-3f) << j;
    }
    EXPECT_EQ(curve.back().x, 410.0f);
    EXPECT_TRUE(clamped_low) << "the high pass goes below the range";
    EXPECT_TRUE(clamped_high) << "the two boosts go above it";
}

// One key is asked for three different sets of values within a single frame. The kept result must
// therefore depend on the values and not just on the key or the frame, or the second call would
// get the flat curve back.
TEST(ChannelUnit, AKeptCurveFollowsEveryChangeOfTheValues) {
    Harness h({ 200, 100 });
    const ImGuiID key = 77;
    const std::vector<float> flat = strip_values({});
    const std::vector<float> boosted = strip_values({ { "eq", 1 }, { "low_gain", 12 } });
    std::vector<double> first, second, again;
    h.frame([&](editors::Ui& ui) {
        first = kept_channel_response_db(ui, key, flat, 9);
        second = kept_channel_response_db(ui, key, boosted, 9);
        again = kept_channel_response_db(ui, key, flat, 9);
    });
    EXPECT_EQ(first, channel_response_db(flat, 9));
    EXPECT_EQ(second, channel_response_db(boosted, 9));
    EXPECT_EQ(again, first);
    // This shows that the two sets of values give clearly different curves. If they did not, a
    // stale result would pass the comparisons above.
    EXPECT_GT(second.front(), first.front() + 6.0);
}

// The character shown is taken from the project's console for tracks and the master, while a
// clip's chain reads 0 whatever the console is.
TEST(ChannelUnit, TheDisplayValuesTakeTheConsoleExceptOnAClip) {
    Project p = Project::create("Song", 48000);
    const std::uint64_t track = p.add_track("Keys");
    p.console = Console{ ConsoleModel::Discrete, 40.0f };
    const auto character = [&](ChainOwner owner) {
        const dsp::ProcessorDescriptor* d = dsp::find_descriptor("channel");
        const auto values = channel_display_values(p, owner, nullptr);
        for (std::size_t i = 0; i < d->params.size(); ++i)
            if (d->params[i].id == "character")
                return values[i];
        // A descriptor without this parameter gives -1, which none of the expectations below
        // accept, so a renamed id fails the test.
        return -1.0f;
    };
    EXPECT_EQ(character(ChainOwner::track(track)), 3.0f);
    EXPECT_EQ(character(ChainOwner::master()), 3.0f);
    // No clip was added to this project, so the id 99 names nothing and the answer rests on the
    // kind of owner alone.
    EXPECT_EQ(character(ChainOwner::clip(99)), 0.0f);
    // An amount of 0 counts as no console even though the model is still Discrete.
    p.console.amount = 0.0f;
    EXPECT_EQ(character(ChainOwner::master()), 0.0f);
}

TEST(ChannelUnit, ADroppedTileGoesAfterTheCentresLeftOfThePointer) {
    // Five tiles 100 wide, 10 apart: centres at 50, 160, 270, 380, 490.
    std::array<Rect, 5> slots{};
    for (std::size_t i = 0; i < slots.size(); ++i)
        slots[i] = Rect::from_min_size({ 110.0f * static_cast<float>(i), 0.0f }, { 100.0f, 90.0f });
    // An order lists the modules by position, so slots[i] is the place of order[i] and not of
    // module i. The decoded case below tells the two apart.
    const ChannelOrder base{ 0, 1, 2, 3, 4 };
    struct Case {
        const char* name;
        ChannelOrder order;
        std::size_t dragged;
        float x;
        ChannelOrder after;
    };
    // The dragged tile's own centre does not count. In the decoded order 4, 3, 2, 1, 0 a pointer
    // at 300 has the centres 50, 160 and 270 to its left, but 50 belongs to the dragged tile 4.
    // Two remain, so it goes in after 3 and 2.
    const Case cases[] = {
        { "the EQ onto the left half of the first tile", base, 3, 20.0f, { 3, 0, 1, 2, 4 } },
        { "the filters past the end", base, 0, 900.0f, { 1, 2, 3, 4, 0 } },
        { "dropped where it is", base, 2, 270.0f, base },
        { "a pointer on a centre does not count it", base, 4, 160.0f, { 0, 4, 1, 2, 3 } },
        { "in a decoded order", channel_order_from_code(119.0f), 4, 300.0f, { 3, 2, 4, 1, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(module_drop_order(c.order, c.dragged, slots, c.x), c.after);
    }
    // The code is the rank of the order among all 120 in rising sequence. A leading 3 skips three
    // blocks of 4! = 24 orders and the rest is already rising, so the code is 72. The last rank,
    // 119, is the fully reversed order used above.
    EXPECT_EQ(channel_order_code(module_drop_order(base, 3, slots, 20.0f)), 72.0f);
}

struct Unit {
    test::Rig rig;
    // The document is optional so that the constructor can finish the project first. It is
    // declared after the rig whose environment it is created with, so it is also destroyed before
    // it.
    std::optional<Document> document;
    PaneState view = mixer_windows(nullptr);
    Harness harness{ { 1000, 200 } };
    std::uint64_t track = 0, clip = 0;

    Unit() {
        Project p = Project::create("Song", 48000);
        track = p.add_track("Keys");
        p.console = Console{ ConsoleModel::Iron, 50.0f };
        Clip c;
        // The id is kept in the fixture as well, because the project is moved into the document
        // below and the tests still need to name the clip.
        c.id = clip = p.alloc_id();
        c.name = "Take";
        c.length = 48000;
        // The clip's chain has an equalizer but no channel strip, and the track gets no inserts at
        // all.
        c.inserts = { Insert{ .id = p.alloc_id(), .effect = "eq" } };
        track_make_mut(p.tracks[0]).clips = { c };
        document.emplace(
            Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
    }
    editors::PaintRecording record(ChainOwner owner) {
        return harness.record([&](editors::Ui& ui) {
            ImGui::SetCursorScreenPos({ 26, 8 });
            // The child window has a fixed place and size inside the 1000 by 200 frame, so
            // recordings from different tests are laid out alike.
            ImGui::BeginChild("unit", { 948, 132 });
            channel_strip_section(ui, view, *document, owner);
            ImGui::EndChild();
        });
    }
};

bool painted(const editors::PaintRecording& shapes, std::string_view text) {
    // The whole text must match, so looking for "EQ" does not find a longer text that contains it.
    return std::any_of(shapes.begin(), shapes.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Text && s.text == text;
    });
}

// The curve: the one path of 161 points.
const Shape* curve_of(const editors::PaintRecording& shapes) {
    // The pointer returned points into the recording, so the caller has to keep the recording in a
    // variable while it uses the curve.
    const auto it = std::find_if(shapes.begin(), shapes.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Path && s.points.size() == k_unit_curve_points;
    });
    return it != shapes.end() ? &*it : nullptr;
}

TEST(ChannelUnit, AChainWithoutAStripShowsItsTilesOffWithCaptionsAndAFlatCurve) {
    Unit f;
    const auto shapes = f.record(ChainOwner::track(f.track));
    for (const char* text :
         { "Filters", "Gate", "Compressor", "EQ", "Drive", "Output", "Auto", "High pass", "Makeup",
           "Level", "CHANNEL STRIP", "Console: British Warm" })
        EXPECT_TRUE(painted(shapes, text)) << text;
    // Captions alone: no knob shows a value.
    EXPECT_FALSE(painted(shapes, "80 Hz"));
    // The curve must be drawn even without a strip. Its points are compared with the first one, so
    // this checks that it is flat and not at which height it lies.
    const Shape* curve = curve_of(shapes);
    ASSERT_NE(curve, nullptr);
    const float first = curve->points.front().y;
    EXPECT_TRUE(std::all_of(curve->points.begin(), curve->points.end(),
                            [&](editors::Vec2 v) { return std::fabs(v.y - first) < 0.01f; }));
    // Drawing an absent strip must not add one to the chain or leave an undo step behind.
    EXPECT_TRUE(f.document->history.undo_stack.empty());
}

TEST(ChannelUnit, AClipsChainReadsNeutralAndItsMenuIsEmpty) {
    Unit f;
    const auto shapes = f.record(ChainOwner::clip(f.clip));
    // The project's console is Iron at 50, which a track's chain shows as British Warm. The clip
    // has to ignore it.
    EXPECT_TRUE(painted(shapes, "Console: Neutral"));
    EXPECT_FALSE(painted(shapes, "Console: British Warm"));
    // The menu is drawn on its own here, and an empty recording means that a clip is offered no
    // console to choose.
    const auto menu = f.harness.record(
        [&](editors::Ui& ui) { owner_console_menu(ui, *f.document, ChainOwner::clip(f.clip)); });
    EXPECT_TRUE(menu.empty());
}

TEST(ChannelUnit, FoldedTheRowShowsTheChipsAndNoTiles) {
    Unit f;
    set_channel_strip_switch(*f.document, ChainOwner::track(f.track), "comp", true);
    f.view.rack_folded = true;
    const auto shapes = f.record(ChainOwner::track(f.track));
    for (const char* chip : { "HP", "GT", "CP", "EQ", "DR" })
        EXPECT_TRUE(painted(shapes, chip)) << chip;
    // The caption belongs to the full tile, so its absence shows that the chips replace the tiles
    // and are not drawn on top of them.
    EXPECT_FALSE(painted(shapes, "Compressor"));
    EXPECT_EQ(curve_of(shapes), nullptr);
}

} // namespace
} // namespace orvella::ui
