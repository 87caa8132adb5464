// The cabinet under the amp head and the chain strip above the pedalboard,
// over real documents in the headless harness: the arrows' steps, the menu,
// the DI box, the impulse button and its dialog's answers; the chips' order,
// widths and colours, the pedal switch, the amp picker and the cabinet menu;
// and a loaded impulse heard through the rig's convolver on the real engine.

#include "effect_windows/rig/cabinet_section.hpp"
#include "effect_windows/rig/rig_chain_strip.hpp"
#include "effect_windows/rig/rig_editor.hpp"

#include "support/app_rig.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/painted_text.hpp"
#include "support/played_output.hpp"
#include "support/rig_document.hpp"

#include "orvella/io/dummy_backend.hpp"
#include "orvella/media/wav_writer.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

namespace orvella::ui {
namespace {

using editors::PaintRecording;
using editors::Rect;
using editors::Rgba;
using editors::Shape;
using editors::Vec2;
using test::RigDocument;

// Runs the cabinet section and the chain strip frame by frame over a test document, clicks on what
// they paint and reads the outcome back from the document. CabinetRig and StripRig share one
// pattern: body() is the closure handed to the harness, record() returns the painted shapes, and
// click() lets the frames settle and renews the draw data. Targets are found by shape, fill or
// text, so restyling a control can break a test. The last test leaves the interface out:
// played_through_rig() plays one project per call through the engine, and the outputs are compared
// sample by sample.
constexpr Rect k_area{ { 0, 0 }, { 1000, 300 } };

struct CabinetRig {
    RigDocument r;
    test::ScriptedDialogs dialogs{};
    editors::testing::Harness harness{ { 1000, 600 } };
    ImDrawData* data = nullptr;

    explicit CabinetRig(RigDocument::Options options = {}) : r(std::move(options)) {}
    // The closure keeps a pointer to this rig, so the rig must stay in place while frames run. The
    // parameter host is built anew on each run and so follows the document's edits.
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) {
            InsertParamHost host = r.host();
            cabinet_section(ui, host, k_area, rig_area_sizes(1000, cabinet_index(host)).cabinet, &dialogs);
        };
    }
    // Runs the section twice: data comes from the first pass, the returned shapes from the second.
    // An effect wrongly applied on both passes would show up as two steps or two notices.
    PaintRecording record() {
        data = harness.frame(body());
        return harness.record(body());
    }
    // Dear ImGui's draw data is valid until the next frame begins, so data is fetched again after
    // the click has settled.
    void click(Vec2 at) {
        harness.click(at);
        harness.frames_until_idle(body());
        data = harness.frame(body());
    }
    // Finds the arrows by their discs, circles with a rounding of 15, and sorts them by centre so
    // that index 0 is the left one whatever the order of painting.
    Vec2 arrow(bool left) {
        const PaintRecording rec = record();
        std::vector<const Shape*> discs;
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Circle && s.rounding == 15.0f)
                discs.push_back(&s);
        EXPECT_EQ(discs.size(), 2u);
        std::sort(discs.begin(), discs.end(),
                  [](const Shape* a, const Shape* b) { return a->rect.center().x < b->rect.center().x; });
        return discs[left ? 0 : 1]->rect.center();
    }
};

TEST(CabinetSection, TheArrowsWrapThroughTheElevenCabinetsAStepAClick) {
    CabinetRig c({ .params = { { "cab", 0.0f } } });
    c.click(c.arrow(true));
    EXPECT_EQ(c.r.param("cab"), 10.0f);
    PaintRecording rec = c.record();
    EXPECT_NE(test::painted_text(rec, "Load impulse…"), nullptr);
    c.click(c.arrow(false));
    EXPECT_EQ(c.r.param("cab"), 0.0f);
    // Two clicks leave two entries with the same label: neighbouring steps on one parameter are
    // not merged.
    EXPECT_EQ(c.r.labels(), (std::vector<std::string>{ "Kesto-Amp Cabinet", "Kesto-Amp Cabinet" }));

    // An out-of-range value is held at the last cabinet. Wrapping as the arrows do would turn 12
    // into 1, which has no impulse button.
    CabinetRig beyond({ .params = { { "cab", 12.0f } } });
    rec = beyond.record();
    EXPECT_NE(test::painted_text(rec, "Load impulse…"), nullptr) << "12 is read as 10";
}

TEST(CabinetSection, DirectDrawsTheDiBoxAndItsNameAndTheMenuRewritesTheCurrentRow) {
    CabinetRig c({ .params = { { "cab", 9.0f } } });
    const PaintRecording rec = c.record();
    const Shape* di = test::painted_text(rec, "DI");
    ASSERT_NE(di, nullptr);
    EXPECT_NE(test::painted_text(rec, "Direct"), nullptr);
    const auto box = std::find_if(rec.begin(), rec.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.fill == Rgba::rgb(70, 74, 82);
    });
    ASSERT_NE(box, rec.end());
    EXPECT_FLOAT_EQ(box->rect.width(), 110.0f);
    EXPECT_FLOAT_EQ(box->rect.height(), 64.0f);
    EXPECT_FLOAT_EQ(box->rect.center().x, 500.0f);

    c.click(di->rect.center());
    // A name counts once however often it is drawn, so Direct, which the section paints as well as
    // the menu, does not push the total past 11.
    std::size_t rows = 0;
    for (const std::string_view name : cabinet_names())
        rows += test::drawn_text(c.data, name).empty() ? 0 : 1;
    EXPECT_EQ(rows, 11u);
    c.click(test::text_point(c.data, "Direct", 1));
    EXPECT_EQ(c.r.param("cab"), 9.0f);
    // Checked with another cabinet's name, because Direct stays painted after the menu has closed.
    EXPECT_TRUE(test::drawn_text(c.data, "4x12 V30").empty()) << "the menu closed";
}

TEST(CabinetSection, TheImpulseButtonOpensOneDialogAndLoadsItsAnswer) {
    CabinetRig c({ .params = { { "cab", 10.0f } }, .saved = true });
    PaintRecording rec = c.record();
    const Shape* button = test::painted_text(rec, "Load impulse…");
    ASSERT_NE(button, nullptr);
    c.click(button->rect.center());
    // The first dialog is still unanswered, so this click must not open a second one; opened holds
    // a single key, built from the insert's id.
    c.click(button->rect.center());
    EXPECT_EQ(c.dialogs.opened, (std::vector<std::string>{ rig_ir_dialog_key(RigDocument::insert_id) }));

    // Cancelled: nothing changes.
    c.dialogs.showing.clear();
    // An answer is left under the dialog's key and takes effect when the section next runs, hence
    // the record() before the checks.
    c.dialogs.answer(rig_ir_dialog_key(RigDocument::insert_id), std::nullopt);
    c.record();
    EXPECT_EQ(c.r.steps(), 0u);

    // A file that cannot be copied: the notice, the slot unchanged.
    const std::filesystem::path missing = c.r.dir.path() / "gone" / "room.wav";
    // The folder "gone" was not created, so the copy fails. A single notice after the two passes
    // of record() shows that the answer was consumed once.
    c.dialogs.answer(rig_ir_dialog_key(RigDocument::insert_id), missing);
    c.record();
    EXPECT_EQ(c.r.steps(), 0u);
    ASSERT_EQ(c.r.doc->notices.size(), 1u);
    EXPECT_TRUE(c.r.doc->notices[0].text.starts_with("Cannot load " + missing.string() + ": "))
        << c.r.doc->notices[0].text;

    const std::filesystem::path room = c.r.dir.path() / "room.wav";
    // Four bytes are no playable sound, but this rig does not ask for the real engine, and the
    // test follows the edit and the button's label. The temporary stream closes at the end of the
    // statement, so the file is complete before the answer is given.
    std::ofstream(room) << "RIFF";
    c.dialogs.answer(rig_ir_dialog_key(RigDocument::insert_id), room);
    rec = c.record();
    EXPECT_EQ(c.r.labels(), (std::vector<std::string>{ "Load file" }));
    rec = c.record();
    EXPECT_NE(test::painted_text(rec, "IR: room"), nullptr);
    EXPECT_EQ(c.r.param("cab"), 10.0f);
    ASSERT_TRUE(editors::set_language(editors::InterfaceLanguage::French));
    rec = c.record();
    // set_language() takes no harness, so the choice would carry over to later tests. The
    // recording already holds the French text when the language goes back.
    editors::set_language(editors::InterfaceLanguage::English);
    EXPECT_NE(test::painted_text(rec, "IR : room"), nullptr) << "the label is a template of the interface";
}

TEST(CabinetSection, AnImpulseTheEngineRefusesShowsItsReasonOnTheButton) {
    // Declared before the rig, so that the folder is removed after the document that refers to a
    // file in it.
    testing::TempDir dir;
    const std::filesystem::path bogus = dir.path() / "hall.flac";
    std::ofstream(bogus) << "not a sound";
    CabinetRig c({ .params = { { "cab", 10.0f } }, .files = { { "ir", FilePath(bogus) } }, .real_engine = true });
    ASSERT_NE(c.r.processor, nullptr);
    const PaintRecording rec = c.record();
    // The wording of the reason is left open: the label is found by its red fill and must merely
    // differ from the usual name label.
    const auto label = std::find_if(rec.begin(), rec.end(), [](const Shape& s) {
        return s.kind == Shape::Kind::Text && s.fill == Rgba::rgb(220, 70, 60);
    });
    ASSERT_NE(label, rec.end()) << "the reason in red";
    EXPECT_FALSE(label->text.starts_with("IR: "));
    c.harness.move_to(label->rect.center());
    c.harness.frames_until_idle(c.body());
    c.data = c.harness.frame(c.body());
    c.data = c.harness.frame(c.body());
    EXPECT_FALSE(test::drawn_text(c.data, "Cannot load:").empty()) << "the hover text";
}

struct StripRig {
    RigDocument r;
    // Kept across frames: the strip leaves its request for a picker here.
    RigEditorState state{};
    editors::testing::Harness harness;
    ImDrawData* data = nullptr;

    explicit StripRig(RigDocument::Options options = {}, float width = 1000)
        : r(std::move(options)), harness({ width, 400 }) {}
    editors::testing::Harness::Body body() {
        return [this](editors::Ui& ui) {
            InsertParamHost host = r.host();
            rig_chain_strip(ui, host, state);
        };
    }
    PaintRecording record() {
        data = harness.frame(body());
        return harness.record(body());
    }
    // The chips' fills, the outer ones (corner radius 6), left to right.
    static std::vector<Rect> chips(const PaintRecording& rec) {
        std::vector<Rect> out;
        // Rectangles are copied out, so the recording may be a temporary. Nothing is sorted: left
        // to right is the order of painting.
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Rect && s.rounding == 6.0f && s.rect.height() == 34.0f)
                out.push_back(s.rect);
        return out;
    }
    void click(Vec2 at) {
        harness.click(at);
        harness.frames_until_idle(body());
        data = harness.frame(body());
    }
};

TEST(RigChainStrip, PedalsBeforeTheAmpThenTheCabinetThenTheTimeBasedOnes) {
    StripRig s({ .params = { { "amp", 3.0f }, { "cab", 5.0f }, { "p1_type", 11.0f }, { "p2_type", 2.0f },
                             { "p3_type", 10.0f }, { "p4_type", 6.0f } } });
    // Green Drive, type 2, sits in slot 2 yet leads the chain although slot 1 is filled too, so a
    // pedal's kind counts before its slot number.
    std::vector<std::string> names;
    for (const ChainChip& chip : chain_chips(s.r.host()))
        names.push_back(chip.name);
    EXPECT_EQ(names, (std::vector<std::string>{ "Green Drive", "Chorus", "US Deluxe", "1x12 US (open)", "Reverb",
                                                 "Tape Delay" }));

    StripRig empty({ .params = { { "amp", 4.0f } } });
    const std::vector<Rect> chips = StripRig::chips(empty.record());
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_FLOAT_EQ(chips[0].min.x, 42.0f);
    EXPECT_FLOAT_EQ(chips[1].min.x - chips[0].max.x, 22.0f);
}

TEST(RigChainStrip, ChipWidthsFollowTheirLabelsAndANarrowRowShrinksThemAlike) {
    StripRig s({ .params = { { "p1_type", 19.0f } } });
    std::vector<Rect> chips = StripRig::chips(s.record());
    ASSERT_EQ(chips.size(), 3u);
    // A short label is counted as 40 points wide, and the chip adds 26 around it: 40 + 26 = 66.
    EXPECT_FLOAT_EQ(chips[0].width(), 66.0f) << "\"Wah\" is shorter than 40";

    StripRig narrow({ .params = { { "p1_type", 19.0f } } }, 200);
    const std::vector<Rect> small = StripRig::chips(narrow.record());
    ASSERT_EQ(small.size(), 3u);
    // The shrink factor is measured on the first chip, then the second chip and the gap are held
    // to it. At 0.5 the first chip would be 33 wide and the gap 11.
    const float u = small[0].width() / chips[0].width();
    EXPECT_LT(u, 1.0f);
    EXPECT_NEAR(small[1].width(), chips[1].width() * u, 1e-3f);
    EXPECT_NEAR(small[1].min.x - small[0].max.x, 22.0f * u, 1e-3f);
}

TEST(RigChainStrip, ColoursSwitchesTheAmpPickerAndTheCabinetMenu) {
    EXPECT_EQ(chain_label_colour(Rgba::rgb(0xC8, 0xCA, 0xCE)), Rgba::rgb(0x14, 0x14, 0x14));
    EXPECT_EQ(chain_label_colour(Rgba::rgb(0x2C, 0x2C, 0x30)), editors::white);

    StripRig s({ .params = { { "amp", 1.0f }, { "p1_type", 2.0f }, { "p1_on", 0.0f } } });
    PaintRecording rec = s.record();
    std::vector<Rect> chips = StripRig::chips(rec);
    ASSERT_EQ(chips.size(), 3u);
    const Shape* off = test::painted_text(rec, "Green Drive");
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(off->fill, editors::dark_palette().text_weak);
    // The rectangles were recorded before the clicks. They still hold, because widths follow the
    // labels and switching a pedal on changes no label.
    s.click(chips[0].center());
    EXPECT_EQ(s.r.param("p1_on"), 1.0f);
    EXPECT_EQ(s.r.labels(), (std::vector<std::string>{ "Kesto-Amp Pedal 1 on" }));

    // body() runs the strip alone, so the picker is not drawn; the request left in state is what
    // can be checked.
    s.click(chips[1].center());
    ASSERT_TRUE(s.state.picker);
    EXPECT_EQ(s.state.picker->mode, PickerMode::Amp);

    s.click(chips[2].center());
    EXPECT_FALSE(test::drawn_text(s.data, "Impulse response").empty()) << "the cabinet menu";
    s.click(chips[2].center());
    EXPECT_TRUE(test::drawn_text(s.data, "Impulse response").empty()) << "closed by a second click";
}

// Noise bursts on a track through the rig, played by the real engine on the
// dummy back-end: what the stream heard from the first sounding sample on.
std::vector<float> played_through_rig(const std::filesystem::path& dir, float cab,
                                      std::map<std::string, FilePath> files) {
    constexpr std::size_t k_frames = 48000;
    std::vector<float> bursts(k_frames);
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        // A linear congruential generator with a fixed seed, so repeated calls give the same
        // noise; the unsigned product wraps at 2^32. The top 24 bits map to a value from -1 to
        // just below 1. The first step gives 1015568748, shifted 3967065, so noise is about -0.527
        // and the sample about -0.132.
        seed = seed * 1664525u + 1013904223u;
        const float noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
        // Blocks of 4800 samples, 0.1 s, alternate between noise and silence, beginning with
        // noise.
        bursts[i] = (i / 4800) % 2 == 0 ? 0.25f * noise : 0.0f;
    }
    const std::filesystem::path source_file = dir / "bursts.wav";
    EXPECT_TRUE(media::write_wav_f32(source_file, media::AudioData::create({ bursts }, 48000)));

    test::Rig rig;
    DocumentEnv env = rig.env();
    // Must be set before Document::create() receives env, so that the document gets a real engine
    // link.
    env.make_engine = [] { return make_engine_link(); };
    Project p = Project::create("Rig", 48000);
    const std::uint64_t track = p.add_track("Guitar");
    const std::uint64_t source = p.alloc_id();
    // Channel count, rate and length repeat those of the file written above and must change
    // together with it.
    p.sources[source] = Source{ FilePath(source_file), 1, 48000, k_frames };
    EXPECT_TRUE(p.add_audio_clip(track, source, 0));
    Insert rig_insert{ .id = RigDocument::insert_id, .effect = "amp_rig", .params = { { "cab", cab } } };
    rig_insert.files = std::move(files);
    p.tracks.back().make_mut().inserts.push_back(std::move(rig_insert));
    // The insert's id is a constant and does not come from alloc_id(), so the counter is raised to
    // at least 100; max() keeps it from moving backwards.
    p.next_id = std::max<std::uint64_t>(p.next_id, 100);
    Document doc = Document::create(std::move(p), std::nullopt, AppFolders{}, false, env);
    test::load_media(rig, doc);

    auto out = std::make_shared<test::PlayedOutput>();
    test::CapturingSource callbacks(doc, out);
    io::DummyBackend backend;
    io::StreamConfig config;
    config.sample_rate = 48000;
    config.buffer_size = 256;
    auto opened = backend.open(config, callbacks);
    EXPECT_TRUE(opened) << opened.error().message();
    // GoogleTest's ASSERT macros need a void function, hence EXPECT and a plain return. The empty
    // result then fails the caller's size check.
    if (!opened)
        return {};
    std::unique_ptr<io::Stream> stream = std::move(*opened);
    doc.poll();
    if (cab == 10.0f) {
        const Result<std::string>* status = doc.engine->handle()->file_slot_status(RigDocument::insert_id, "ir");
        EXPECT_TRUE(status != nullptr && status->ok()) << "the engine took the impulse";
    }
    doc.engine->send_transport(TransportCommand::Play);
    // The count in written includes the silence before playback, so less than a full second of
    // sound may be captured. The limit keeps a stalled stream from hanging the test.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (out->written.load(std::memory_order_acquire) < k_frames && std::chrono::steady_clock::now() < limit) {
        doc.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The stream's callbacks fill the output, so it is let go before the samples are read.
    stream.reset();
    const std::size_t played = out->written.load(std::memory_order_acquire);
    // The stream ran before the play command reached the engine: start at the first sound.
    const auto first = std::find_if(out->left.begin(), out->left.begin() + static_cast<std::ptrdiff_t>(played),
                                    [](float x) { return x != 0.0f; });
    // At most half a second is kept, less if the sound began late: with 48000 samples written and
    // the first sound at 30000, 18000 remain. If nothing sounded, first equals end and the result
    // is empty.
    const auto end = std::min(first + static_cast<std::ptrdiff_t>(k_frames / 2),
                              out->left.begin() + static_cast<std::ptrdiff_t>(played));
    return first < end ? std::vector<float>(first, end) : std::vector<float>{};
}

double rms(std::span<const float> x) {
    double sum = 0.0;
    for (const float v : x)
        sum += static_cast<double>(v) * v;
    return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

TEST(CabinetSectionPlaying, ALoadedImpulsePlaysThroughTheConvolverAndSoundsUnlikeDirect) {
    testing::TempDir dir;
    // A dark room: a slow exponential decay, which keeps the lows and takes
    // most of the noise's highs away.
    std::vector<float> decay(4800);
    // Falls by a factor of e every 96 samples, 2 ms. The first value is 1, so the convolved sound
    // begins together with the direct one and the two runs line up at index 0.
    for (std::size_t i = 0; i < decay.size(); ++i)
        decay[i] = std::exp(-static_cast<float>(i) / 96.0f);
    const std::filesystem::path ir = dir.path() / "dark room.wav";
    ASSERT_TRUE(media::write_wav_f32(ir, media::AudioData::create({ decay, decay }, 48000)));

    const std::vector<float> direct = played_through_rig(dir.path(), 9.0f, {});
    const std::vector<float> impulse = played_through_rig(dir.path(), 10.0f, { { "ir", FilePath(ir) } });
    ASSERT_GE(direct.size(), 12000u) << "Direct sounded";
    ASSERT_GE(impulse.size(), 12000u) << "the impulse sounded";
    const std::size_t n = std::min(direct.size(), impulse.size());
    std::vector<float> difference(n);
    for (std::size_t i = 0; i < n; ++i)
        difference[i] = impulse[i] - direct[i];
    const double direct_level = rms(std::span(direct).first(n));
    // Silence would pass the next check, because the difference would then be as loud as the
    // direct sound itself; this line rules that out.
    EXPECT_GT(rms(std::span(impulse).first(n)), 0.05 * direct_level) << "not silenced";
    EXPECT_GT(rms(difference), 0.5 * direct_level);
    // The cabinet is the rig's last stage: what played is Direct through
    // the impulse scaled to unit energy. Compared from 50 ms in, once the
    // ringing of what the convolver held when playing started has died away.
    double energy = 0.0;
    for (const float h : decay)
        energy += static_cast<double>(h) * h;
    double worst = 0.0;
    // The range lies within the 12000 samples asserted above. Until i reaches 4799 the sum stops
    // at k = i, since only silence precedes the first sound: i = 2400 adds 2401 products.
    for (std::size_t i = 2400; i < 6400; ++i) {
        double y = 0.0;
        for (std::size_t k = 0; k <= std::min(i, decay.size() - 1); ++k)
            y += static_cast<double>(direct[i - k]) * decay[k];
        // The energy of this decay is about 48.5, so y is divided by about 6.96 before the
        // comparison.
        worst = std::max(worst, std::abs(y / std::sqrt(energy) - impulse[i]));
    }
    EXPECT_LT(worst, 1e-3 * direct_level);
    // Its own bursts played again give the same sound: the difference is the impulse's.
    const std::vector<float> again = played_through_rig(dir.path(), 9.0f, {});
    ASSERT_GE(again.size(), n);
    double apart = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        apart = std::max(apart, static_cast<double>(std::abs(again[i] - direct[i])));
    EXPECT_LT(apart, 1e-3);
}

} // namespace
} // namespace orvella::ui
