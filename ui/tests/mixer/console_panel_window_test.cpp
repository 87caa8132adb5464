// The console panel in a real window on a private X server, as the mixer's
// console popup holds it: its cards measured and clicked, the amount and
// hiss section, and the gain staging button.

#include "mixer/console_models.hpp"
#include "mixer/console_panel.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/painted_text.hpp"
#include "support/session_input.hpp"
#include "support/test_window.hpp"

#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

namespace orvella::ui {
namespace {

using editors::Rgba;
using editors::Shape;
using editors::Vec2;

// Shows the panel inside a popup named "console", within a host window that fills the display, and
// keeps that popup open from frame to frame so a test can click in it repeatedly. It refers to the
// document, which has to outlive it.
class PanelFrames final : public editors::FrameworkApp {
public:
    explicit PanelFrames(Document& document) : document_(document) {}
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        ui_ = &ui;
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration);
        // A popup that has closed is opened again in the next frame. The name is resolved within
        // the current window, so opening and beginning it both have to happen inside "host".
        if (!ImGui::IsPopupOpen("console"))
            ImGui::OpenPopup("console");
        ImGui::SetNextWindowPos({ 10, 10 });
        // EndPopup belongs only to a BeginPopup that returned true, whereas the End of the host
        // window is called in either case.
        if (ImGui::BeginPopup("console")) {
            console_panel_popup(ui, document_);
            ImGui::EndPopup();
        }
        ImGui::End();
    }
    // Kept from the latest frame so that tests can reach the stored measurements between frames;
    // null until the first frame has run.
    editors::Ui* ui_ = nullptr;

private:
    Document& document_;
};

// Members are declared in the order they depend on each other: the document needs the rig, and the
// frames need the document. Without a server the document, session and frames all stay empty.
struct Window {
    editors::testing::XServer server{};
    test::Rig rig{};
    std::optional<Document> doc{};
    std::unique_ptr<editors::WindowSession> session{};
    std::optional<PanelFrames> frames{};

    Window() {
        if (!server.running())
            return;
        doc.emplace(Document::create(Project::create("Console", 48000), std::nullopt, AppFolders{}, false, rig.env()));
        doc->poll();
        session = test::open_test_window({ 800, 600 });
        if (session)
            frames.emplace(*doc);
        frame(3);
    }
    bool ready() const { return session != nullptr; }
    // Needs at least one drawn frame, which the constructor's three provide once the window has
    // opened.
    editors::Ui& ui() { return *frames->ui_; }
    void frame(int count = 1) {
        // Does nothing when no window could be opened. `frames` is filled whenever `session` is,
        // so the dereference holds.
        for (int i = 0; i < count && session; ++i)
            session->frame(*frames);
    }
    // Draws one more frame to record it, so the recording shows the state after the latest click
    // or edit.
    editors::PaintRecording record() { return test::record_frame(*session, *frames); }
    // Searches the last frame drawn, so the text has to be on screen already.
    Vec2 at(std::string_view text) const { return test::text_point(ImGui::GetDrawData(), text, 0); }
    void click(Vec2 pos) { test::click_frames(*session, *frames, pos); }
    void edit(const std::function<void(Project&)>& change) {
        doc->history.edit("Set up", std::nullopt, change);
        // Redraws the panel after the edit, which also makes it take any measurement the new
        // amount needs before the test looks for it.
        frame(2);
    }
    ~Window() {
        frames.reset();
        session.reset();
    }
};

// The bars a recording paints in a card's colour (even harmonics) and in
// its dimmed colour (odd ones): their heights, in painting order.
using Harmonics = std::array<float, 5>;

// A bar is recognised by its shape, 10 wide with a rounding of 2, and by one of the card's two
// fills. The model's colour therefore picks out the bars of one card among all five.
std::vector<float> bar_heights(const editors::PaintRecording& rec, ConsoleModel model) {
    const Rgba even = console_model_colour(model);
    const Rgba odd = editors::scale_opacity(even, 0.7f);
    std::vector<float> heights;
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.rounding == 2.0f && s.rect.width() == 10.0f &&
            (s.fill == even || s.fill == odd))
            heights.push_back(s.rect.height());
    return heights;
}

TEST(ConsolePanelWindow, CardsChooseTheModelAndKeepTheirMeasurements) {
    Window w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_TRUE(w.ready());
    Document& doc = *w.doc;

    // The default console: Neutral chosen, flat bars, the others measured at 50 %.
    editors::PaintRecording rec = w.record();
    // The chosen card is the one filled with its model's colour darkened to 0.18 at alpha 46. The
    // width of 106 keeps other shapes with that fill out of the count.
    const Rgba neutral_fill = scale_rgb(console_model_colour(ConsoleModel::Clean), 0.18f, 46);
    int chosen_cards = 0;
    for (const Shape& s : rec)
        chosen_cards += s.kind == Shape::Kind::Rect && s.fill == neutral_fill && s.rect.width() == 106.0f;
    EXPECT_EQ(chosen_cards, 1);
    EXPECT_EQ(bar_heights(rec, ConsoleModel::Clean), (std::vector<float>(5, 1.0f)));
    // Drawing the panel is enough to measure and store the four coloured models at the current
    // amount. Neutral gets no entry: its five bars are flat without a measurement.
    for (const ConsoleModel m : { ConsoleModel::Iron, ConsoleModel::Imperial, ConsoleModel::Discrete,
                                  ConsoleModel::Velvet })
        EXPECT_NE(w.ui().find_memory<Harmonics>(console_harmonics_key(m, 50.0f)), nullptr);
    EXPECT_EQ(w.ui().find_memory<Harmonics>(console_harmonics_key(ConsoleModel::Clean, 50.0f)), nullptr);
    EXPECT_EQ(bar_heights(rec, ConsoleModel::Velvet).size(), 5u);
    EXPECT_NE(test::painted_text(rec, "British"), nullptr) << "the name's first space breaks the line";
    EXPECT_NE(test::painted_text(rec, "Warm"), nullptr);

    // Amount and hiss are inert while the model is Neutral.
    const std::size_t start = doc.history.undo_stack.size();
    // The count is taken first because this click must change neither the setting nor the history.
    // The same click works further down, once Nashville is chosen.
    w.click(w.at("Hiss and crosstalk"));
    EXPECT_FALSE(doc.project().console_noise);
    EXPECT_EQ(doc.history.undo_stack.size(), start);

    w.click(w.at("Nashville"));
    EXPECT_EQ(doc.project().console, (Console{ ConsoleModel::Velvet, 50.0f })) << "the amount is kept";
    ASSERT_EQ(doc.history.undo_stack.size(), start + 1);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Console color");
    // Without a merge id the choice of a card stays a step of its own, unlike the drags of the
    // amount slider.
    EXPECT_FALSE(doc.history.undo_stack.back().merge_id);
    w.click(w.at("Nashville"));
    EXPECT_EQ(doc.history.undo_stack.size(), start + 1) << "the chosen card records nothing";

    w.click(w.at("Hiss and crosstalk"));
    EXPECT_TRUE(doc.project().console_noise);
    EXPECT_EQ(doc.history.undo_stack.back().label, "Console hiss");
    EXPECT_EQ(doc.history.undo_stack.size(), start + 2);

    // 48 and 52 share one measurement: what is kept for 48 shows at 52.
    w.edit([](Project& p) { p.console.amount = 48.0f; });
    const ImGuiID key = console_harmonics_key(ConsoleModel::Iron, 48.0f);
    ASSERT_NE(w.ui().find_memory<Harmonics>(key), nullptr);
    // Invented values replace the measured ones. If the bars show them at 52, the panel has read
    // the entry stored for 48 and not measured again.
    w.ui().store_memory(key, Harmonics{ -50.0f, -85.0f, -120.0f, -200.0f, 0.0f });
    w.edit([](Project& p) { p.console.amount = 52.0f; });
    EXPECT_EQ(console_harmonics_key(ConsoleModel::Iron, 52.0f), key);
    // The height runs evenly from −120 dB to −50 dB over 34 points: −85 is halfway, so (120 − 85)
    // / 70 × 34 = 17. Levels above −50 stay at 34, as 0 dB does, and −120 or lower still shows a
    // bar 1 high.
    EXPECT_EQ(bar_heights(w.record(), ConsoleModel::Iron), (std::vector<float>{ 34.0f, 17.0f, 1.0f, 1.0f, 34.0f }));
    // 47.4 / 5 = 9.48 goes to entry 9, while 48 / 5 = 9.6 goes to entry 10.
    EXPECT_NE(console_harmonics_key(ConsoleModel::Iron, 47.4f), key);
}

TEST(ConsolePanelWindow, GainStagingShowsTheCountOfTheLatestApply) {
    Window w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_TRUE(w.ready());
    // The count appears only after Apply has been clicked, so that its absence here and a result
    // of zero can be told apart.
    EXPECT_EQ(test::painted_text(w.record(), "0 track(s) set"), nullptr);
    const std::size_t steps = w.doc->history.undo_stack.size();
    // The project has no tracks, so this run finds nothing to trim and the panel still has to
    // report its 0.
    w.click(w.at("Apply"));
    EXPECT_NE(test::painted_text(w.record(), "0 track(s) set"), nullptr);
    EXPECT_EQ(w.doc->history.undo_stack.size(), steps) << "nothing to stage, nothing recorded";
}

} // namespace
} // namespace orvella::ui
