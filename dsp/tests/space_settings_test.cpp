/*
 * Each test compares space_settings() with values worked out by hand, given a slot, a style, a
 * variant, an amount, a tilt and a tempo. The first test reads single values from the result and
 * then checks the high-cut tilt on its own through space_high_cut(). The second takes the whole
 * list, requires its identifiers in a fixed order, and writes it to a fresh processor with
 * apply_space_settings(). Slot 3 yields delay parameters here, while slots 0 to 2 yield reverb
 * parameters.
 */
#include <orvella/dsp/delay.hpp>
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/dsp/reverb.hpp>
#include <orvella/dsp/space_settings.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvella::dsp {
namespace {

TEST(SpaceSettings, ValuesFromSlotStyleAmountAndTempo) {
    struct Case {
        std::uint8_t slot, style, variant;
        float amount, tilt;
        double bpm;
        const char* id;
        float value;
    };
    // Times follow from the beat of 60000 / bpm ms: at 120 bpm a beat is 500 ms, so the first row
    // expects a fifth of it, 100. The rows also probe the limits: tempo, amount and tilt beyond
    // their ranges, a style past the last one and a variant that does not exist.
    constexpr Case cases[] = {
        { 3, 0, 0, 0, 0, 120, "time", 100 },
        { 3, 1, 0, 0, 0, 50, "time", 140 },
        { 3, 2, 0, 0, 0, 20, "time", 140 }, // 20 bpm counts as 50
        { 3, 0, 0, 0, 0, 300, "time", 90 }, // 300 counts as 220: 54.5 ms held at 90
        { 3, 7, 0, 1, 0, 120, "feedback", 18 },
        { 3, 3, 0, 0.5f, 0, 120, "feedback", 32.5f },
        { 3, 3, 0, 2, 0, 120, "high_cut", 3500 }, // amount held at 1
        { 2, 3, 0, 0, 0, 120, "predelay", 63 },   // 62.5 rounds away from zero
        { 2, 3, 0, 1, 0, 120, "modulation", 65 },
        { 2, 3, 0, 0, 0, 120, "type", 2 },
        { 1, 1, 0, 0, 0, 20, "decay", 2.2f }, // 2.4 + 1.44 a, held at 2.2
        { 1, 1, 0, 0, 0, 220, "decay", 0.9f },
        { 1, 1, 0, 1, 0, 120, "decay", 1.6f },
        { 1, 1, 0, 0, 0, 120, "predelay", 31 }, // 500 / 16 = 31.25
        { 1, 1, 0, 0, 0, 120, "type", 3 },
        { 2, 1, 0, 0.5f, 0, 120, "decay", 1.7f },
        { 0, 0, 0, 0.5f, 0, 120, "decay", 0.55f }, // 0.525 to the nearest 0.05
        { 0, 0, 0, -1, 0, 120, "early", 65 },
        { 0, 9, 0, 1, 0, 120, "early", 50 },       // style 9 counts as 0
        { 0, 0, 4, 0, 1, 120, "high_cut", 9200 },  // 8000 tilted up
        { 0, 1, 1, 0, 1, 120, "high_cut", 8100 },  // 9000 tilted down
        { 0, 1, 1, 0, -2, 120, "high_cut", 9000 }, // a negative tilt amount counts as 0
        { 0, 0, 5, 0, 1, 120, "high_cut", 8000 },  // no such variant
        { 2, 2, 0, 0, 0, 120, "predelay", 21 },    // 500 / 24 = 20.8
        { 0, 2, 0, 1, 0, 120, "early", 70 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << int(c.slot) << " style " << int(c.style)
                                        << " variant " << int(c.variant) << " amount " << c.amount
                                        << " at " << c.bpm << ": " << c.id);
        const auto s = space_settings(c.slot, c.style, c.variant, c.amount, c.tilt, c.bpm);
        // No row expects -1, so a result of -1 can never pass.
        EXPECT_FLOAT_EQ(s.value(c.id, -1), c.value);
    }

    struct Tilt {
        float base;
        std::uint8_t variant;
        float amount, hz;
    };
    // At full amount, variant 4 raises the cut by 15 %: 8000 becomes 9200, while 11000 would reach
    // 12650 and stops at 12000. Variant 1 lowers it by 10 % and variant 2 raises it by 5 %. The
    // last two rows pin the rounding to steps of 100 Hz, with the half step going up.
    for (const auto& t :
         { Tilt{ 8000, 4, 1, 9200 }, Tilt{ 11000, 4, 1, 12000 }, Tilt{ 9000, 1, 1, 8100 },
           Tilt{ 8000, 2, 1, 8400 }, Tilt{ 8000, 3, 1, 8000 }, Tilt{ 8049, 0, 0, 8000 },
           Tilt{ 8050, 0, 0, 8100 } }) {
        EXPECT_FLOAT_EQ(space_high_cut(t.base, t.variant, t.amount), t.hz) << t.base;
    }
}

TEST(SpaceSettings, PairsComeInOrderAndApplyByIdentifier) {
    struct Case {
        std::uint8_t slot, style;
        const char* processor;
        std::vector<std::string> ids;
    };
    // Style 3 of the delay gives a "note" where style 1 gives a "time", and only style 1 carries
    // "wow", so the list changes with the style as well as with the slot.
    const Case cases[] = {
        { 3,
          3,
          "delay",
          { "sync", "note", "feedback", "pingpong", "low_cut", "high_cut", "model", "mix",
            "duck" } },
        { 3,
          1,
          "delay",
          { "sync", "time", "feedback", "pingpong", "low_cut", "high_cut", "model", "wow", "mix",
            "duck" } },
        { 1,
          2,
          "reverb",
          { "type", "decay", "predelay", "low_cut", "high_cut", "width", "mix", "size", "early",
            "treble", "diffusion", "modulation" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.slot) << " " << int(c.style));
        const auto s = space_settings(c.slot, c.style, 2, 0.4f, 0.5f, 97.0);
        std::vector<std::string> ids;
        for (const auto& item : s.list()) {
            ids.emplace_back(item.id);
        }
        // Comparing vectors checks order and length too, so an extra, missing or moved pair fails.
        EXPECT_EQ(ids, c.ids);

        std::unique_ptr<Processor> fresh;
        if (std::string(c.processor) == "delay") {
            fresh = std::make_unique<Delay>();
        } else {
            fresh = std::make_unique<Reverb>();
        }
        ASSERT_TRUE(apply_space_settings(*fresh, c.processor, s));
        const auto* d = find_descriptor(c.processor);
        for (const auto& item : s.list()) {
            std::size_t index = 0;
            // The position of a parameter in the descriptor is also its index in param(). The
            // search has no end test: it relies on each listed identifier being in the descriptor.
            while (d->params[index].id != item.id) {
                ++index;
            }
            const float stored = std::string(c.processor) == "delay"
                                     ? static_cast<Delay&>(*fresh).param(index)
                                     : static_cast<Reverb&>(*fresh).param(index);
            // Compared without tolerance: a value that the processor had to clamp or round on the
            // way in would fail here.
            EXPECT_EQ(stored, item.value) << item.id;
        }
    }
    Reverb r;
    EXPECT_FALSE(apply_space_settings(r, "no_such_processor", space_settings(0, 0, 0, 0, 0, 120)));
    // Delay values are not reverb parameters: nothing is set.
    EXPECT_FALSE(apply_space_settings(r, "reverb", space_settings(3, 1, 0, 0, 0, 120)));
    // The delay list has identifiers that the reverb knows too, "mix" among them. An apply that
    // set those before meeting an unknown one would change the mix, so this value shows that a
    // refused list leaves even the shared parameters alone.
    EXPECT_EQ(r.param(Reverb::mix), 25.0f);
}

} // namespace
} // namespace orvella::dsp
