#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/choices.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "support/fake_param_access.hpp"
#include "theme/theme_slot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace orvella::editors {
namespace {

using testing::FakeParamAccess;
using testing::Harness;
using testing::choice_spec;
using testing::continuous_spec;

Harness dark_harness() {
    clear_theme();
    Harness h;
    h.ui().set_visuals(apply_visuals(dark_palette()));
    return h;
}

std::vector<const Shape*> texts(const PaintRecording& rec) {
    std::vector<const Shape*> out;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Text) {
            out.push_back(&s);
        }
    }
    return out;
}

// The fill painted right under the text `label`, or transparent.
Rgba fill_behind(const PaintRecording& rec, std::string_view label) {
    Rgba fill = transparent;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect) {
            fill = s.fill;
        } else if (s.kind == Shape::Kind::Text && s.text == label) {
            return fill;
        } else if (s.kind == Shape::Kind::Text) {
            fill = transparent;
        }
    }
    return transparent;
}

TEST(ChoiceParam, FourChoicesGiveButtonsFiveADropDown) {
    struct Case {
        std::vector<std::string> choices;
        std::size_t texts;
    };
    const Case cases[] = {
        {{"A", "B", "C", "D"}, 4},
        {{"A", "B", "C", "D", "E"}, 1},  // the drop-down's shown text
        {{}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choices.size());
        Harness h = dark_harness();
        FakeParamAccess access({choice_spec("mode", c.choices)});
        access.values["mode"] = 1;
        const PaintRecording rec = h.record([&](Ui& ui) { choice_param(ui, access, "mode"); });
        const auto shown = texts(rec);
        ASSERT_EQ(shown.size(), c.texts);
        if (c.texts == 1) {
            EXPECT_EQ(shown[0]->text, "B");
        }
    }
}

TEST(ChoiceParam, SelectionUsesHalfAWayWhileTheDropDownRoundsAwayFromZero) {
    struct Case {
        float value;
        const char* selected;  // button, or null for none
        const char* combo;
    };
    const Case cases[] = {
        {2.4f, "B", "B"},
        {2.5f, nullptr, "C"},
        {0.4f, nullptr, "?"},
        {1.0f, "A", "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Harness h = dark_harness();
        const Rgba selection = h.ui().style().visuals.selection_fill;
        FakeParamAccess access({choice_spec("mode", {"A", "B", "C"}, 1.0f)});
        access.values["mode"] = c.value;
        const PaintRecording buttons = h.record([&](Ui& ui) { choice_buttons(ui, access, "mode", {}); });
        for (const char* name : {"A", "B", "C"}) {
            const bool selected = c.selected != nullptr && std::string_view(name) == c.selected;
            EXPECT_EQ(fill_behind(buttons, name) == selection, selected) << name;
        }
        const PaintRecording combo = h.record([&](Ui& ui) { choice_combo(ui, access, "mode"); });
        ASSERT_EQ(texts(combo).size(), 1u);
        EXPECT_EQ(texts(combo)[0]->text, c.combo);
    }
}

TEST(ChoiceButtons, AClickWritesItsValueAndEndsTheGestureEvenWhenSelected) {
    Harness h = dark_harness();
    FakeParamAccess access({choice_spec("mode", {"Low", "High"}, 1.0f)});
    access.values["mode"] = 1.0f;
    Rect low;
    const auto body = [&](Ui& ui) { choice_buttons(ui, access, "mode", {"Gentle"}); };
    const PaintRecording rec = h.record(body);
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Rect) {
            low = s.rect;
            break;
        }
    }
    EXPECT_EQ(access.calls[1].op, "touch");
    access.calls.clear();
    h.frame(body);
    EXPECT_TRUE(access.writes().empty());
    h.click(low.center());
    h.frames_until_idle(body);
    const auto writes = access.writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].op, "edit_widget");
    EXPECT_TRUE(writes[0].changed);
    EXPECT_EQ(writes[0].value, 1.0f);
    EXPECT_EQ(writes[0].response.tooltip, "Gentle");
    EXPECT_EQ(writes[1].op, "edit_done");
}

TEST(ChoiceCombo, PickingARowWritesTwiceAndEndsTheGesture) {
    Harness h = dark_harness();
    FakeParamAccess access({choice_spec("shape", {"Sine", "Triangle", "Saw", "Square", "Noise"}, 2.0f)});
    access.values["shape"] = 2.0f;
    const auto body = [&](Ui& ui) { choice_combo(ui, access, "shape"); };
    h.frame(body);
    Rect frame = access.calls.back().response.rect;
    ASSERT_GT(frame.width(), 0);
    EXPECT_EQ(access.calls.back().op, "edit_widget");
    EXPECT_FALSE(access.calls.back().changed);
    h.click(frame.center());
    h.frames_until_idle(body);
    h.frame(body);
    ASSERT_TRUE(access.changes().empty());
    // The list opens below the frame, one row per choice: the third row.
    const float row = ImGui::GetTextLineHeightWithSpacing();
    h.click({frame.min.x + 10, frame.max.y + ImGui::GetStyle().WindowPadding.y + row * 2.5f});
    access.calls.clear();
    h.frames_until_idle(body);
    auto writes = access.writes();
    while (!writes.empty() && !writes.front().changed) {
        writes.erase(writes.begin());
    }
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].value, 4.0f);
    EXPECT_FALSE(writes[1].changed);
    EXPECT_EQ(writes[1].response.rect, frame);
    EXPECT_EQ(writes[2].op, "edit_done");
}

TEST(IndexButtons, ClampTheIndexAndWriteOnlyOtherButtons) {
    struct Case {
        float value;
        int on;
    };
    for (const auto& c : {Case{7, 2}, Case{-2, 0}, Case{1.5f, 2}, Case{0.49f, 0}}) {
        SCOPED_TRACE(c.value);
        Harness h = dark_harness();
        FakeParamAccess access({});
        access.values["slot"] = c.value;
        const std::vector<std::string> labels{"One", "Two", "Three"};
        const std::vector<std::string> tips{"1", "2", "3"};
        const auto body = [&](Ui& ui) { index_buttons(ui, access, "slot", labels, tips); };
        const PaintRecording rec = h.record(body);
        const Rgba on_fill = at_opacity(dark_palette().accent, 0.3f);
        std::vector<Rect> rects;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(fill_behind(rec, labels[static_cast<std::size_t>(i)]) == on_fill, i == c.on) << i;
        }
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Rect) {
                rects.push_back(s.rect);
            }
        }
        ASSERT_EQ(rects.size(), 3u);
        EXPECT_FLOAT_EQ(rects[1].min.x - rects[0].max.x, 3);
        // One report per button per frame, none of them a change.
        ASSERT_EQ(access.writes().size(), 3u);
        EXPECT_TRUE(access.changes().empty());
        // A click on the current button writes nothing, on another its index.
        for (const int target : {c.on, (c.on + 1) % 3}) {
            access.calls.clear();
            h.click(rects[static_cast<std::size_t>(target)].center());
            h.frames_until_idle(body);
            const auto changes = access.changes();
            if (target == c.on) {
                EXPECT_TRUE(changes.empty());
            } else {
                // Its own undo step.
                ASSERT_EQ(changes.size(), 2u);
                EXPECT_EQ(changes[0].value, static_cast<float>(target));
                EXPECT_EQ(changes[1].op, "edit_done");
            }
        }
    }
}

TEST(Toggles, SwitchesWriteTheOppositeStateWithoutEndingTheGesture) {
    struct Case {
        const char* name;
        float value;
        bool module;
        float written;
    };
    const Case cases[] = {
        {"toggle at 0.5 is on", 0.5f, false, 0.0f},
        {"toggle off", 0.2f, false, 1.0f},
        {"module on", 1.0f, true, 0.0f},
        {"module off", 0.0f, true, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h = dark_harness();
        dsp::ParamSpec sw = continuous_spec("on", "", 0, 1, 1);
        sw.flag = 1;
        FakeParamAccess access({sw});
        access.values["on"] = c.value;
        const auto body = [&](Ui& ui) {
            if (c.module) {
                module_switch(ui, access, "on", "Drive", Rgba::rgb(200, 120, 40));
            } else {
                toggle_param(ui, access, "on", "Link", "Links both channels");
            }
        };
        h.frame(body);
        ASSERT_EQ(access.writes().size(), 1u);
        EXPECT_FALSE(access.writes()[0].changed);
        const Rect button = access.writes()[0].response.rect;
        access.calls.clear();
        h.click(button.center());
        h.frames_until_idle(body);
        const auto changes = access.changes();
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].value, c.written);
        EXPECT_EQ(changes[0].response.tooltip,
                  c.module ? (c.value >= 0.5f ? "On: click to switch the module off" : "Off: click to switch the module on")
                           : "Links both channels");
        EXPECT_EQ(changes[0].response.changed, !c.module);
    }
}

TEST(Toggles, UnboundButtonsSizeAndMarkClicks) {
    Harness h = dark_harness();
    const float w = testing::interface_fonts()->table.text_size("Stereo", {proportional_family, 11.5f}).x;
    const auto body = [&](Ui& ui) {
        EXPECT_EQ(toggle_button(ui, "", false).rect.size(), Vec2(32, 24));
        EXPECT_EQ(toggle_button(ui, "Stereo", true).rect.width(), std::max(w + 18, 32.0f));
        const Response led = led_toggle(ui, true, "Stereo");
        EXPECT_EQ(led.rect.size(), Vec2(w + 34, 22));
        EXPECT_EQ(led.changed, led.clicked);
    };
    h.frame(body);
    h.click({10, 24 * 2 + 3 * 2 + 10});
    h.frames_until_idle(body);
}

TEST(ChoiceKnob, ChoicesFanOutAboutTheTopAndTheKnobStepsRound) {
    struct Case {
        std::vector<std::string> choices;
        std::vector<float> angles;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {{"7.5 ips", "15 ips", "30 ips"}, {-138, -90, -42}, {"7.5", "15", "30"}},
        {{"Only"}, {-90}, {"Only"}},
    };
    const Vec2 c{200, 200};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.choices.size());
        Harness h = dark_harness();
        FakeParamAccess access({choice_spec("speed", k.choices)});
        access.values["speed"] = static_cast<float>(k.choices.size() - 1);
        const auto body = [&](Ui& ui) {
            Painter p = ui.painter();
            choice_knob(ui, p, access, "speed", c, "SPEED");
        };
        const PaintRecording rec = h.record(body);
        std::vector<float> angles;
        std::vector<std::string> labels;
        for (const Shape& s : rec) {
            if (s.kind == Shape::Kind::Line && s.stroke.width == 1.2f) {
                const Vec2 a = s.points[0];
                EXPECT_NEAR(std::hypot(a.x - c.x, a.y - c.y), 31, 1e-3);
                angles.push_back(std::atan2(a.y - c.y, a.x - c.x) * 180 / std::numbers::pi_v<float>);
            }
            if (s.kind == Shape::Kind::Text && s.text != "SPEED") {
                labels.push_back(s.text);
                EXPECT_EQ(s.fill, labels.size() == k.choices.size() ? Rgba::rgb(20, 20, 20) : Rgba::rgb(80, 80, 80));
            }
        }
        ASSERT_EQ(angles.size(), k.angles.size());
        for (std::size_t i = 0; i < angles.size(); ++i) {
            EXPECT_NEAR(angles[i], k.angles[i], 1e-3);
        }
        EXPECT_EQ(labels, k.labels);
        // The knob at the last choice steps to the first.
        access.calls.clear();
        h.click(c);
        h.frames_until_idle(body);
        auto changes = access.changes();
        ASSERT_EQ(changes.size(), 2u);
        EXPECT_EQ(changes[0].value, 0.0f);
        EXPECT_EQ(changes[1].op, "edit_done");
    }
    // A label selects its own choice.
    Harness h = dark_harness();
    FakeParamAccess access({choice_spec("speed", {"7.5 ips", "15 ips", "30 ips"})});
    const auto body = [&](Ui& ui) {
        Painter p = ui.painter();
        choice_knob(ui, p, access, "speed", c, "SPEED");
    };
    h.frame(body);
    const float a = -42 * std::numbers::pi_v<float> / 180;
    h.click({c.x + 46 * std::cos(a), c.y + 46 * std::sin(a)});
    h.frames_until_idle(body);
    const auto changes = access.changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].value, 2.0f);
}

TEST(ChoiceKnob, LabelsAreTranslatedBeforeTheSpeedUnitIsLeftOut) {
    // French writes the decimal comma into the choice itself: "7,5 ips".
    Harness h = dark_harness();
    FakeParamAccess access({choice_spec("speed", {"7.5 ips", "15 ips", "30 ips"})});
    ASSERT_TRUE(set_language(InterfaceLanguage::French));
    const PaintRecording rec = h.record([&](Ui& ui) {
        Painter p = ui.painter();
        choice_knob(ui, p, access, "speed", {200, 200}, "SPEED");
    });
    set_language(InterfaceLanguage::English);
    std::vector<std::string> labels;
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Text && s.text != "SPEED") {
            labels.push_back(s.text);
        }
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"7,5", "15", "30"}));
}

TEST(BoundControls, AnUnknownIdentifierDrawsAndCallsNothingAfterTheLookUp) {
    const std::function<void(Ui&, ParamAccess&)> controls[] = {
        [](Ui& ui, ParamAccess& a) { choice_param(ui, a, "nope"); },
        [](Ui& ui, ParamAccess& a) { choice_buttons(ui, a, "nope", {}); },
        [](Ui& ui, ParamAccess& a) { choice_combo(ui, a, "nope"); },
        [](Ui& ui, ParamAccess& a) { toggle_param(ui, a, "nope", "On", ""); },
        [](Ui& ui, ParamAccess& a) { module_switch(ui, a, "nope", "On", white); },
        [](Ui& ui, ParamAccess& a) {
            Painter p = ui.painter();
            choice_knob(ui, p, a, "nope", {100, 100}, "X");
        },
    };
    int n = 0;
    for (const auto& control : controls) {
        SCOPED_TRACE(n++);
        Harness h = dark_harness();
        FakeParamAccess access({choice_spec("mode", {"A", "B"})});
        const PaintRecording rec = h.record([&](Ui& ui) { control(ui, access); });
        EXPECT_TRUE(rec.empty());
        ASSERT_EQ(access.calls.size(), 1u);
        EXPECT_EQ(access.calls[0].op, "info");
    }
}

} // namespace
} // namespace orvella::editors
