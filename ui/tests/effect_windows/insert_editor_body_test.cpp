// The editor body of built-in inserts over real documents in the headless
// harness: which editor each processor id reaches, the channel strip's
// response view (handles, their drags, the curve's console character, the
// bars) and its console header (gain staging on real WAV clips, the Input
// knob's one step, group-linked polarity, a clip chain's reduced row); and
// the view's pixels through OpenGL on a private X server.

#include "effect_windows/instrument_editor.hpp"

#include "orvella/ui/effect_windows/channel_editor.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include "support/app_rig.hpp"
#include "support/document_fixture.hpp"
#include "support/painted_text.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/style.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;

// Sits below the next_id of 100 that the rig gives its project, like the other ids written by hand
// here (tracks 1 to 3, clip 5, insert 20), so these stay apart from that starting value.
constexpr std::uint64_t k_insert = 10;
constexpr Vec2 k_display{ 1000, 700 };

// The height is compared exactly, so a card counts only when it is laid out from the same constant
// that the test passes; 180 picks out the response view. A fully transparent rectangle of that
// size does not count.
bool has_card(const PaintRecording& rec, float height) {
    return std::any_of(rec.begin(), rec.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.rounding == 8.0f && s.rect.height() == height && s.fill.a != 0;
    });
}

// Looks for a substring, so a caption that carries more words than `part` still counts.
bool has_text_part(const PaintRecording& rec, std::string_view part) {
    return std::any_of(rec.begin(), rec.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Text && s.text.find(part) != std::string::npos;
    });
}

// A document whose track 1 (and, when asked, a clip 5 of it) holds the
// insert; more tracks and clips are added before `open`.
struct BodyRig {
    // Holds the WAV files that audio() writes. Members are destroyed in reverse order, so
    // declaring it first keeps the directory there until the document is gone.
    testing::TempDir dir{};
    // Lends its environment to the document in open(), so it has to be declared before `doc` and
    // outlive it.
    test::Rig rig{};
    // The place for a test's own tracks, clips, groups and consoles, filled before open();
    // afterwards the tests read results through `doc`.
    Project project = Project::create("Body", 48000);
    std::optional<Document> doc{};
    editors::testing::Harness harness{ k_display };
    // Read anew at each drawing of body(), so a test can swap the values between two recordings.
    // Left empty, it stands for an insert without meter data.
    std::vector<float> meters{};
    // The chain in which host() looks for the insert. A test may point it at a clip once the
    // document is open.
    ChainOwner owner = ChainOwner::track(1);

    // Only fills the project: `doc` stays empty until open(), so host(), param(), track() and
    // steps() must not be called before it.
    explicit BodyRig(std::string effect, std::map<std::string, float> params = {}) {
        Track track;
        track.id = 1;
        track.inserts.push_back(Insert{ .id = k_insert, .effect = std::move(effect), .params = std::move(params) });
        project.tracks.push_back(std::move(track));
        project.next_id = 100;
    }
    // A clip of `level_db` (every window's mean square exactly its square)
    // on the track `id`, made when missing.
    void audio(std::uint64_t id, float level_db) {
        // Decibels to linear amplitude: -24 dB gives about 0.063, and -300 dB gives 1e-15, which
        // is not zero but far below anything audible.
        const float a = static_cast<float>(std::pow(10.0, level_db / 20.0));
        constexpr std::size_t frames = 48000;
        std::vector<std::vector<float>> data(1, std::vector<float>(frames));
        for (std::size_t i = 0; i < frames; ++i)
            data[0][i] = i % 2 == 0 ? a : -a;
        const fs::path file = dir.path() / ("t" + std::to_string(id) + ".wav");
        // A failed ASSERT returns from audio() alone, not from the calling test, which then goes
        // on without this clip but is already marked as failed.
        ASSERT_TRUE(media::write_wav_f32(file, media::AudioData::create(std::move(data), 48000)));
        const std::uint64_t source = project.alloc_id();
        project.sources[source] = Source{ FilePath(file.string()), 1, 48000, frames };
        // Track 1 exists from the constructor and holds the insert, so audio(1, ...) puts its clip
        // beside that insert instead of making a second track 1.
        if (project.track(id) == nullptr) {
            Track t;
            t.id = id;
            project.tracks.push_back(std::move(t));
        }
        // The track is looked up by id again here, since a pointer taken before the push_back
        // above might not survive the growth of the track list.
        project.track_mut(id)->clips.push_back(
            Clip{ .id = project.alloc_id(), .source = source, .name = "a", .start = 0, .offset = 0, .length = frames });
    }
    // Loading takes turns with polling, and one more poll() follows the last load_all(), so that
    // results of the third round can also reach the document before a test draws or clicks.
    void open() {
        doc.emplace(Document::create(project, std::nullopt, AppFolders{}, false, rig.env()));
        for (int i = 0; i < 3; ++i) {
            doc->poll();
            rig.load_all();
        }
        doc->poll();
    }
    // Needs an open document and an insert k_insert in the chain of `owner`, because the result of
    // of() is dereferenced at once. The test with a clip chain therefore builds its own host for
    // insert 20.
    InsertParamHost host() { return *InsertParamHost::of(*doc, owner, k_insert); }
    // The returned body keeps this rig and `state` by reference, so both must outlive it. The host
    // is made anew in each frame, while `state` carries what the editor remembers from one frame
    // to the next.
    editors::testing::Harness::Body body(InsertEditorState& state) {
        return [this, &state](editors::Ui& ui) {
            InsertParamHost h = host();
            insert_editor_body(ui, h, meters, state);
        };
    }
    // Asks the host instead of the insert's stored map, so it also answers for a parameter the
    // test never set, as the pixel test does with `hpf`.
    float param(const std::string& name) { return host().get(name); }
    const Track& track(std::uint64_t id) const { return *doc->project().track(id); }
    // Tests compare this count with an earlier one instead of a fixed number, so steps already on
    // the stack do not matter.
    std::size_t steps() const { return doc->history.undo_stack.size(); }
};

// Each id gets a rig of its own and is recognised by what it paints: the two card heights belong
// to the channel strip alone and the cabinet heading to the amp rig alone. The remaining ids must
// show none of these, and all must paint something although the meters are empty.
TEST(InsertEditorBody, EachIdReachesItsEditorAndEmptyMetersDrawEveryOne) {
    struct Case {
        std::string_view id;
        bool channel;      // the response view and the knob sections
        bool rig = false;  // the amp rig's sections
    };
    for (const Case c : { Case{ "channel", true }, Case{ "drums", false }, Case{ "amp_rig", false, true },
                          Case{ "trigger", false }, Case{ "synth", false }, Case{ "eq", false } }) {
        BodyRig r{ std::string(c.id) };
        r.open();
        InsertEditorState state;
        r.harness.frame(r.body(state));
        const PaintRecording rec = r.harness.record(r.body(state));
        EXPECT_FALSE(rec.empty()) << c.id;
        EXPECT_EQ(has_card(rec, 180.0f), c.channel) << c.id;
        EXPECT_EQ(has_card(rec, channel_strip_height), c.channel) << c.id;
        EXPECT_EQ(test::painted_text(rec, "AMP AND CABINET") != nullptr, c.rig) << c.id;
    }

    // An id that only begins with one of the five goes to the effect
    // editors' fallback, whatever its parameters.
    BodyRig r{ "channel" };
    r.open();
    // A copy of the channel's descriptor in which only the id differs. The insert underneath is
    // still a real channel with its full parameters, so choosing the editor by prefix or by
    // parameters would bring up the response view and fail the test.
    dsp::ProcessorDescriptor lookalike = *dsp::find_descriptor("channel");
    lookalike.id = "channels";
    InsertEditorState state;
    const PaintRecording rec = r.harness.record([&](editors::Ui& ui) {
        InsertParamHost h(*r.doc, r.owner, k_insert, lookalike);
        insert_editor_body(ui, h, {}, state);
    });
    EXPECT_FALSE(has_card(rec, 180.0f));
    EXPECT_TRUE(has_text_part(rec, "High pass")) << "the fallback's knob captions";
}

// `rows` is false for all four ids, so none may paint the cabinet file row. Text with "Load" is
// then allowed for the drum machine only, and there exactly once.
TEST(InsertEditorBody, FileRowsFollowTheEditorsThatLoadNoFilesThemselves) {
    // The drum machine's pad tab holds its selected pad's own "Load…"; the
    // rows of every slot are for the editors that load nothing themselves.
    for (const auto& [id, rows] : std::vector<std::pair<std::string, bool>>{
             { "amp_rig", false }, { "drums", false }, { "trigger", false }, { "synth", false } }) {
        BodyRig r{ id };
        r.open();
        test::ScriptedDialogs dialogs;
        InsertEditorState state;
        const PaintRecording rec = r.harness.record([&](editors::Ui& ui) {
            InsertParamHost h = r.host();
            insert_editor_body(ui, h, {}, state, &dialogs);
        });
        EXPECT_EQ(test::painted_text(rec, "Cabinet IR") != nullptr, rows) << id;
        const auto loads = std::count_if(rec.begin(), rec.end(), [](const Shape& s) {
            return s.kind == Shape::Kind::Text && s.text.find("Load") != std::string::npos;
        });
        EXPECT_EQ(loads > 0, rows || id == "drums") << id;
        if (id == "drums") {
            EXPECT_EQ(loads, 1) << "the selected pad's alone";
        }
    }
}

// The bars of the view, left to right: their painted value rectangles.
struct Bars {
    float in = 0, gate = 0, gr = 0, out = 0;
};

// With empty meters the level bars and the reduction bars behave in opposite ways: In and Out show
// nothing but their backs, while Gate and GR are drawn full.
TEST(ChannelStripView, EmptyMetersDrawNoSpectraEmptyLevelsAndFullGateAndReduction) {
    BodyRig r{ "channel" };
    r.open();
    InsertEditorState state;
    const PaintRecording rec = r.harness.record(r.body(state));
    const auto card = std::find_if(rec.begin(), rec.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.rect.height() == 180.0f;
    });
    ASSERT_NE(card, rec.end());
    // Turns the card's rectangle into the plot area inside it, which is what bar heights and path
    // positions are measured against.
    const Rect graph = channel_graph_rect(card->rect);
    // Bars and their backs: 12 wide, radius 3, within the graph's height.
    std::vector<Shape> bars;
    // Kept in paint order, which the indices below rely on: In's back is 0, Gate's back 1 and
    // value 2, GR's back 3 and value 4, Out's back 5. A value for In or Out would raise the count
    // above six and shift the others.
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Rect && s.rounding == 3.0f && s.rect.width() == 12.0f && s.rect.min.y >= graph.min.y)
            bars.push_back(s);
    // Four backs, and values only for Gate and GR, each the full height.
    ASSERT_EQ(bars.size(), 6u);
    const Rgba gate = Rgba::rgb(86, 196, 110);
    EXPECT_EQ(bars[2].fill, gate);
    EXPECT_FLOAT_EQ(bars[2].rect.height(), graph.height());
    EXPECT_EQ(bars[4].fill, Rgba::rgb(236, 152, 64));
    EXPECT_FLOAT_EQ(bars[4].rect.height(), graph.height());
    // No spectrum line: the graph's only open path is the curve (2 wide).
    for (const Shape& s : rec) {
        if (s.kind == Shape::Kind::Path && !s.closed && !s.points.empty() && graph.contains(s.points.front())) {
            EXPECT_EQ(s.stroke.width, 2.0f);
        }
    }
    for (const char* label : { "In", "Gate", "GR", "Out", "+0", "-6", "+12", "1k", "10k" })
        EXPECT_NE(test::painted_text(rec, label), nullptr) << label;
}

TEST(ChannelStripView, TheMeterLabelsAreTranslatedAndKeepToTheirColumns) {
    BodyRig r{ "channel" };
    r.open();
    InsertEditorState state;
    // The language is shared by the whole process, not held by this rig, so it has to be put back
    // by hand.
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    const PaintRecording rec = r.harness.record(r.body(state));
    // Switched back before the checks on the labels: a failing ASSERT_NE leaves the test at once
    // and would otherwise leave French on for the tests that run after it.
    editors::set_language(editors::InterfaceLanguage::English);
    // Four columns share 108 px: a label wider than its 27 px runs into the next.
    for (const char* label : { "Entrée", "Porte", "GR", "Sortie" }) {
        const Shape* text = test::painted_text(rec, label);
        ASSERT_NE(text, nullptr) << label;
        EXPECT_LE(text->rect.width(), 27.0f) << label;
    }
}

// The first half checks the polyline by itself: levels at -90 dB lie on the graph's bottom edge,
// the line stays within the right edge, and neighbouring points keep at least half a pixel between
// them. The second half checks when the view draws such lines at all.
TEST(ChannelStripView, SpectraShowOnlyAboveSilence) {
    Rect graph{ { 40, 14 }, { 876, 160 } };
    std::vector<float> levels(128, -90.0f);
    const auto points = spectrum_polyline(levels, graph);
    ASSERT_FALSE(points.empty());
    EXPECT_FLOAT_EQ(points.front().y, graph.max.y);
    EXPECT_LE(points.back().x, graph.max.x);
    for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_GE(points[i].x - points[i - 1].x, 0.5f);

    BodyRig r{ "channel" };
    r.open();
    InsertEditorState state;
    // Counts open paths one pixel wide; the response curve is two wide and so stays out of the
    // count. Each call replaces the rig's meters before drawing.
    const auto open_paths = [&](std::vector<float> m) {
        r.meters = std::move(m);
        std::size_t n = 0;
        for (const Shape& s : r.harness.record(r.body(state)))
            n += s.kind == Shape::Kind::Path && !s.closed && s.stroke.width == 1.0f ? 1 : 0;
        return n;
    };
    // One bin above the silent level is enough to bring up its line. Index 140 belongs to the
    // input spectrum and index 10 to the output, and `m` keeps the first raise, so the counts run
    // 0, 1, 2.
    std::vector<float> m(260, -119.0f);
    EXPECT_EQ(open_paths(m), 0u) << "every bin at -119 dB or lower";
    m[140] = -40.0f;
    EXPECT_EQ(open_paths(m), 1u) << "the input spectrum";
    m[10] = -40.0f;
    EXPECT_EQ(open_paths(m), 2u) << "and the output";
}

// Where a handle of the view lies now, from the insert's values.
Vec2 handle_at(BodyRig& r, Rect graph, std::string_view freq, std::string_view gain) {
    // A filter's handle has no gain parameter. An empty name puts it on the 0 dB line.
    const float g = gain.empty() ? 0.0f : r.param(std::string(gain));
    return { channel_graph_x(graph, r.param(std::string(freq))), channel_graph_y(graph, g) };
}

// Draws the body once and derives the graph from the card it finds, so tests reach handles where
// the view really placed them. It returns a value, which rules out ASSERT; a missing card is
// recorded as a failure and yields an empty rectangle.
Rect view_graph(BodyRig& r, InsertEditorState& state) {
    for (const Shape& s : r.harness.record(r.body(state)))
        if (s.kind == Shape::Kind::Rect && s.rect.height() == 180.0f)
            return channel_graph_rect(s.rect);
    ADD_FAILURE() << "no view card";
    return {};
}

// The band's switch starts at 0 and the drag changes three parameters at once, so a single new
// undo step shows that the editor joins them all into one edit.
TEST(ChannelStripView, DraggingABandOfAnEqThatIsOffSwitchesItOnInOneStep) {
    BodyRig r{ "channel", { { "eq", 0.0f }, { "low_freq", 100.0f }, { "low_gain", 0.0f }, { "hpf", 80.0f },
                            { "filters", 1.0f } } };
    r.open();
    InsertEditorState state;
    const Rect graph = view_graph(r, state);
    // Off bands at 30 %, the filters' handles whole.
    const PaintRecording rec = r.harness.record(r.body(state));
    // The result points into `rec`, which must stay alive while it is used. Circles without a fill
    // are passed over, so an outline on the same centre is not taken for the disc.
    const auto disc = [&](Vec2 at) -> const Shape* {
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Circle && s.fill.a != 0 && std::fabs(s.rect.center().x - at.x) < 0.01f &&
                std::fabs(s.rect.center().y - at.y) < 0.01f)
                return &s;
        return nullptr;
    };
    const Shape* low = disc(handle_at(r, graph, "low_freq", "low_gain"));
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->fill, editors::scale_opacity(Rgba::rgb(236, 120, 90), 0.30f));
    const Shape* hp = disc(handle_at(r, graph, "hpf", ""));
    ASSERT_NE(hp, nullptr);
    EXPECT_EQ(hp->fill, Rgba::rgb(86, 164, 244));

    const std::size_t before = r.steps();
    const Vec2 from = handle_at(r, graph, "low_freq", "low_gain");
    // The target goes through the same frequency and gain mapping as the view, so the drop point
    // means 200 Hz and +6 dB whatever the card's size.
    const Vec2 to{ channel_graph_x(graph, 200.0f), channel_graph_y(graph, 6.0f) };
    // The drag is given no body to draw, so its effect shows only after frames_until_idle() has
    // run the editor through it.
    r.harness.drag(from, to, 8);
    r.harness.frames_until_idle(r.body(state));
    r.harness.frame(r.body(state));
    EXPECT_EQ(r.param("eq"), 1.0f);
    EXPECT_NEAR(r.param("low_freq"), 200.0f, 2.0f);
    EXPECT_NEAR(r.param("low_gain"), 6.0f, 0.1f);
    EXPECT_EQ(r.steps(), before + 1) << "switch, frequency and gain in one step";
}

// Both drags end outside the graph, 200 px past its right edge and 50 px above its top. The
// results are compared exactly because a handle pushed past its range must rest on the limit
// itself.
TEST(ChannelStripView, HandlesStopAtTheirParametersRanges) {
    BodyRig r{ "channel", { { "eq", 1.0f }, { "filters", 1.0f }, { "hpf", 80.0f }, { "hmf_freq", 2500.0f },
                            { "hmf_gain", 0.0f } } };
    r.open();
    InsertEditorState state;
    const Rect graph = view_graph(r, state);
    r.harness.drag(handle_at(r, graph, "hpf", ""), { graph.max.x + 200.0f, graph.center().y }, 8);
    r.harness.frames_until_idle(r.body(state));
    EXPECT_EQ(r.param("hpf"), 1000.0f);
    // The drop keeps the x of 2500 Hz, so this drag aims at the gain alone.
    r.harness.drag(handle_at(r, graph, "hmf_freq", "hmf_gain"), { channel_graph_x(graph, 2500.0f), graph.min.y - 50.0f }, 8);
    r.harness.frames_until_idle(r.body(state));
    EXPECT_EQ(r.param("hmf_gain"), 15.0f) << "though the axis shows +18";
}

TEST(ChannelStripView, TheCurveTakesTheConsolesCharacterNotTheStrips) {
    // The strip's own `character` of 3 is the value that the drawn curve must not use; the 9 dB
    // band gives the curve a shape for a character to alter.
    const std::map<std::string, float> params{ { "eq", 1.0f }, { "lmf_gain", 9.0f }, { "character", 3.0f } };
    const Rect graph{ { 0, 0 }, { 800, 146 } };
    std::vector<float> values;
    {
        // This rig serves only to read a full set of values from a host. They are kept in
        // `values`, so the rig can go before the curves are computed.
        BodyRig r{ "channel", params };
        r.open();
        values = r.host().values();
    }
    const auto curve = [&](float character) { return channel_response_curve(values, character, graph); };
    EXPECT_NE(curve(1.0f), curve(0.0f)) << "the character shapes the bands";
    EXPECT_EQ(curve(3.0f).size(), 201u);

    // The curve drawn: the console's character while it colours, else 0.
    for (const auto& [amount, character] : std::vector<std::pair<float, float>>{ { 50.0f, 1.0f }, { 0.0f, 0.0f } }) {
        BodyRig r{ "channel", params };
        r.project.track_mut(1)->console = Console{ ConsoleModel::Iron, amount };
        r.open();
        EXPECT_EQ(channel_curve_character(r.host()), character) << amount;
        InsertEditorState state;
        const Rect drawn = view_graph(r, state);
        std::vector<Vec2> painted;
        // Stroke width and point count together single out the response curve. If nothing matches,
        // `painted` stays empty and the comparison below fails.
        for (const Shape& s : r.harness.record(r.body(state)))
            if (s.kind == Shape::Kind::Path && s.stroke.width == 2.0f && s.points.size() == 201)
                painted = s.points;
        // The points are compared exactly: the expected curve comes from the same function, fed
        // the same values and the rectangle that the view drew into.
        EXPECT_EQ(painted, channel_response_curve(values, character, drawn)) << amount;
    }
    // In spite of its name, this rig still edits track 1. That track has no console of its own, so
    // the project's must be the one that counts.
    BodyRig clip{ "channel", params };
    clip.project.console = Console{ ConsoleModel::Iron, 50.0f };
    clip.open();
    EXPECT_EQ(channel_curve_character(clip.host()), 1.0f) << "the track follows the project";
}

// The header row's two "Auto" texts: gain staging first, Auto gain last.
Vec2 staging_button(const PaintRecording& rec) {
    for (const Shape& s : rec)
        if (s.kind == Shape::Kind::Text && s.text == "Auto")
            return s.rect.center();
    ADD_FAILURE() << "no Auto button";
    return {};
}

// The expected trims bring the audio to -18 dB: -24 needs +6 and -3 needs -15. At -50 the sum asks
// for +32 and stops at +24, and at -21.04 it gives 3.04, which is rounded to 3.0.
TEST(ChannelHeader, GainStagingSetsTheTrimFromTheTracksAudio) {
    for (const auto& [level, trim, message] : std::vector<std::tuple<float, float, std::string>>{
             { -24.0f, 6.0f, "Input set to +6.0 dB" },
             { -3.0f, -15.0f, "Input set to -15.0 dB" },
             { -50.0f, 24.0f, "Input set to +24.0 dB" },
             { -21.04f, 3.0f, "Input set to +3.0 dB" } }) {
        BodyRig r{ "channel" };
        // A trim other than zero at the start shows that the result replaces the old trim and is
        // not added to it.
        r.project.track_mut(1)->trim_db = -7.0f;
        r.audio(1, level);
        r.open();
        InsertEditorState state;
        const Vec2 button = staging_button(r.harness.record(r.body(state)));
        r.harness.click(button);
        r.harness.frames_until_idle(r.body(state));
        EXPECT_FLOAT_EQ(r.track(1).trim_db, trim) << level;
        EXPECT_EQ(r.doc->history.undo_stack.back().label, "Gain staging");
        EXPECT_NE(test::painted_text(r.harness.record(r.body(state)), message), nullptr) << message;
        // The trim is not measured: a second click gives the same trim.
        r.harness.click(button);
        r.harness.frames_until_idle(r.body(state));
        EXPECT_FLOAT_EQ(r.track(1).trim_db, trim) << level;
    }

    BodyRig silent{ "channel" };
    // A clip is there, but at -300 dB it counts as no audio: the click leaves the history alone
    // and only shows a message.
    silent.audio(1, -300.0f);
    silent.open();
    InsertEditorState state;
    const std::size_t before = silent.steps();
    silent.harness.click(staging_button(silent.harness.record(silent.body(state))));
    silent.harness.frames_until_idle(silent.body(state));
    EXPECT_EQ(silent.steps(), before);
    EXPECT_NE(test::painted_text(silent.harness.record(silent.body(state)), "No audio on this track yet"), nullptr);
}

TEST(ChannelHeader, AnInputDragIsOneTrimStepAndPolarityFollowsTheGroup) {
    BodyRig r{ "channel" };
    // The rig made track 1 only; the group below also names tracks 2 and 3, so they have to exist.
    for (const std::uint64_t id : { 2u, 3u }) {
        Track t;
        t.id = id;
        r.project.tracks.push_back(std::move(t));
    }
    r.project.groups.push_back(TrackGroup{ .name = "Drums", .tracks = { 1, 2, 3 }, .active = true, .polarity = true });
    r.open();
    InsertEditorState state;
    const PaintRecording rec = r.harness.record(r.body(state));
    const Shape* value = test::painted_text(rec, "+0.0 dB");
    // The knob paints no text of its own to search for, so its place is worked out from the value
    // below it. `value` points into `rec`, which therefore stays a named variable.
    ASSERT_NE(value, nullptr);
    // The knob sits above its value text.
    const Vec2 knob{ value->rect.center().x, value->rect.min.y - 20.0f };
    const std::size_t before = r.steps();
    r.harness.drag(knob, { knob.x, knob.y - 60.0f }, 12);
    r.harness.frames_until_idle(r.body(state));
    EXPECT_GT(r.track(1).trim_db, 0.0f);
    // Rounding to tenths and back must give the same number: 4.3 passes, while 4.27 would come
    // back as 4.3 and fail.
    EXPECT_FLOAT_EQ(std::round(r.track(1).trim_db * 10.0f) / 10.0f, r.track(1).trim_db) << "to 0.1 dB";
    ASSERT_EQ(r.steps(), before + 1);
    EXPECT_EQ(r.doc->history.undo_stack.back().label, "Trim");
    r.harness.double_click(knob);
    r.harness.frames_until_idle(r.body(state));
    EXPECT_EQ(r.track(1).trim_db, 0.0f);
    EXPECT_EQ(r.steps(), before + 2) << "the reset is a step of its own";

    // Recorded again after the edits, so the click goes to where the polarity button is now.
    const auto painted = r.harness.record(r.body(state));
    const Shape* phase = test::painted_text(painted, "\xC3\x98");
    ASSERT_NE(phase, nullptr);
    r.harness.click(phase->rect.center());
    r.harness.frames_until_idle(r.body(state));
    // One click must flip all three members of the group and still add a single step: the drag,
    // the reset and this make three.
    for (const std::uint64_t id : { 1u, 2u, 3u })
        EXPECT_TRUE(r.track(id).invert) << id;
    EXPECT_EQ(r.steps(), before + 3);
    EXPECT_EQ(r.doc->history.undo_stack.back().label, "Polarity");
}

// The project's console is on at 50, which would colour a strip on a track. The clip's strip must
// still read Neutral and Soft, so the console has no say there.
TEST(ChannelHeader, AClipChainShowsNeutralSoftAndNoTrackControls) {
    BodyRig r{ "eq" };
    Clip clip{ .id = 5, .name = "c", .start = 0, .offset = 0, .length = 48000 };
    clip.inserts.push_back(Insert{ .id = 20, .effect = "channel" });
    r.project.track_mut(1)->clips.push_back(std::move(clip));
    r.project.console = Console{ ConsoleModel::Iron, 50.0f };
    r.open();
    r.owner = ChainOwner::clip(5);
    InsertEditorState state;
    const PaintRecording rec = r.harness.record([&](editors::Ui& ui) {
        // Built by hand because the rig's host() looks for k_insert, which is the EQ on the track
        // and not this clip's insert.
        InsertParamHost h = *InsertParamHost::of(*r.doc, r.owner, 20);
        insert_editor_body(ui, h, {}, state);
    });
    EXPECT_NE(test::painted_text(rec, "Neutral"), nullptr);
    EXPECT_NE(test::painted_text(rec, "Character: Soft"), nullptr);
    EXPECT_EQ(test::painted_text(rec, "Input"), nullptr);
    EXPECT_EQ(test::painted_text(rec, "\xC3\x98"), nullptr);
    EXPECT_EQ(std::count_if(rec.begin(), rec.end(), [](const Shape& s) { return s.kind == Shape::Kind::Text && s.text == "Auto"; }),
              1) << "Auto gain only";
}

// The model's name is shown even when the amount is 0; the amount decides only the colour and the
// character. The first two cases take the project's console, and the last has one of the track's
// own that wins over the project's default.
TEST(ChannelHeader, TheConsoleButtonNamesTheEffectiveModelInItsColourWhileItColours) {
    struct Case {
        std::optional<Console> own;
        Console project;
        bool coloured;
        std::string character;
    };
    const Rgba warm = Rgba::rgb(228, 156, 60);
    for (const Case& c : { Case{ std::nullopt, Console{ ConsoleModel::Iron, 0.0f }, false, "Soft" },
                           Case{ std::nullopt, Console{ ConsoleModel::Iron, 50.0f }, true, "British Warm" },
                           Case{ Console{ ConsoleModel::Iron, 30.0f }, Console{}, true, "British Warm" } }) {
        BodyRig r{ "channel" };
        r.project.track_mut(1)->console = c.own;
        r.project.console = c.project;
        r.open();
        InsertEditorState state;
        const PaintRecording rec = r.harness.record(r.body(state));
        const Shape* name = test::painted_text(rec, "British Warm");
        ASSERT_NE(name, nullptr) << c.character;
        EXPECT_EQ(name->fill == warm, c.coloured) << c.character;
        EXPECT_NE(test::painted_text(rec, "Character: " + c.character), nullptr) << c.character;
    }
}

// The view drawn through OpenGL: the off bands' discs at 30 % over the
// well, the curve in the accent.
TEST(ChannelStripViewPixels, OffBandsAreFaintAndEmptyMetersLeaveOnlyGateAndReductionFull) {
    editors::testing::PixelRenderer renderer;
    if (!renderer.ready())
        GTEST_SKIP() << renderer.error();
    BodyRig r{ "channel", { { "eq", 0.0f }, { "filters", 1.0f }, { "low_freq", 100.0f }, { "low_gain", 9.0f } } };
    r.open();
    // The colours read below are compared with the dark palette, so the harness is told to draw
    // with it instead of relying on its default.
    r.harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
    InsertEditorState state;
    const Rect graph = view_graph(r, state);
    renderer.render(r.harness, r.body(state));
    const Vec2 low = handle_at(r, graph, "low_freq", "low_gain");
    const Rgba faint = renderer.pixel(static_cast<int>(low.x), static_cast<int>(low.y));
    const Vec2 hp = handle_at(r, graph, "hpf", "");
    const Rgba whole = renderer.pixel(static_cast<int>(hp.x), static_cast<int>(hp.y));
    // The filters are on, so this disc is opaque and shows its own colour within a small rounding
    // margin.
    EXPECT_NEAR(whole.r, 86, 3);
    EXPECT_NEAR(whole.g, 164, 3);
    EXPECT_NEAR(whole.b, 244, 3);
    // At 30 % the band's red of 236 gives about 71, plus what shows through of the dark well. The
    // limits leave room for that shade, yet shut out a disc at full strength as well as a missing
    // one.
    EXPECT_LT(faint.r, 150) << "a third of the band colour over the dark well";
    EXPECT_GT(faint.r, 30);

    // No meters: In and Out empty (their backs in the surface shade), Gate
    // and GR full, each read near the bar's top and bottom.
    const Rect card = Rect::from_min_size({ graph.min.x - 40.0f, graph.min.y - 14.0f },
                                          { graph.width() + 164.0f, 180.0f });
    const float column = 108.0f / 4.0f;
    // The columns are 27 px wide and begin 10 px right of the graph, which puts the bar centres at
    // 23.5, 50.5, 77.5 and 104.5 px from its edge. Reading 4 px inside each end keeps clear of the
    // 3 px rounded corners.
    const auto bar_pixel = [&](int bar, bool top) {
        const float x = card.max.x - 6.0f - 108.0f + column * (static_cast<float>(bar) + 0.5f);
        const float y = top ? graph.min.y + 4.0f : graph.max.y - 4.0f;
        return renderer.pixel(static_cast<int>(x), static_cast<int>(y));
    };
    const auto same = [](Rgba a, Rgba b) {
        return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
    };
    const Rgba surface = editors::dark_palette().surface;
    // Both ends are read because a partly filled bar would show the expected colour at one end
    // only.
    for (const bool top : { true, false }) {
        EXPECT_TRUE(same(bar_pixel(0, top), surface)) << "In, top " << top;
        EXPECT_TRUE(same(bar_pixel(1, top), Rgba::rgb(86, 196, 110))) << "Gate, top " << top;
        EXPECT_TRUE(same(bar_pixel(2, top), Rgba::rgb(236, 152, 64))) << "GR, top " << top;
        EXPECT_TRUE(same(bar_pixel(3, top), surface)) << "Out, top " << top;
    }
}

} // namespace
} // namespace orvella::ui
