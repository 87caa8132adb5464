// The Markers pane's list on a real document in a headless frame: the bar
// and time texts, renames and deletes as undo steps under scripted typing
// and clicks, the tooltips, and the seek reaching a real engine (on the
// dummy back-end, and with its command ring full).

#include "orvella/ui/tracks/markers_list.hpp"

#include "orvella/ui/tracks/inspector.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/engine_stream.hpp"
#include "support/painted_text.hpp"

#include "orvella/engine/engine.hpp"
#include "orvella/io/dummy_backend.hpp"
#include "orvella/testing/log_capture.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace orvella::ui {
namespace {

using editors::Key;
using editors::Vec2;

// Checks the Markers list from its texts down to the seek that reaches an engine. List draws
// markers_list over a snapshot of its document, finds bars, names and crosses on screen, and sends
// clicks and keys to them; tests read back the markers and the undo stack. The seek tests swap in
// a working engine through the env hook and run the project at 48000 Hz against a stream at 44100
// Hz, so a position that was not converted would show.
constexpr std::uint32_t k_rate = 48000;

// 120 bpm in 4/4: a beat is 24000 samples, a bar 96000.
Project session(std::vector<Marker> markers) {
    Project p = Project::create("Markers", k_rate);
    p.markers = std::move(markers);
    // Above the marker ids used here.
    p.next_id = 100;
    return p;
}

std::vector<Marker> three() {
    // One bar apart, so the rows read 1.1, 2.1 and 3.1.
    return { Marker{ 1, 0, "Intro" }, Marker{ 2, 96000, "Verse" }, Marker{ 3, 192000, "Chorus" } };
}

// rig is declared before doc because the constructor builds the document's environment from it.
struct List {
    editors::testing::Harness h{ { 600, 400 } };
    test::Rig rig;
    Document doc;
    /** Drawn in place of the snapshot's markers: a list gone stale. */
    std::optional<std::vector<Marker>> drawn{};

    // Without an env function the rig's own environment is used; the seek tests pass real_engine,
    // which is called with the finished rig.
    explicit List(Project p = session(three()), std::function<DocumentEnv(test::Rig&)> env = {})
        : doc(Document::create(std::move(p), std::nullopt, AppFolders{}, false, env ? env(rig) : rig.env())) {
        h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    }
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) {
            const Project snapshot = doc.project();
            // Edits go to doc even when drawn replaces the rows, which is how a row can name a
            // marker that the document lacks.
            markers_list(ui, drawn ? *drawn : snapshot.markers, snapshot.tempo, snapshot.sample_rate, doc);
        };
    }
    void settle() { h.frames_until_idle(body()); }
    // Counts the copies of a text among the drawn glyphs, so a tooltip that repeats a text already
    // on screen shows as one more.
    std::size_t drawn_count(std::string_view text) {
        settle();
        return test::drawn_text(h.frame(body()), text).size();
    }
    bool painted(std::string_view text) {
        settle();
        return test::painted_text(h.record(body()), text) != nullptr;
    }
    Vec2 point(std::string_view text) {
        settle();
        return test::text_point(h.frame(body()), text);
    }
    void hover(Vec2 at) {
        h.move_to(at);
        settle();
    }
    void click(Vec2 at) {
        hover(at);
        h.click(at);
        settle();
    }
    // Press and release go in together and the frames run afterwards, so no key stays down.
    void key(Key k) {
        h.ui().push_event(test::key_event(k, true));
        h.ui().push_event(test::key_event(k, false));
        settle();
    }
    /** Into the name field showing `name`, the cursor at its end. */
    void focus(std::string_view name) {
        click(point(name));
        key(Key::End);
    }
    void type(std::string text) {
        h.ui().push_event(test::typed(std::move(text)));
        settle();
    }
    /** The middles of the painted crosses, top to bottom. */
    std::vector<Vec2> crosses() {
        settle();
        std::vector<Vec2> out;
        // A cross is two strokes. Only the one that runs downwards from its first point to its
        // second is taken, so each cross gives a single middle.
        for (const editors::Shape& s : h.record(body()))
            if (s.kind == editors::Shape::Kind::Line && s.points.size() == 2 && s.points[0].y < s.points[1].y)
                out.push_back({ (s.points[0].x + s.points[1].x) / 2, (s.points[0].y + s.points[1].y) / 2 });
        // Sorted by height, so index k belongs to the row k, whatever order the strokes were
        // painted in.
        std::sort(out.begin(), out.end(), [](Vec2 a, Vec2 b) { return a.y < b.y; });
        return out;
    }
    const std::vector<Marker>& markers() const { return doc.project().markers; }
    std::size_t steps() const { return doc.history.undo_stack.size(); }
    const UndoStep& last() const { return doc.history.undo_stack.back(); }
};

TEST(MarkersListTexts, BarAndBeatAndTime) {
    struct Case {
        std::uint64_t position;
        std::uint32_t rate;
        TempoMap tempo;
        const char* bar;
        const char* time;
    };
    const TempoMap four = TempoMap::constant(4, 4, 120.0);
    // At 120 bpm there are two beats a second. 75.5 s are 151 beats, or 37 bars of four and 3
    // beats, which reads 38.4; 90 s are 180 beats, 45 full bars, which reads 46.1. In 3/4, beat 5
    // is one bar and 2 beats, hence 2.3.
    const Case cases[] = {
        { 0, 48000, four, "1.1", "00:00.000" },
        { 3624000, 48000, four, "38.4", "01:15.500" },                      // 75.5 s, beat 151
        { 120000, 48000, TempoMap::constant(3, 4, 120.0), "2.3", "00:02.500" }, // beat 5 in 3/4
        { 90, 0, four, "46.1", "01:30.000" },                               // a rate of 0 counts as 1
        { 44100 * 600, 44100, four, "301.1", "10:00.000" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(marker_bar_text(c.position, c.tempo, c.rate), c.bar) << c.position;
        EXPECT_EQ(inspector_time_text(c.position, c.rate), c.time) << c.position;
    }
}

TEST(MarkersList, EachRowShowsItsBarItsNameAndItsTimeWithTooltips) {
    List list(session({ Marker{ 1, 0, "Intro" }, Marker{ 2, 3624000, "Outro" } }));
    EXPECT_EQ(list.drawn_count("1.1"), 1u);
    EXPECT_EQ(list.drawn_count("38.4"), 1u);
    EXPECT_EQ(list.drawn_count("Intro"), 1u);
    EXPECT_TRUE(list.painted("00:00.000"));
    EXPECT_TRUE(list.painted("01:15.500"));

    // The count before hovering is the baseline, so the check holds whether or not the row's own
    // time is among the glyphs counted.
    const std::size_t times = list.drawn_count("01:15.500");
    list.hover(list.point("38.4"));
    EXPECT_EQ(list.drawn_count("01:15.500"), times + 1) << "the bar button's tooltip is the time";
    EXPECT_EQ(list.drawn_count("Delete marker"), 0u);
    const std::vector<Vec2> crosses = list.crosses();
    ASSERT_EQ(crosses.size(), 2u);
    list.hover(crosses[1]);
    EXPECT_EQ(list.drawn_count("Delete marker"), 1u);
    EXPECT_EQ(list.steps(), 0u) << "looking records nothing";
}

TEST(MarkersList, RenamingIsOneStepPerVisitOfOneField) {
    List list;
    list.focus("Verse");
    for (const char* letter : { "a", "b", "c" })
        list.type(letter);
    EXPECT_EQ(list.markers()[1].name, "Verseabc");
    ASSERT_EQ(list.steps(), 1u);
    EXPECT_EQ(list.last().label, "Rename marker");
    EXPECT_EQ(list.last().merge_id, std::optional<std::string>("marker:2"));

    // Goes straight from one field to the other; the merge id holds the marker's id, so the two
    // renames stay apart.
    list.focus("Chorus");
    list.type("x");
    list.type("y");
    EXPECT_EQ(list.markers()[2].name, "Chorusxy");
    ASSERT_EQ(list.steps(), 2u) << "another marker's field is another step";
    EXPECT_EQ(list.last().merge_id, std::optional<std::string>("marker:3"));

    // A click outside the fields ends the visit. The field is then found by the name it now shows.
    list.click({ 590, 390 });
    list.focus("Chorusxy");
    list.type("z");
    EXPECT_EQ(list.markers()[2].name, "Chorusxyz");
    EXPECT_EQ(list.steps(), 3u) << "leaving the field ended the run";

    // Takes back "z" and then "xy", and leaves the older rename of the other marker in place.
    list.doc.history.undo();
    list.doc.history.undo();
    EXPECT_EQ(list.markers()[2].name, "Chorus");
    EXPECT_EQ(list.markers()[1].name, "Verseabc");
}

TEST(MarkersList, TheCrossDeletesItsMarkerAndTheOthersKeepTheirOrder) {
    List list;
    const std::vector<Vec2> crosses = list.crosses();
    ASSERT_EQ(crosses.size(), 3u);
    list.click(crosses[1]);
    ASSERT_EQ(list.markers().size(), 2u);
    EXPECT_EQ(list.markers()[0].id, 1u);
    EXPECT_EQ(list.markers()[1].id, 3u);
    ASSERT_EQ(list.steps(), 1u);
    EXPECT_EQ(list.last().label, "Delete marker");
    // Without a merge id a deletion cannot join a neighbouring step.
    EXPECT_EQ(list.last().merge_id, std::nullopt);
    EXPECT_EQ(list.crosses().size(), 2u) << "the row went from the next frame";
}

TEST(MarkersList, ARowWhoseMarkerIsGoneRecordsNothing) {
    List list;
    list.drawn = std::vector<Marker>{ Marker{ 9, 0, "Gone" } };
    // Compared as well as the step count, to catch a change that is counted without leaving a
    // step.
    const std::uint64_t changes = list.doc.history.change_count;
    list.focus("Gone");
    list.type("x");
    // at() throws if no cross was painted, so the test cannot pass without having clicked one.
    list.click(list.crosses().at(0));
    EXPECT_EQ(list.steps(), 0u);
    EXPECT_EQ(list.doc.history.change_count, changes);
    EXPECT_EQ(list.markers(), three());
}

// ---- the seek on a real engine ------------------------------------------------

DocumentEnv real_engine(test::Rig& rig) {
    DocumentEnv env = rig.env();
    // Replaces the fixture's engine factory, so the document gets an engine whose handle the tests
    // can inspect.
    env.make_engine = make_engine_link;
    return env;
}

// A marker at one second of the project's 48000 Hz, bar 1 beat 3.
Project one_second() { return session({ Marker{ 1, 48000, "One" } }); }

TEST(MarkersListSeek, AClickSeeksAStreamAt44100ToItsOwnFrame) {
    List list(one_second(), real_engine);
    test::EngineSource source(list.doc);
    io::DummyBackend backend;
    io::StreamConfig config;
    // Differs from the project's 48000 Hz on purpose: the marker at sample 48000 is one second in,
    // which is frame 44100 of this stream.
    config.sample_rate = 44100;
    config.buffer_size = 256;
    auto opened = backend.open(config, source);
    ASSERT_TRUE(opened) << opened.error().message();
    // Declared after the list, the source and the backend, so it would be destroyed before them
    // even if an assertion ended the test early.
    std::unique_ptr<io::Stream> stream = std::move(*opened);

    list.click(list.point("1.3"));
    engine::Engine* engine = list.doc.engine->handle();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->position, 44100u) << "remembered in stream frames";
    // The seek crosses to the audio side, which takes it in its own time. Polling ends as soon as
    // it arrives, and the ten seconds only bound a failing run.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (engine->transport->position.load() != 44100 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(engine->transport->position.load(), 44100u) << "the audio side took Seek 44100";
    stream.reset();
    EXPECT_EQ(list.steps(), 0u);
}

TEST(MarkersListSeek, WithTheCommandRingFullThePlayheadIsStillRemembered) {
    log::testing::LogCapture log("orvella_engine::engine");
    List list(one_second(), real_engine);
    const auto processor = list.doc.build_processor(44100, 256); // built, never run: nothing drains the ring
    list.doc.poll();
    engine::Engine* engine = list.doc.engine->handle();
    ASSERT_NE(engine, nullptr);
    // Sends seeks until the first one is refused. The limit of 1000 keeps the loop finite should
    // the error never be logged, and the assertion below then fails.
    for (int i = 0; i < 1000 && log.count(log::Level::Error, "engine command queue full") == 0; ++i)
        engine->send(engine::EngineCommand::seek(7));
    ASSERT_EQ(log.count(log::Level::Error, "engine command queue full"), 1);
    const Vec2 button = list.point("1.3");
    list.click(button);
    // The second error proves that the click's own seek was refused too.
    EXPECT_EQ(log.count(log::Level::Error, "engine command queue full"), 2);
    // Neither the 7 of the filling seeks nor the project's 48000: the click stored its converted
    // position although the command was not queued.
    EXPECT_EQ(engine->position, 44100u);
    EXPECT_EQ(list.steps(), 0u);
}

} // namespace
} // namespace orvella::ui
