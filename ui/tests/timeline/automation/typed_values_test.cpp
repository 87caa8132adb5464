// Typed automation values read in each target's unit, and the read-out with
// the control's own setting.

#include "orvella/ui/timeline/automation/typed_values.hpp"

#include "orvella/dsp/processor_descriptor.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

// Leaves the control's own setting and its text at their defaults, which
// ReadOutNamesTheControlsSetting relies on for its first read-out. The spec is stored as a plain
// pointer, so a ParamSpec passed here must outlive the returned info.
AutomationTargetInfo info_of(TargetKind kind, float min, float max, const dsp::ParamSpec* spec = nullptr) {
    AutomationTargetInfo info;
    info.kind = kind;
    info.min = min;
    info.max = max;
    info.spec = spec;
    return info;
}

dsp::ParamSpec spec_of(std::string unit, std::vector<std::string> choices, float min, float max) {
    dsp::ParamSpec spec;
    spec.id = "p";
    spec.name = "P";
    spec.unit = std::move(unit);
    spec.choices = std::move(choices);
    spec.min = min;
    spec.max = max;
    return spec;
}

TEST(TypedAutomationValues, EachKindReadsItsOwnWords) {
    // A choice list is read by entry or by index. "4X" matches "4x" without regard to case and
    // gives index 2, while "7" is a number and is held to the last index, 3.
    const dsp::ParamSpec oversampling = spec_of("", { "1x", "2x", "4x", "Off" }, 0, 3);
    const dsp::ParamSpec cutoff = spec_of("Hz", {}, 20, 20000);
    const dsp::ParamSpec gain = spec_of("dB", {}, -24, 24);
    const AutomationTargetInfo pan = info_of(TargetKind::Pan, -1, 1);
    const AutomationTargetInfo volume = info_of(TargetKind::Level, -60, 12);
    const AutomationTargetInfo mute = info_of(TargetKind::Toggle, 0, 1);
    const AutomationTargetInfo choice = info_of(TargetKind::BuiltinParam, 0, 3, &oversampling);
    const AutomationTargetInfo hz = info_of(TargetKind::BuiltinParam, 20, 20000, &cutoff);
    const AutomationTargetInfo db = info_of(TargetKind::BuiltinParam, -24, 24, &gain);
    // Targets of kind Other read a number as a percentage of their range: "75" on -10 … 10 gives
    // -10 + 0.75 × 20 = 5, and "150" is held to the maximum.
    const AutomationTargetInfo range = info_of(TargetKind::Other, 0, 1);
    const AutomationTargetInfo wide = info_of(TargetKind::Other, -10, 10);
    struct Case {
        const AutomationTargetInfo* info;
        const char* text;
        // Empty means the text must be refused, which is a different outcome from reading it as 0.
        std::optional<float> value;
    };
    // On pan a side word beats the sign of the number, so "D -30" is 30 % right. An out-of-range
    // number is clamped, but one too large for a float (above about 3.4e38) is refused instead of
    // becoming the maximum. Either a comma or a point marks the decimals.
    const std::vector<Case> cases = {
        { &pan, "centre", 0.0f },       { &pan, "  Center 40 ", 0.0f }, { &pan, "left", std::nullopt },
        { &pan, "G 20", -0.2f },        { &pan, "l 30", -0.3f },        { &pan, "r30", 0.3f },
        { &pan, "D -30", 0.3f },        { &pan, "30", 0.3f },           { &pan, "-30", -0.3f },
        { &pan, "250", 1.0f },          { &volume, "-inf", -60.0f },    { &volume, "∞", -60.0f },
        { &volume, "+20", 12.0f },      { &volume, "abc", std::nullopt }, { &volume, "-6dB", -6.0f },
        { &volume, "1.2.3", std::nullopt }, { &volume, "+", std::nullopt }, { &mute, "Not muted", 0.0f },
        { &mute, "mute", 1.0f },        { &mute, "no", 0.0f },          { &mute, "1", 1.0f },
        { &mute, "0.4", 0.0f },         { &mute, "0.5", 1.0f },         { &mute, "0,49", 0.0f },
        { &mute, "yes", 1.0f },         { &mute, "", 0.0f },
        { &choice, "2x", 1.0f },        { &choice, "4X", 2.0f },        { &choice, "off", 3.0f },
        { &choice, "7", 3.0f },         { &choice, "sideways", std::nullopt }, { &range, "150", 1.0f },
        { &range, "25 %", 0.25f },      { &wide, "75", 5.0f },          { &range, "half", std::nullopt },
        { &hz, "1.5 khz", 1500.0f },    { &hz, "440", 440.0f },         { &hz, "Hz", std::nullopt },
        { &db, "12,5 dB", 12.5f },      { &db, "-30", -24.0f },         { &db, "100000000000000000000000000000000000000000000000000", std::nullopt },
    };
    for (const Case& c : cases) {
        const std::optional<float> got = parse_automation_value(*c.info, c.text);
        // Stops the test on a mismatch, so the dereference of c.value below cannot meet an empty
        // optional.
        ASSERT_EQ(got.has_value(), c.value.has_value()) << c.text;
        if (got) {
            EXPECT_NEAR(*got, *c.value, 1e-6f) << c.text;
        }
    }
}

TEST(TypedAutomationValues, ReadOutNamesTheControlsSetting) {
    AutomationTargetInfo volume = info_of(TargetKind::Level, -60, 12);
    EXPECT_EQ(automation_value_readout(volume, -3.2f), "-3.2 dB");
    // Having a setting is what adds the second half of the read-out, even when it is 0; value_text
    // then replaces the formatted number.
    volume.value = 0.0f;
    EXPECT_EQ(automation_value_readout(volume, -3.2f), "-3.2 dB · set +0.0 dB");
    volume.value_text = "0 dB (plug-in)";
    EXPECT_EQ(automation_value_readout(volume, -3.2f), "-3.2 dB · set 0 dB (plug-in)");
}

} // namespace
} // namespace orvella::ui
