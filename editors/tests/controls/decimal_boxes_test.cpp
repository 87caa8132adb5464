#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/english_after.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <string>

namespace orvella::editors {
namespace {

using testing::Harness;

// A drag box of milliseconds with one decimal, alone in a small window; its
// speed moves it by a fraction of the shown decimal per point.
struct Box {
    Harness h{{400, 200}};
    float value = 5.3f;
    Vec2 centre{};
    void frame() {
        h.frame([&](Ui&) {
            decimal_drag("##box", &value, 0.037f, 0.0f, 100.0f, "%.1f ms");
            const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
            centre = {(a.x + b.x) / 2, (a.y + b.y) / 2};
        });
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }
    void send(InputEvent e) {
        h.ui().push_event(e);
        frames(2);
    }
    void key(Key k) {
        InputEvent e;
        e.kind = InputEvent::Kind::Key;
        e.key = k;
        e.pressed = true;
        send(e);
        e.pressed = false;
        send(e);
    }
};

// A value typed into the box, after a double click opened it for typing,
// reads with a point or a comma in either language.
TEST(DecimalBox, ATypedValueTakesAPointOrAComma) {
    testing::EnglishAfter restore;
    struct Case {
        bool french;
        const char* typed;
        float value;
    };
    const Case cases[] = {{false, "7.25", 7.25f}, {false, "7,25", 7.25f}, {true, "7,25", 7.25f},
                          {true, "7.25", 7.25f}, {true, "12,5", 12.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.french ? " in French" : " in English"));
        set_language(c.french ? InterfaceLanguage::French : InterfaceLanguage::English);
        Box b;
        b.frames(2);
        b.h.double_click(b.centre);
        b.frames(4);
        ASSERT_NE(ImGui::GetCurrentContext()->TempInputId, 0u) << "the box opened for typing";
        InputEvent text;
        text.kind = InputEvent::Kind::Text;
        text.text = c.typed;
        b.send(text);
        b.key(Key::Enter);
        EXPECT_FLOAT_EQ(b.value, c.value);
    }
}

// The toolkit rounds a dragged value to the decimals it shows; a box that
// shows a comma rounds it as well when the hand lets go.
TEST(DecimalBox, ADraggedValueEndsOnTheShownDecimalsInBothLanguages) {
    testing::EnglishAfter restore;
    for (const bool french : {false, true}) {
        SCOPED_TRACE(french ? "French" : "English");
        set_language(french ? InterfaceLanguage::French : InterfaceLanguage::English);
        Box b;
        b.h.time_step(0.05f);
        b.frames(2);
        b.h.drag(b.centre, {b.centre.x + 37.0f, b.centre.y}, 9);
        b.frames(16);  // the drag's queued frames, its release and the frame after
        EXPECT_NE(b.value, 5.3f) << "the drag moved it";
        EXPECT_NEAR(b.value * 10.0f, std::round(b.value * 10.0f), 1e-3f) << b.value;
    }
}

} // namespace
} // namespace orvella::editors
