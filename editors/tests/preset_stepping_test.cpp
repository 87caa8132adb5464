/*
 * Checks how presets are grouped by category and how stepping walks through that grouped order. A
 * fake host supplies the list and records what step_preset does to it, while an EditorState
 * carries the current preset from one step to the next. A successful step shows up in three places
 * that must agree: the returned label, the host's log and the state.
 */
#include <orvella/editors/preset_stepping.hpp>

#include <gtest/gtest.h>

namespace orvella::editors {
namespace {

class FakeHost : public EffectWindowHost {
public:
    explicit FakeHost(std::vector<std::string> names) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The gain equals the preset's index in the list, so a recorded gain tells which entry
            // was applied even when two share a name.
            presets.push_back({names[i], {{"gain", static_cast<float>(i)}}, std::nullopt});
        }
    }
    std::vector<Preset> presets;
    int listed = 0;
    std::vector<std::string> applied;  // undo labels
    std::vector<float> gains;

    std::vector<Preset> preset_list() override {
        ++listed;
        return presets;
    }
    void set_state(const PresetState& state, const std::string& label) override {
        applied.push_back(label);
        // The lookup by at throws if the applied state has no gain, so an empty state cannot pass
        // unnoticed.
        gains.push_back(state.params.at("gain"));
    }
};

TEST(GroupPresets, GroupsByCategoryInOrderOfFirstAppearance) {
    FakeHost host({"Vocal: Air", "Drums: Punch", "Plain", "Vocal: Presence", "Drums: Room"});
    // The result holds indices into the ungrouped list. The preset without a category (2) comes
    // first although it is third in the list, then both Vocal entries (0, 3), then both Drums
    // entries (1, 4).
    EXPECT_EQ(group_presets(host.presets), (std::vector<std::size_t>{2, 0, 3, 1, 4}));
}

TEST(StepPreset, WrapsPicksAndStartsFromTheEnds) {
    // Grouped order: Plain, Vocal: Air, Vocal: Presence, Drums: Punch.
    const std::vector<std::string> names{"Vocal: Air", "Drums: Punch", "Plain", "Vocal: Presence"};
    struct Case {
        const char* name;
        std::optional<std::string> current;
        StepDirection direction;
        std::optional<std::string> expect;
    };
    const Case cases[] = {
        {"next from the last wraps", "Drums: Punch", StepNext{}, "Plain"},
        {"previous from the first wraps", "Plain", StepPrevious{}, "Drums: Punch"},
        {"next follows the grouped order", "Vocal: Air", StepNext{}, "Vocal: Presence"},
        {"next without a current preset", std::nullopt, StepNext{}, "Plain"},
        {"previous without a current preset", std::nullopt, StepPrevious{}, "Drums: Punch"},
        {"previous with an unknown current preset", "Gone", StepPrevious{}, "Drums: Punch"},
        {"pick", "Plain", StepPick{2}, "Vocal: Presence"},
        {"pick past the end", "Plain", StepPick{4}, std::nullopt},
    };
    // Picks count in grouped order, not list order: position 2 is "Vocal: Presence", whereas index
    // 2 of the names is "Plain". Four presets give positions 0 to 3, so a pick of 4 must change
    // nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host(names);
        EditorState state;
        state.current_preset = c.current;
        const auto label = step_preset(host, state, c.direction);
        if (c.expect) {
            EXPECT_EQ(label, "Preset " + *c.expect);
            ASSERT_EQ(host.applied.size(), 1u);
            EXPECT_EQ(state.current_preset, c.expect);
            // One loaded value, because the fake presets hold the single parameter gain.
            EXPECT_EQ(state.loaded_values.size(), 1u);
        } else {
            EXPECT_FALSE(label);
            EXPECT_TRUE(host.applied.empty());
            EXPECT_EQ(state.current_preset, c.current);
        }
    }
}

TEST(StepPreset, FetchesTheListOnceAndDoesNothingWithoutPresets) {
    FakeHost host({"A", "B", "C"});
    EditorState state;
    for (int i = 0; i < 4; ++i) {
        step_preset(host, state, StepNext{});
    }
    // Host and state are kept across the four steps, and only the first may ask for the list. The
    // fourth wraps from C back to A.
    EXPECT_EQ(host.listed, 1);
    EXPECT_EQ(host.applied, (std::vector<std::string>{"Preset A", "Preset B", "Preset C", "Preset A"}));

    // With an empty list there is no entry to wrap to, and even pick 0 is past the end.
    for (const StepDirection d : {StepDirection{StepNext{}}, StepDirection{StepPrevious{}}, StepDirection{StepPick{0}}}) {
        FakeHost empty({});
        EditorState none;
        EXPECT_FALSE(step_preset(empty, none, d));
        EXPECT_TRUE(empty.applied.empty());
    }
}

TEST(StepPreset, TwoPresetsOfOneNameStepFromTheFirst) {
    FakeHost host({"Same", "Other", "Same"});
    EditorState state;
    state.current_preset = "Same";
    step_preset(host, state, StepNext{});
    ASSERT_EQ(host.gains.size(), 1u);
    EXPECT_EQ(host.gains[0], 1.0f);  // "Other", after the first "Same"
    step_preset(host, state, StepNext{});
    step_preset(host, state, StepNext{});
    // The second "Same" is taken for the first, so the step after it lands
    // on "Other" again.
    EXPECT_EQ(host.gains, (std::vector<float>{1, 2, 1}));
}

} // namespace
} // namespace orvella::editors
