// A plug-in insert window's parameter list drawn in the headless harness over
// a real document: what it shows without parameters, under a filter and for
// a failed load, and the undo steps and automation its sliders make.

#include "mixer/plugin_params.hpp"

#include "support/document_fixture.hpp"
#include "support/painted_text.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

using editors::Vec2;

// Draws the parameter view over a document with one plug-in insert and no engine window, then
// reads the result from the painted shapes, the undo stack and the stored parameters. ListRig
// joins these: draw() feeds fresh rows to the view and records a frame, slider() turns that
// recording into pointer positions, and labels() and stored() read back what the document kept. A
// test therefore sets its parameters, filter or failure first, draws, and then drags. The last
// test stands apart and checks the subtitle text against a hand-made plug-in database.
constexpr std::uint64_t k_insert = 57;
const ChainOwner k_owner = ChainOwner::track(1);

// The range is fixed at 0 to 1, so a slider's fraction and its value share one scale, and -1 can
// stand for "nothing stored" in ListRig::stored.
plugins::ParamDesc param(std::uint32_t id, std::string name, double def = 0.5) {
    plugins::ParamDesc d;
    d.id = id;
    d.name = std::move(name);
    d.min = 0.0;
    d.max = 1.0;
    d.default_value = def;
    return d;
}

// The order of the members matters: doc is built by make(), which calls rig.env(), so rig has to
// be declared, and thus constructed, before doc.
struct ListRig {
    test::Rig rig;
    Document doc;
    editors::testing::Harness harness{ { 640, 480 } };
    std::vector<plugins::ParamDesc> params{ param(12, "Cutoff"), param(13, "Resonance", 0.25) };
    std::string filter{};
    std::optional<std::string> failure{};
    editors::PaintRecording last{};

    explicit ListRig(AutomationMode mode = AutomationMode::Read) : doc(make(rig, mode)) { doc.poll(); }

    static Document make(test::Rig& rig, AutomationMode mode) {
        Project p = Project::create("Plug-in", 48000);
        Track track;
        track.id = 1;
        track.name = "Bass";
        track.automation_mode = mode;
        // The insert starts without stored parameters, so until a test changes one, its row shows
        // the descriptor's default. The track's id of 1 is the one k_owner refers to.
        track.inserts.push_back(Insert{ .id = k_insert, .effect = "clap:test.filter" });
        p.tracks.emplace_back(std::move(track));
        p.next_id = 100;
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env());
    }

    // The rows as the opener makes them: filtered, the stored value else the default.
    std::vector<PluginParamRow> rows() const {
        std::vector<PluginParamRow> out;
        const Insert* insert = doc.project().insert(k_owner, k_insert);
        for (const plugins::ParamDesc& d : params) {
            // An empty filter is found at position 0 of every name, so it lets all rows through.
            // The match is case-sensitive.
            if (d.name.find(filter) == std::string::npos)
                continue;
            // Stored values are keyed by the parameter's id as decimal text: Cutoff is "12", not
            // its name.
            const auto stored = insert->params.find(std::to_string(d.id));
            const double value = stored != insert->params.end() ? stored->second : d.default_value;
            out.push_back({ d, value, std::to_string(value) });
        }
        return out;
    }
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) {
            // Rows are rebuilt on every frame, so a value changed by a drag shows in the next one.
            // The last argument looks at the unfiltered list, which lets the view tell a plug-in
            // without parameters from a filter that matches nothing.
            const std::vector<PluginParamRow> shown = rows();
            plugin_params_view(ui, { &doc, k_owner, k_insert, "Filter", failure, &filter, shown, !params.empty() });
        };
    }
    void draw() {
        harness.frames_until_idle(body());
        // slider() reads its positions from this recording, so a change made directly to the rig
        // needs a draw() before the next pointer action.
        last = harness.record(body());
    }
    // A point on the slider of the row named `name`, `fraction` along it.
    Vec2 slider(const char* name, float fraction) const {
        const editors::Shape* text = test::painted_text(last, name);
        EXPECT_NE(text, nullptr) << name;
        const float y = text != nullptr ? text->rect.center().y : 0.0f;
        // The height comes from the painted name, while x runs from 175 to 495: a fraction of 0.2
        // gives 239 and 0.6 gives 367. A name that is not painted fails the test and leaves y at
        // 0.
        return { 175.0f + fraction * 320.0f, y };
    }
    void drag(const char* name, float from, float to) {
        harness.drag(slider(name, from), slider(name, to), 6);
        draw();
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const auto& step : doc.history.undo_stack)
            out.push_back(step.label);
        return out;
    }
    float stored(std::uint32_t id) const {
        const Insert* insert = doc.project().insert(k_owner, k_insert);
        const auto it = insert->params.find(std::to_string(id));
        // -1 lies outside the 0 to 1 range, so it cannot be mistaken for a value set by a slider.
        return it != insert->params.end() ? it->second : -1.0f;
    }
};

TEST(PluginParams, TheNoParametersTextComesOnlyWhenThePluginHasNoneAndAFailureShowsAlone) {
    constexpr const char* none = "This plugin exposes no parameters.";
    {
        ListRig r;
        r.params.clear();
        r.draw();
        EXPECT_NE(test::painted_text(r.last, none), nullptr);
        EXPECT_TRUE(std::any_of(r.last.begin(), r.last.end(), [](const editors::Shape& s) {
            return s.kind == editors::Shape::Kind::Rect && s.rect.height() == 28.0f;
        })) << "the filter box";
    }
    {
        ListRig r;
        // Both parameters still exist here and only the rows are empty, so the text about having
        // none must stay away.
        r.filter = "nothing like it";
        r.draw();
        EXPECT_EQ(test::painted_text(r.last, none), nullptr) << "a filter matching nothing leaves the grid empty";
        EXPECT_EQ(test::painted_text(r.last, "Cutoff"), nullptr);
    }
    {
        ListRig r;
        r.failure = "no such file";
        r.draw();
        const std::vector<std::string> texts = test::painted_texts(r.last);
        // The whole list of texts is compared, so a leftover parameter name or hint would fail
        // here too.
        ASSERT_EQ(texts, (std::vector<std::string>{ "This plugin cannot be loaded: no such file" }));
        EXPECT_EQ(test::painted_text(r.last, texts[0])->fill, editors::Rgba::rgb(220, 70, 60));
        EXPECT_EQ(r.last.size(), 1u) << "no filter box either";
    }
}

TEST(PluginParams, EachDragIsOneStepPerParameterAndADoubleClickResetsAsOne) {
    ListRig r;
    r.draw();
    r.drag("Cutoff", 0.2f, 0.6f);
    ASSERT_EQ(r.labels(), (std::vector<std::string>{ "Filter Cutoff" }));
    // The merge id is made of the insert's id and the parameter's id, so Resonance below gets
    // 57:13 and its drag cannot join a Cutoff step.
    EXPECT_EQ(r.doc.history.undo_stack.back().merge_id, "insert:57:12");
    EXPECT_FALSE(r.doc.history.merge_open) << "the release closes the step";
    const float after_first = r.stored(12);
    EXPECT_GT(after_first, 0.0f);

    // It starts where the first drag ended and goes on upwards, so the stored value must grow. The
    // same merge id must not fold it into the first step, as that one is closed.
    r.drag("Cutoff", 0.6f, 0.9f);
    EXPECT_EQ(r.labels().size(), 2u) << "a second drag makes a step of its own";
    EXPECT_GT(r.stored(12), after_first);

    r.drag("Resonance", 0.5f, 0.8f);
    ASSERT_EQ(r.labels().size(), 3u);
    EXPECT_EQ(r.labels().back(), "Filter Resonance");
    EXPECT_EQ(r.doc.history.undo_stack.back().merge_id, "insert:57:13");

    // The click lands at 0.1, away from both the default of 0.25 and the dragged value, so a press
    // that merely moved the slider would not pass for a reset.
    r.harness.double_click(r.slider("Resonance", 0.1f));
    r.draw();
    ASSERT_EQ(r.labels().size(), 4u) << "the double-click's two presses make one step";
    EXPECT_FLOAT_EQ(r.stored(13), 0.25f) << "the default";
    r.doc.history.undo();
    // The drag had left Resonance near 0.8. If the two presses were separate steps, one undo could
    // stop at a value between them.
    EXPECT_GT(r.stored(13), 0.5f) << "one undo takes the whole double-click back";
}

TEST(PluginParams, AReadOnlySliderDoesNotMove) {
    ListRig r;
    r.params[0].read_only = true;
    r.draw();
    r.drag("Cutoff", 0.2f, 0.9f);
    r.harness.double_click(r.slider("Cutoff", 0.5f));
    r.draw();
    EXPECT_TRUE(r.labels().empty());
    // Neither the drag nor the double-click may write anything, not even the default, so the
    // parameter stays without a stored value.
    EXPECT_EQ(r.stored(12), -1.0f);
}

TEST(PluginParams, InTouchWhilePlayingAMoveIsWrittenAsAutomationAndTheStoredValueStays) {
    ListRig r(AutomationMode::Touch);
    // The transport is set on the engine first and polled afterwards, so that the document knows
    // it is playing before the drag begins.
    r.rig.engine->transport = { true, 48000, 0 };
    r.doc.poll();
    r.draw();
    r.drag("Cutoff", 0.2f, 0.7f);
    EXPECT_EQ(r.stored(12), -1.0f) << "the insert keeps no value of its own";
    const AutomationLane* lane =
        find_entry_by_key(r.doc.project().track(1)->automation, AutomationTarget::param_of(k_insert, "12"));
    ASSERT_NE(lane, nullptr) << "the move went to the parameter's lane";
    EXPECT_FALSE(lane->points.empty());
}

TEST(PluginParams, TheSubtitleNamesTheVendorAndTheFormatOfAScannedPlugin) {
    plugins::Database database;
    database.version = 1;
    plugins::PluginDescriptor sold, home;
    sold.format = plugins::Format::Vst3;
    sold.id = "acme.comp";
    sold.vendor = "Acme";
    home.format = plugins::Format::Lv2;
    home.id = "urn:home";
    database.files.emplace("/plugins/acme.vst3", plugins::FileEntry{ plugins::Format::Vst3, 1, std::vector{ sold } });
    database.files.emplace("/plugins/home.lv2", plugins::FileEntry{ plugins::Format::Lv2, 1, std::vector{ home } });
    EXPECT_EQ(plugin_subtitle(database, "vst3:acme.comp"), "Acme · VST3");
    // This id contains a colon itself: "lv2:urn:home" is the format lv2 and the id "urn:home", so
    // only the first colon separates the two.
    EXPECT_EQ(plugin_subtitle(database, "lv2:urn:home"), "LV2") << "no vendor: the format word alone";
    // An id that is in none of the database's files gives an empty subtitle, even though its
    // prefix names a format.
    EXPECT_EQ(plugin_subtitle(database, "clap:never.scanned"), "");
}

} // namespace
} // namespace orvella::ui
