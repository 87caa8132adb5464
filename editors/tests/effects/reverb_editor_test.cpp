/*
 * Checks the reverb's decay graph and its effect editor by running them frame by frame against a
 * fake parameter store, then reading back the shapes painted and the parameter calls made.
 * `GraphRun` drives the graph alone, `EditorRun` the whole editor, and `Drag` wraps a `GraphRun`
 * for pointer drags. Tests find a control in a recording by its colour or text, aim the pointer
 * there, run until idle and compare the writes with values worked out from the axis formulas.
 * Recorded calls accumulate, so tests that look at writes clear them after locating the control
 * and before the input they measure.
 */
#include <orvella/editors/effects/effect_editor.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "effects/reverb/reverb_parts.hpp"
#include "support/processor_fake.hpp"
#include "support/themed_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace orvella::editors {
namespace {

using testing::Harness;
using testing::ProcessorFake;
using testing::registry_access;
using testing::text_shape;
using testing::themed_harness;

using Values = std::vector<std::pair<std::string, float>>;

// ---- decay model and handle picking --------------------------------------

TEST(DecayModel, MatchesHandComputedTimes) {
    // Rows are positional, so the field order matters. The last input is the type index used
    // throughout these tests: 0 room, 1 hall, 3 plate, 4 spring, 5 shimmer.
    struct Case {
        const char* name;
        float f, decay, bass, treble, crossover;
        std::size_t type;
        float seconds;
    };
    const Case cases[] = {
        {"hall defaults, 30 Hz", 30, 2, 120, 45, 250, 1, 2.393107f},
        {"hall defaults, 1 kHz", 1000, 2, 120, 45, 250, 1, 1.945898f},
        {"hall defaults, 10 kHz", 10000, 2, 120, 45, 250, 1, 0.803080f},
        // The plate and spring ring as long as the decay below a fixed
        // 250 Hz, whatever the crossover and bass.
        {"plate lows", 100, 2, 120, 45, 800, 3, 1.999982f},
        {"plate lows, other crossover", 100, 2, 200, 45, 80, 3, 1.999982f},
        {"plate highs", 5000, 2, 120, 45, 800, 3, 1.968769f},
        {"spring lows", 100, 3, 150, 60, 600, 4, 2.999636f},
        {"spring highs", 5000, 3, 150, 60, 600, 4, 2.462090f},
        // A bass decay below 100 % rings as 100 %.
        {"room bass 80 %", 200, 2, 80, 45, 250, 0, 1.996951f},
        {"room bass 100 %", 200, 2, 100, 45, 250, 0, 1.996951f},
        {"shimmer, long", 100, 5, 200, 100, 1000, 5, 9.901961f},
    };
    for (const Case& c : cases) {
        // The tolerance is absolute, a tenth of a millisecond, for short and long times alike.
        EXPECT_NEAR(decay_model(c.f, c.decay, c.bass, c.treble, c.crossover, c.type), c.seconds, 1e-4f) << c.name;
    }
}

TEST(PickReverbHandle, TheNearestWithin14PixelsTheEarlierOnATie) {
    // `kind` is the number carried by the handle, not its place in the list: the single handle of
    // "just inside" has index 0 but must return 2.
    struct Case {
        const char* name;
        std::vector<ReverbHandle> handles;
        std::uint8_t kind;
    };
    // The limit is exclusive: 14 px misses, 13.9 px hits. In the tie, (6, 8) lies sqrt(36 + 64) =
    // 10 px from the pointer, the same as the other two, so list order alone decides.
    const Case cases[] = {
        {"exactly 14 px", {{{14, 0}, 2}}, no_reverb_handle},
        {"just inside", {{{13.9f, 0}, 2}}, 2},
        {"the nearest", {{{10, 0}, 0}, {{0, 5}, 3}}, 3},
        {"a tie: the earlier", {{{6, 8}, 1}, {{-10, 0}, 2}, {{0, 10}, 4}}, 1},
        {"none", {}, no_reverb_handle},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pick_reverb_handle(c.handles, {0, 0}), c.kind) << c.name;
    }
}

// ---- the graph, recorded against the real descriptor ----------------------

// The plot of the graph at (0, 0), 800 wide.
constexpr Rect plot{{46, 50}, {784, 254}};
// Logarithmic axis from 20 Hz at x = 46 to 20 kHz at x = 784, a ratio of 1000. For 1 kHz, log(50)
// / log(1000) = 0.566, so x is about 464.
float x_at(float f) { return plot.min.x + plot.width() * std::log(f / 20.0f) / std::log(1000.0f); }
// Logarithmic axis from 0.08 s at the bottom to 30 s at the top, a ratio of 375; y grows
// downwards, hence the subtraction. For 2 s, log(25) / log(375) = 0.543 of 204 px, so y is about
// 143. Times outside the range land on the plot's edge.
float y_at(float t) {
    return plot.max.y - plot.height() * std::log(std::clamp(t, 0.08f, 30.0f) / 0.08f) / std::log(375.0f);
}

// One graph with its own store, editor state and harness. The state lives here because a drag
// spans several frames and must find its handle again in the next one.
struct GraphRun {
    ProcessorFake params = registry_access("reverb");
    ReverbEditorState state;
    std::vector<float> meters;
    std::size_t type = 1;
    std::size_t colour = 0;
    Harness h = themed_harness(true, {800, 300});

    // Overrides are laid over the fake's defaults, and `type` is read back afterwards so that the
    // argument handed to the graph agrees with the store. The cast truncates, so cases here give
    // whole, non-negative types; `colour` is not read from the store and must be set on its own.
    explicit GraphRun(const Values& values = {}) {
        for (const auto& [id, v] : values) {
            params.values[id] = v;
        }
        type = static_cast<std::size_t>(params.values["type"]);
    }
    // The lambda holds `this` and reads the members when the frame runs, so a test may change
    // `meters`, `colour` or the tempo between frames, but the object must outlive the body.
    Harness::Body body() {
        return [this](Ui& ui) { reverb_decay_graph(ui, params, meters, state, type, colour); };
    }
    PaintRecording record() { return h.record(body()); }
    void run() { h.frames_until_idle(body()); }
};

// The handles as drawn, idle: a 6.5 px ring in the handle's colour.
std::vector<std::pair<Rgba, Vec2>> handles_in(const PaintRecording& rec) {
    std::vector<std::pair<Rgba, Vec2>> out;
    for (const Shape& s : rec) {
        // Stroke width is compared exactly, while the diameter, twice 6.5 px, gets slack for
        // rounding in the rectangle. Restyling the idle ring in the graph empties this list and
        // fails the tests that look handles up.
        if (s.kind == Shape::Kind::Circle && s.stroke.width == 2.2f && std::abs(s.rect.width() - 13.0f) < 0.01f) {
            out.emplace_back(s.stroke.color, s.rect.center());
        }
    }
    return out;
}
// Finds a handle by its exact colour, the first match winning, so the handle colours must stay
// distinct. An empty result means that no idle ring has that colour, which is how the tests see
// that a type has no lows handle.
std::optional<Vec2> handle_of(const PaintRecording& rec, Rgba colour) {
    for (const auto& [c, at] : handles_in(rec)) {
        if (c == colour) {
            return at;
        }
    }
    return std::nullopt;
}
// Counts paths by their number of points, which tells the spectra, 128 points each, from other
// curves on the graph.
std::size_t paths_of(const PaintRecording& rec, std::size_t points) {
    return static_cast<std::size_t>(std::count_if(rec.begin(), rec.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Path && s.points.size() == points;
    }));
}

TEST(ReverbDecayGraph, BeatAndBarLinesWithinTheTimeAxis) {
    struct Case {
        double bpm;
        std::optional<float> beat, bar;  // seconds; none: not drawn
    };
    // A beat is 60 / bpm seconds and a bar four beats: 0.5 s and 2 s at 120 BPM. At 4 BPM the bar
    // lasts 60 s, beyond the 30 s top of the axis, so its label must be missing.
    const Case cases[] = {{120, 0.5f, 2.0f}, {20, 3.0f, 12.0f}, {4, 15.0f, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpm);
        GraphRun g;
        g.params.bpm = c.bpm;
        const PaintRecording rec = g.record();
        for (const auto& [label, t] : {std::pair{"1 beat", c.beat}, {"1 bar", c.bar}}) {
            const Shape* s = text_shape(rec, label);
            ASSERT_EQ(s != nullptr, t.has_value()) << label;
            // The label's lower right corner is checked, 2 px above its line and 4 px inside the
            // plot's right edge, so the result does not depend on the text's width.
            if (t) {
                EXPECT_NEAR(s->rect.max.y, y_at(*t) - 2.0f, 0.5f) << label;
                EXPECT_NEAR(s->rect.max.x, plot.max.x - 4.0f, 0.5f) << label;
            }
        }
    }
}

TEST(ReverbDecayGraph, HandlesSitOnTheCurveWhereTheirFrequenciesAre) {
    struct Case {
        const char* name;
        Values values;
        std::size_t count;
        float decay_hz, highs_hz;
    };
    // The highs handle sits at high_cut / 1.8, kept within 2500 to 8000 Hz: the default 9 kHz
    // gives 5000, 20 kHz gives 11111 and so 8000, 1 kHz gives 556 and so 2500. The decay handle
    // sits at the geometric mean of that and the crossover, about 1118 Hz for the hall, but at a
    // fixed 1 kHz for plate and spring.
    const Case cases[] = {
        {"hall", {}, 5, std::sqrt(5000.0f * 250.0f), 5000},
        {"plate", {{"type", 3}}, 4, 1000, 5000},
        {"spring, crossover ignored", {{"type", 4}, {"crossover", 900}}, 4, 1000, 5000},
        {"plate, high cut 20 kHz", {{"type", 3}, {"high_cut", 20000}}, 4, 1000, 8000},
        {"plate, high cut 1 kHz", {{"type", 3}, {"high_cut", 1000}}, 4, 1000, 2500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphRun g(c.values);
        const PaintRecording rec = g.record();
        EXPECT_EQ(handles_in(rec).size(), c.count);
        // The fifth handle is the lows one; plate and spring go without it, in keeping with their
        // fixed 250 Hz split in the decay model.
        EXPECT_EQ(handle_of(rec, reverb_lows_colour).has_value(), c.count == 5);
        const auto decay = handle_of(rec, reverb_decay_colour);
        const auto highs = handle_of(rec, reverb_highs_colour);
        ASSERT_TRUE(decay && highs);
        EXPECT_NEAR(decay->x, x_at(c.decay_hz), 0.01f);
        EXPECT_NEAR(highs->x, x_at(c.highs_hz), 0.01f);
        const auto& v = g.params.values;
        // The height is checked against the model at the handle's own frequency, so a handle that
        // drifts off the drawn curve fails even when its x is right.
        EXPECT_NEAR(decay->y,
                    y_at(decay_model(c.decay_hz, v.at("decay"), v.at("bass"), v.at("treble"), v.at("crossover"), g.type)),
                    0.01f);
    }
}

TEST(ReverbDecayGraph, SpectraAndFrameRequestsFollowTheMeters) {
    struct Case {
        const char* name;
        std::vector<float> meters;
        std::size_t spectra;
        bool more_frames;
    };
    // 258 values are two levels followed by two blocks of 128 bins; 130 values hold one block,
    // which yields one spectrum.
    std::vector<float> full(258, -40.0f);
    std::vector<float> quiet = full;
    // Only the two leading levels are lowered while the bins stay at -40, so both spectra are
    // still drawn. Further frames are wanted as soon as either level is above -90 dB, which
    // `one_side` checks with -95 and -80.
    quiet[0] = quiet[1] = -95.0f;
    std::vector<float> one_side = quiet;
    one_side[1] = -80.0f;
    std::vector<float> input_only(130, -40.0f);
    const Case cases[] = {
        {"empty", {}, 0, false},
        {"playing", full, 2, true},
        {"below -90 dB", quiet, 2, false},
        {"one side above", one_side, 2, true},
        {"no tail bins", input_only, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphRun g;
        g.meters = c.meters;
        const PaintRecording rec = g.record();
        EXPECT_EQ(paths_of(rec, 128), c.spectra);
        EXPECT_EQ(g.h.ui().repaint_wanted(), c.more_frames);
    }
}

TEST(ReverbDecayGraph, TitleReadoutAndBandLimit) {
    struct Case {
        const char* name;
        Values values;
        std::size_t colour;
        double bpm;
        const char* title;
        const char* readout;
        std::optional<float> limit;
        const char* limit_text;
    };
    // A bar at 120 BPM lasts 2 s, so 5 s reads as 2.50 bars. With no tempo the bar counts as 240
    // s, as at 1 BPM, and 2 / 240 rounds to 0.01. Note 2 is a sixteenth, a quarter of a 500 ms
    // beat, so its 125 ms stays under the 200 ms limit.
    const Case cases[] = {
        {"defaults", {}, 0, 120, "Hall · Clean", "Decay 2.00 s · 1.00 bars at 120 BPM · pre-delay 20 ms", {}, nullptr},
        // 1/8 is half a beat, 250 ms at 120 BPM: limited to 200 ms.
        {"synced", {{"predelay_sync", 1}, {"predelay_note", 5}}, 0, 120, "Hall · Clean",
         "Decay 2.00 s · 1.00 bars at 120 BPM · pre-delay 200 ms", {}, nullptr},
        {"synced short", {{"predelay_sync", 1}, {"predelay_note", 2}}, 0, 120, "Hall · Clean",
         "Decay 2.00 s · 1.00 bars at 120 BPM · pre-delay 125 ms", {}, nullptr},
        {"no tempo", {{"type", 3}}, 1, 0, "Plate · 80s", "Decay 2.00 s · 0.01 bars at 0 BPM · pre-delay 20 ms", 11000,
         "80s: up to 11 kHz"},
        {"vintage", {{"type", 0}, {"decay", 5}}, 2, 120, "Room · Vintage",
         "Decay 5.00 s · 2.50 bars at 120 BPM · pre-delay 20 ms", 7000, "Vintage: up to 7 kHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphRun g(c.values);
        g.colour = c.colour;
        g.params.bpm = c.bpm;
        const PaintRecording rec = g.record();
        EXPECT_NE(text_shape(rec, c.title), nullptr);
        EXPECT_NE(text_shape(rec, c.readout), nullptr);
        EXPECT_EQ(text_shape(rec, "Frozen: the tail holds"), nullptr);
        // A label belonging to another colour must be absent too, so a case without a limit checks
        // that neither text is drawn.
        for (const char* other : {"80s: up to 11 kHz", "Vintage: up to 7 kHz"}) {
            if (c.limit_text == nullptr || std::string_view(other) != c.limit_text) {
                EXPECT_EQ(text_shape(rec, other), nullptr) << other;
            }
        }
        if (c.limit_text != nullptr) {
            const Shape* s = text_shape(rec, c.limit_text);
            ASSERT_NE(s, nullptr);
            // The text ends 6 px left of the limit's frequency and starts 4 px below the plot's
            // top.
            EXPECT_NEAR(s->rect.max.x, x_at(*c.limit) - 6.0f, 0.5f);
            EXPECT_NEAR(s->rect.min.y, plot.min.y + 4.0f, 0.5f);
        }
    }
    GraphRun frozen({{"freeze", 1}});
    EXPECT_NE(text_shape(frozen.record(), "Frozen: the tail holds"), nullptr);
}

// ---- handle drags -----------------------------------------------------------

struct Drag {
    GraphRun g;
    Vec2 to;
    explicit Drag(const Values& values) : g(values) {}
    // Drags the handle in `colour` to `target` (whole pixels, where the pointer lands).
    void run(Rgba colour, Vec2 target) {
        // The position comes from a fresh recording, so values set beforehand are taken into
        // account. A failed assertion leaves just this function and the calling test goes on; with
        // nothing written, `last_value` then gives NaN and the caller's comparison fails.
        const std::optional<Vec2> at = handle_of(g.record(), colour);
        ASSERT_TRUE(at);
        const Vec2 from{std::round(at->x), std::round(at->y)};
        to = {std::round(target.x), std::round(target.y)};
        // Drops the calls made while locating the handle, so that `writes` holds the drag alone.
        g.params.calls.clear();
        g.h.drag(from, to, 10);
        g.run();
    }
    // The values written with `set`, in order, and whether each id's
    // last call handed over no value.
    std::vector<std::pair<std::string, float>> written() const {
        std::vector<std::pair<std::string, float>> out;
        // Calls flagged as unchanged are left out here but still have their `op` checked. That
        // check runs again at each use, so one wrong call can be reported several times.
        for (const auto& c : g.params.writes()) {
            EXPECT_EQ(c.op, "set");  // the host closes the drag
            if (c.changed) {
                out.emplace_back(c.param, c.value);
            }
        }
        return out;
    }
    // Empty when the id was never written. An empty optional does not equal false, so the tests'
    // comparison with false also demands that at least one call was made.
    std::optional<bool> last_changed(std::string_view id) const {
        std::optional<bool> last;
        for (const auto& c : g.params.writes()) {
            if (c.param == id) {
                last = c.changed;
            }
        }
        return last;
    }
    float last_value(std::string_view id) const {
        // NaN stands for "never written": it fails any `EXPECT_NEAR`, whereas a zero might pass
        // for a real value.
        float v = std::numeric_limits<float>::quiet_NaN();
        for (const auto& [param, value] : written()) {
            if (param == id) {
                v = value;
            }
        }
        return v;
    }
};

// The inverse of `y_at`, held to the plot: y = 254 gives 0.08 s, y = 50 gives 30 s, and the
// middle, y = 152, gives sqrt(0.08 * 30), about 1.55 s.
float v_time(float y) { return 0.08f * std::exp(std::log(375.0f) * std::clamp((plot.max.y - y) / plot.height(), 0.0f, 1.0f)); }
// The inverse of `x_at`, held to the plot: the middle, x = 415, gives sqrt(20 * 20000), about 632
// Hz, and an x left of the plot gives 20 Hz.
float u_freq(float x) { return 20.0f * std::exp(std::log(1000.0f) * std::clamp((x - plot.min.x) / plot.width(), 0.0f, 1.0f)); }

TEST(ReverbDecayGraph, CutsFollowThePointerWithinTheirRanges) {
    struct Case {
        const char* name;
        Rgba handle;
        float to_x;
        const char* id;
        std::optional<float> clamped;  // none: the frequency under the pointer
    };
    // The low cut runs from 20 to 1000 Hz and the high cut starts at 1000 Hz, so pointers at 5000
    // and 200 Hz both end on 1000. An x of 0 lies outside the plot, whose left edge is 46.
    const Case cases[] = {
        {"low cut to 300 Hz", reverb_low_cut_colour, x_at(300), "low_cut", {}},
        {"low cut past its top", reverb_low_cut_colour, x_at(5000), "low_cut", 1000.0f},
        {"low cut past the left", reverb_low_cut_colour, 0, "low_cut", 20.0f},
        {"high cut to 3 kHz", reverb_high_cut_colour, x_at(3000), "high_cut", {}},
        {"high cut past its bottom", reverb_high_cut_colour, x_at(200), "high_cut", 1000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drag d({});
        const std::optional<Vec2> at = handle_of(d.g.record(), c.handle);
        ASSERT_TRUE(at);
        d.run(c.handle, {c.to_x, at->y});
        // One pixel is nearly 1 % in frequency, so rounding the target can move 300 Hz by more
        // than 1 Hz. The expected value is therefore read back from `d.to`.
        EXPECT_NEAR(d.last_value(c.id), c.clamped.value_or(u_freq(d.to.x)), 0.01f);
        EXPECT_EQ(d.last_changed(c.id), false);  // the release frame hands over no value
        // The release must also clear the dragged handle; a stale one would carry the drag on into
        // later frames.
        EXPECT_EQ(d.g.state.dragged_handle, no_reverb_handle);
    }
}

TEST(ReverbDecayGraph, TheDecayAndHighsHandlesLandTheTimeUnderThePointer) {
    struct Case {
        const char* name;
        Values values;
        Rgba handle;
        const char* id;
        float to_time;
    };
    const Case cases[] = {
        {"hall decay up", {}, reverb_decay_colour, "decay", 6.0f},
        {"plate decay down", {{"type", 3}}, reverb_decay_colour, "decay", 0.7f},
        {"hall highs down", {}, reverb_highs_colour, "treble", 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drag d(c.values);
        const std::optional<Vec2> at = handle_of(d.g.record(), c.handle);
        ASSERT_TRUE(at);
        d.run(c.handle, {at->x, y_at(c.to_time)});
        auto& v = d.g.params.values;
        const float written = d.last_value(c.id);
        ASSERT_TRUE(std::isfinite(written));
        // The model below reads its inputs from the store, so the dragged value is put there
        // explicitly before the curve is evaluated.
        v[c.id] = written;
        // Repeats the graph's placement rule to find the frequency of the dragged handle: 9000 /
        // 1.8 = 5000 Hz for the highs, sqrt(5000 * 250) for the hall's decay.
        const float f_highs = std::clamp(v["high_cut"] / 1.8f, 2500.0f, 8000.0f);
        const bool fixed = d.g.type == 3 || d.g.type == 4;
        const float f = std::string_view(c.id) == "treble" ? f_highs
                        : fixed                            ? 1000.0f
                                                           : std::sqrt(f_highs * v["crossover"]);
        const float t = decay_model(f, v["decay"], v["bass"], v["treble"], v["crossover"], d.g.type);
        // The ratio allows 1 % at any time scale. One pixel is about 3 % in time, so comparing
        // with `to_time` instead of the rounded pointer could fail through rounding alone.
        EXPECT_NEAR(t / v_time(d.to.y), 1.0f, 0.01f);
        EXPECT_EQ(d.last_changed(c.id), false);
    }
}

TEST(ReverbDecayGraph, TheLowsHandleWritesTheCrossoverThenTheBass) {
    Drag up({});
    const std::optional<Vec2> at = handle_of(up.g.record(), reverb_lows_colour);
    ASSERT_TRUE(at);
    up.run(reverb_lows_colour, {x_at(150), y_at(2.4f)});
    const auto written = up.written();
    ASSERT_GE(written.size(), 2u);
    // A moved lows handle writes two parameters, and the pairs must keep this order from the first
    // write to the last.
    for (std::size_t i = 0; i + 1 < written.size(); i += 2) {
        EXPECT_EQ(written[i].first, "crossover");
        EXPECT_EQ(written[i + 1].first, "bass");
    }
    const float x = up.last_value("crossover");
    EXPECT_NEAR(x, u_freq(up.to.x), 0.01f);
    const auto& v = up.g.params.values;
    // The handle sits at the crossover itself, so `x` is passed both as the frequency and as the
    // crossover. Decay and treble come from the store because this drag leaves them alone.
    EXPECT_NEAR(decay_model(x, v.at("decay"), up.last_value("bass"), v.at("treble"), x, 1) / v_time(up.to.y), 1.0f,
                0.01f);
    EXPECT_EQ(up.last_changed("crossover"), false);
    EXPECT_EQ(up.last_changed("bass"), false);

    // Below the decay's own time the lows cannot follow: the bass goes to its bottom.
    Drag down({});
    down.run(reverb_lows_colour, {at->x, y_at(0.3f)});
    // A bass below 100 % rings as 100 %, so with the 2 s decay no bass brings the curve down to
    // 0.3 s; the write ends at the bottom of the range, 50.
    EXPECT_NEAR(down.last_value("bass"), 50.0f, 0.01f);
}

TEST(ReverbDecayGraph, DoubleClickingTheLowsHandleResetsBassAndCrossover) {
    // Both values start away from their defaults, 120 and 250, so that each reset shows up as a
    // change.
    GraphRun g({{"bass", 180}, {"crossover", 500}});
    const std::optional<Vec2> at = handle_of(g.record(), reverb_lows_colour);
    ASSERT_TRUE(at);
    g.params.calls.clear();
    g.h.double_click({std::round(at->x), std::round(at->y)});
    g.run();
    const auto changes = g.params.changes();
    // Two parameter writes and a single closing `edit_done`: both resets form one edit.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].op, "edit_widget");
    EXPECT_EQ(changes[0].param, "bass");
    EXPECT_EQ(changes[0].value, 120.0f);
    EXPECT_EQ(changes[1].param, "crossover");
    EXPECT_EQ(changes[1].value, 250.0f);
    EXPECT_EQ(changes[2].op, "edit_done");
}

TEST(ReverbDecayGraph, ThePointerGrabsOverAHandleAndWhileDragging) {
    GraphRun g;
    const std::optional<Vec2> at = handle_of(g.record(), reverb_high_cut_colour);
    ASSERT_TRUE(at);
    // 30 px below the handle is well outside the 14 px picking radius.
    g.h.move_to({at->x, at->y + 30});
    g.run();
    EXPECT_NE(g.h.ui().cursor(), CursorIcon::Grab);
    g.h.move_to(*at);
    g.run();
    EXPECT_EQ(g.h.ui().cursor(), CursorIcon::Grab);
    EXPECT_NE(text_shape(g.record(), "High cut 9.00 kHz"), nullptr);
    // The moves are separated by frames so that the graph sees a press, then motion, as a real
    // drag would arrive. The button is never released, which keeps the cursor and `dragged_handle`
    // in their dragging state for the checks.
    g.h.press(*at).next_frame().move_to({at->x - 30, at->y}).next_frame().move_to({at->x - 40, at->y});
    g.run();
    EXPECT_EQ(g.h.ui().cursor(), CursorIcon::Grabbing);
    EXPECT_EQ(g.state.dragged_handle, 4);
}

// ---- the editor ---------------------------------------------------------------

struct EditorRun {
    ProcessorFake params = registry_access("reverb");
    EditorState state;
    Harness h = themed_harness(true, {1100, 800});
    explicit EditorRun(const Values& values = {}) {
        for (const auto& [id, v] : values) {
            params.values[id] = v;
        }
    }
    Harness::Body body() {
        return [this](Ui& ui) { effect_editor(ui, params, {}, state); };
    }
    PaintRecording record() {
        h.frame(body());  // the side cells centre by the frame before
        return h.record(body());
    }
    void run() { h.frames_until_idle(body()); }
};

// The alpha of each text `caption`, in drawing order.
std::vector<int> caption_alphas(const PaintRecording& rec, std::string_view caption) {
    std::vector<int> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Text && s.text == caption) {
            out.push_back(s.fill.a);
        }
    }
    return out;
}

TEST(ReverbEditor, TheTypeIsRoundedAndLimited) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The index is rounded, then held to 0 to 5: 7.4 becomes 5, -2 becomes 0 and 2.5 rounds up to
    // 3. NaN falls back to 0; converting it straight to an integer would be undefined.
    for (const auto& [stored, title] : {std::pair{7.4f, "Shimmer · Clean"}, {-2.0f, "Room · Clean"},
                                        {nan, "Room · Clean"}, {2.5f, "Plate · Clean"}}) {
        SCOPED_TRACE(stored);
        EditorRun e({{"type", stored}});
        EXPECT_NE(text_shape(e.record(), title), nullptr);
    }
}

TEST(ReverbEditor, KnobsTheTypeDoesNotUseAreGreyedAndInert) {
    struct Case {
        float type;
        std::vector<std::string> greyed;  // the Shimmer section's Amount as "Amount 2"
    };
    // The knobs that plate and spring both leave unused; the spring adds Depth to them, and the
    // shimmer amount is appended per case.
    const std::vector<std::string> room_less{"Size", "Early / late", "Lows", "Crossover", "Rate"};
    std::vector<std::string> spring = room_less;
    spring.push_back("Depth");
    const Case cases[] = {
        {0, {"Amount 2"}},
        {1, {"Amount 2"}},
        {2, {"Amount 2"}},
        {3, [&] { auto g = room_less; g.push_back("Amount 2"); return g; }()},
        {4, [&] { auto g = spring; g.push_back("Amount 2"); return g; }()},
        {5, {}},
    };
    const std::vector<std::string> all{"Size", "Early / late", "Diffusion", "Depth", "Rate", "Release", "Low cut",
                                       "Lows", "Crossover", "Highs", "High cut", "Width", "Amount 1", "Amount 2"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EditorRun e({{"type", c.type}});
        const PaintRecording rec = e.record();
        // Diffusion is in use for each of the six types, so its caption gives the normal alpha
        // that the others are measured against.
        const std::vector<int> normal = caption_alphas(rec, "Diffusion");
        ASSERT_EQ(normal.size(), 1u);
        const std::vector<int> amounts = caption_alphas(rec, "Amount");
        ASSERT_EQ(amounts.size(), 2u);
        for (const std::string& name : all) {
            int alpha = 0;
            // The two "Amount" captions share one text and are told apart by drawing order, the
            // second being the Shimmer section's.
            if (name.rfind("Amount", 0) == 0) {
                alpha = amounts[name == "Amount 1" ? 0 : 1];
            } else {
                const std::vector<int> found = caption_alphas(rec, name);
                ASSERT_FALSE(found.empty()) << name;
                alpha = found.back();  // the section knob, after the graph's texts
            }
            const bool greyed = std::find(c.greyed.begin(), c.greyed.end(), name) != c.greyed.end();
            EXPECT_EQ(alpha < normal[0], greyed) << name;
        }
    }

    // A drag on the greyed Size knob under the plate writes nothing; under
    // the hall it moves it.
    for (const float type : {3.0f, 1.0f}) {
        SCOPED_TRACE(type);
        EditorRun e({{"type", type}});
        // The recording is kept in a local because `caption` points at one of its shapes.
        const auto shown = e.record();
        const Shape* caption = text_shape(shown, "Size");
        ASSERT_NE(caption, nullptr);
        // The knob has no text of its own to look up, so it is reached from its caption, 24 px
        // below the lower edge.
        const Vec2 knob{std::round(caption->rect.center().x), std::round(caption->rect.max.y + 24.0f)};
        e.params.calls.clear();
        e.h.drag(knob, {knob.x, knob.y - 40}, 8);
        e.run();
        bool moved = false;
        for (const auto& c : e.params.changes()) {
            moved = moved || c.param == "size";
        }
        EXPECT_EQ(moved, type != 3.0f);
    }
}

TEST(ReverbEditor, ATypeClickWritesOnlyAnotherTypeAsItsOwnUndoStep) {
    EditorRun e;  // Hall
    const PaintRecording rec = e.record();
    const Shape* hall = text_shape(rec, "Hall");
    const Shape* plate = text_shape(rec, "Plate");
    ASSERT_TRUE(hall != nullptr && plate != nullptr);
    e.params.calls.clear();
    // Hall is already the current type, so this click must leave no change at all. The plate's
    // position from the same recording therefore stays good for the next click.
    e.h.click(hall->rect.center());
    e.run();
    EXPECT_TRUE(e.params.changes().empty());
    e.h.click(plate->rect.center());
    e.run();
    const auto changes = e.params.changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].op, "edit_widget");
    EXPECT_EQ(changes[0].param, "type");
    EXPECT_EQ(changes[0].value, 3.0f);
    EXPECT_EQ(changes[1].op, "edit_done");
}

TEST(ReverbEditor, FitToTheTempoWritesWholeQuartersOfABarAndSyncAsOneStep) {
    struct Case {
        double bpm;
        float decay;
        float written;
    };
    // The decay is rounded to quarters of a bar, 60 / bpm seconds each, with at least one quarter
    // and at most 20 s. At 300 BPM a quarter is 0.2 s, the least that 0.1 s can become; at 60 BPM
    // the stored 30 s is 30 quarters and is cut to 20.
    const Case cases[] = {
        {120, 2.3f, 2.5f},  // bar 2 s: 4.6 quarters, 5
        {300, 0.1f, 0.2f},  // bar 0.8 s: at least one quarter
        {0, 2.0f, 20.0f},   // a 240 s bar: one quarter, 60 s, limited
        {60, 30.0f, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpm);
        EditorRun e({{"decay", c.decay}});
        e.params.bpm = c.bpm;
        const auto shown = e.record();
        const Shape* button = text_shape(shown, "Fit to the tempo");
        ASSERT_NE(button, nullptr);
        EXPECT_GT(button->rect.min.x, 800.0f);  // at the row's right edge
        e.params.calls.clear();
        e.h.click(button->rect.center());
        e.run();
        const auto changes = e.params.changes();
        // Decay and sync are followed by one `edit_done`, so a single undo takes back both.
        ASSERT_EQ(changes.size(), 3u);
        EXPECT_EQ(changes[0].param, "decay");
        EXPECT_NEAR(changes[0].value, c.written, 1e-5f);
        EXPECT_EQ(changes[1].param, "predelay_sync");
        EXPECT_EQ(changes[1].value, 1.0f);
        EXPECT_EQ(changes[2].op, "edit_done");
    }
}

TEST(ReverbEditor, SyncedPreDelayOffersTheSixNotesUpToAnEighth) {
    EditorRun e({{"predelay_sync", 1}, {"predelay_note", 0}});
    const PaintRecording rec = e.record();
    const Shape* caption = text_shape(rec, "Pre-delay");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(text_shape(rec, "Freeze") != nullptr, true);
    const Vec2 knob{std::round(caption->rect.center().x), std::round(caption->rect.max.y + 40.0f)};
    const std::vector<std::string> order{"1/32", "1/16 T", "1/16", "1/8 T", "1/16 D", "1/8"};
    std::vector<std::string> shown;
    for (int step = 0; step < 8; ++step) {
        // Recorded before the wheel turns, so the first pass shows the starting note, 1/32. Each
        // name found is added, so two notes visible at once would also break the comparison.
        const PaintRecording now = e.record();
        for (const std::string& name : order) {
            if (text_shape(now, name) != nullptr) {
                shown.push_back(name);
            }
        }
        // The pointer gets a frame on the knob before the wheel turns, so the knob is already
        // hovered when the scroll arrives.
        e.h.move_to(knob).next_frame().wheel({0, 1}, WheelUnit::Line);
        e.run();
    }
    // Six steps up from the shortest, then the wheel stops at the eighth.
    std::vector<std::string> expected = order;
    // Eight recordings: the first six show the notes in order, and the last two repeat 1/8 because
    // the wheel can go no further.
    expected.push_back("1/8");
    expected.push_back("1/8");
    EXPECT_EQ(shown, expected);
}

} // namespace
} // namespace orvella::editors
