// The audio page over a host whose stream, devices, peak cells and checks
// the test sets: the choices and what they return, the status line, the
// meters and their fall, the system check; and the MIDI inputs card over a
// scripted sequencer and over the real ALSA layer on a machine without one.
#include "orvella/ui/windows/preferences/audio_page.hpp"
#include "windows/preferences/midi_inputs.hpp"
#include "windows/preferences/preferences_window.hpp"

#include "support/device_fakes.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/painted_text.hpp"
#include "orvella/testing/temp_dir.hpp"

#include "orvella/editors_testing/harness.hpp"
#include "orvella/io/diagnostics.hpp"

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/english_after.hpp>

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

namespace orvella::ui {
namespace {

using namespace std::chrono_literals;
using editors::Rgba;
using editors::testing::Harness;
using Clock = std::chrono::steady_clock;

/** A host whose every answer the test sets. */
class PageHost final : public AudioHost {
public:
    void replace_processor(Document&) override {}
    // Keeps the settings it was given and opens nothing: `running` stays as it was, so a test that
    // needs a stream sets it by hand.
    void open_stream(const AudioPrefs& config) override { audio = config; }
    // The order is part of the tests: a BackendChoice holds an index into this list, counted from
    // 0, so JACK is 1.
    std::vector<std::string> backends() const override { return { "PipeWire", "JACK", "ALSA", "Dummy" }; }
    std::optional<std::string> backend() const override { return current; }
    const AudioPrefs& prefs() const override { return audio; }
    std::optional<StreamInfo> stream() const override { return running; }
    // Health is answered only while `running` is set. A test can leave `health` filled and reset
    // `running` to see what the page says of a stream that has gone.
    std::optional<StreamHealth> stream_status() const override {
        return running ? std::optional(health) : std::nullopt;
    }
    // The page gets these cells as const and still empties them when it takes the peaks, so a test
    // raises a peak again before each reading it wants to see.
    std::shared_ptr<const PeakCells> input_meters() const override { return inputs; }
    std::shared_ptr<const PeakCells> output_meters() const override { return outputs; }
    bool test_tone() const override { return tone; }
    void set_test_tone(bool on) override { tone = on; }
    std::optional<std::string> last_error() const override { return error; }
    std::vector<AudioDevice> devices() const override { return listed; }
    // Counts the calls, which lets a test tell a run of the checks from a mere redraw of their
    // findings.
    std::vector<SystemCheck> system_checks() override {
        ++check_runs;
        return checks;
    }

    // No sample rate and no devices are set here, so the rate combo shows "Device default" and the
    // 256 frames read as 5.3 ms, counted at 48000 Hz.
    AudioPrefs audio{ .backend = "PipeWire", .buffer_size = 256, .inputs = 2, .outputs = 2 };
    std::optional<std::string> current = "PipeWire";
    std::optional<StreamInfo> running{};
    StreamHealth health{};
    std::shared_ptr<PeakCells> inputs{};
    std::shared_ptr<PeakCells> outputs{};
    bool tone = false;
    std::optional<std::string> error{};
    std::vector<AudioDevice> listed{};
    std::vector<SystemCheck> checks{};
    int check_runs = 0;
};

/** The page in a harness, every change it returned kept. */
struct PageRig {
    Harness h{ { 900, 1000 } };
    PageHost host{};
    AudioPanelState state{};
    std::vector<AudioChange> changes{};
    // The lambda holds the address of this rig, so a rig has to stay where it was built: a copy or
    // a moved rig would go on drawing the page of the first one.
    Harness::Body body = [this](editors::Ui& ui) {
        ImGui::SetCursorScreenPos({ 10, 10 });
        const AudioChange change = system_check_panel(ui, state, host);
        // A frame without a choice returns monostate. Leaving those out makes the size of
        // `changes` the number of choices, however many frames a click needed.
        if (!std::holds_alternative<std::monostate>(change))
            changes.push_back(change);
    };

    editors::PaintRecording record() { return h.record(body); }
    /** Clicks the last place the frame drew `text` (a popup's entry lies
        below the combo showing it) and runs the frames it takes. */
    void click_drawn(std::string_view text) {
        // ImGui owns the draw data and reuses it for the next frame, so the places are read from
        // it before the click runs any further frames.
        const ImDrawData* data = h.frame(body);
        const auto places = test::drawn_text(data, text);
        // A failed ASSERT leaves this helper only; the test that called it runs on with the
        // failure recorded.
        ASSERT_FALSE(places.empty()) << text;
        // The few points to the right and down move the pointer off the corner of the place and
        // onto the text.
        h.click({ places.back().x + 3, places.back().y + 5 });
        h.frames_until_idle(body);
    }
    /** Opens the combo showing `face` and clicks its entry `entry`, the
        first place `entry` is drawn below the face (the list opens there). */
    void choose(std::string_view face, std::string_view entry) {
        // The first place is taken as the face, since an open list can show the same text again
        // further down.
        const auto faces = test::drawn_text(h.frame(body), face);
        ASSERT_FALSE(faces.empty()) << face;
        h.click({ faces.front().x + 3, faces.front().y + 5 });
        // The popup needs frames of its own to open; its entries can be looked for only after
        // these.
        h.frames_until_idle(body);
        const auto places = test::drawn_text(h.frame(body), entry);
        // Face and entry may be the same text, as when the choice in use is picked again. Asking
        // for a place more than 2 points lower skips the face itself and lands on the entry in the
        // list.
        const auto below = std::find_if(places.begin(), places.end(),
                                        [&](editors::Vec2 at) { return at.y > faces.front().y + 2; });
        ASSERT_NE(below, places.end()) << entry;
        h.click({ below->x + 3, below->y + 5 });
        h.frames_until_idle(body);
    }
};

TEST(AudioPage, BufferTextsCountTheMillisecondsWithOneDecimal) {
    // Frames over rate, in milliseconds: 256 / 48000 is 5.33, 128 / 48000 is 2.67 and rounds up to
    // 2.7, 2048 / 44100 is 46.44. With the rate of 0 counted as 1, 2 frames last 2 seconds.
    EXPECT_EQ(buffer_size_text(48000, 256), "256 frames (5.3 ms)");
    EXPECT_EQ(buffer_size_text(48000, 128), "128 frames (2.7 ms)");
    EXPECT_EQ(buffer_size_text(44100, 2048), "2048 frames (46.4 ms)");
    EXPECT_EQ(buffer_size_text(0, 2), "2 frames (2000.0 ms)") << "a rate of 0 counts as 1";
}

TEST(AudioPage, DevicesAreListedForTheDirectionsTheyServe) {
    // Each entry gives id, name, input channels, output channels, then whether it is the default
    // input and the default output. Loopback has 0 channels both ways, the case of a device whose
    // counts say nothing about its direction.
    const std::vector<AudioDevice> devices{
        { "mic", "USB Mic", 2, 0, false, false },
        { "out", "Speakers", 0, 8, false, true },
        { "odd", "Loopback", 0, 0, false, false },
    };
    const auto ids = [](const std::vector<AudioDevice>& list) {
        std::vector<std::string> out;
        for (const AudioDevice& d : list)
            out.push_back(d.id);
        return out;
    };
    // A device drops out of a direction when it has channels only the other way. With no channels
    // at all it stays in both lists, and its entry text leaves out the count.
    EXPECT_EQ(ids(device_candidates(devices, true)), (std::vector<std::string>{ "mic", "odd" }));
    EXPECT_EQ(ids(device_candidates(devices, false)), (std::vector<std::string>{ "out", "odd" }));
    EXPECT_EQ(device_entry_text(devices[0], true), "USB Mic (2 ch)");
    EXPECT_EQ(device_entry_text(devices[2], true), "Loopback");
    EXPECT_EQ(device_entry_text(devices[2], false), "Loopback");

    // An empty choice stands for the system default, and the text names the device flagged as
    // default for that direction. No device here is flagged as default input, hence "none".
    EXPECT_EQ(device_choice_text(devices, true, std::nullopt), "System default (none)") << "no default input";
    EXPECT_EQ(device_choice_text(devices, false, std::nullopt), "System default (Speakers)");
    EXPECT_EQ(device_choice_text(devices, false, std::string("out")), "Speakers");
    EXPECT_EQ(device_choice_text(devices, true, std::string("gone:1")), "gone:1") << "a lost device shows its id";
    EXPECT_EQ(device_choice_text(devices, true, std::string("out")), "out") << "not a candidate that way";

    // The Input list as drawn: "System default", then the candidates.
    Harness h({ 600, 400 });
    // Starts on an id that is in no list, so the face shows "gone:1" and that text can be clicked
    // to open the combo.
    std::optional<std::string> chosen = std::string("gone:1");
    const Harness::Body body = [&](editors::Ui& ui) {
        ImGui::SetCursorScreenPos({ 10, 10 });
        // Unlike the whole page, which returns its changes, this combo writes the pick straight
        // into `chosen`.
        device_choice(ui, devices, true, chosen);
    };
    h.click(test::text_point(h.frame(body), "gone:1"));
    h.frames_until_idle(body);
    const ImDrawData* open = h.frame(body);
    EXPECT_FALSE(test::drawn_text(open, "USB Mic (2 ch)").empty());
    EXPECT_FALSE(test::drawn_text(open, "Loopback").empty());
    EXPECT_TRUE(test::drawn_text(open, "Speakers").empty()) << "an output-only device is not an input";
    EXPECT_EQ(chosen, std::string("gone:1")) << "kept until another entry is picked";
    const auto places = test::drawn_text(open, "System default");
    ASSERT_FALSE(places.empty());
    // Picking this entry has to clear the id rather than store a text, since an empty optional is
    // what means the system default.
    h.click({ places.back().x + 3, places.back().y + 5 });
    h.frames_until_idle(body);
    EXPECT_EQ(chosen, std::nullopt);
}

TEST(AudioPage, ChoosingWhatIsSetReturnsNoChange) {
    struct Case {
        const char* what;
        std::optional<std::uint32_t> rate;
        const char* face;
        const char* entry;
    };
    const Case cases[] = {
        { "the back-end in use", std::nullopt, "PipeWire", "PipeWire" },
        { "Device default without a rate", std::nullopt, "Device default", "Device default" },
        { "48000 when set", 48000, "48000 Hz", "48000 Hz" },
        { "the buffer in use", std::nullopt, "256 frames (5.3 ms)", "256 frames (5.3 ms)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case, so no open popup, setting or kept change passes from one to the
        // next.
        PageRig r;
        r.host.audio.sample_rate = c.rate;
        r.choose(c.face, c.entry);
        // An empty list alone would also result from a click that never reached the combo. The
        // ASSERTs in `choose` cover that: they fail the test when the face or the entry is not
        // found.
        EXPECT_TRUE(r.changes.empty());
    }
}

TEST(AudioPage, AChoiceReturnsTheBackEndOrTheWholeNewSettings) {
    PageRig r;
    r.host.audio.output_device = "out";
    r.host.listed = { { "out", "Speakers", 0, 2, false, true } };
    // The back-end comes back as its own kind of change, a BackendChoice, and not as an AudioPrefs
    // with another name in it.
    r.choose("PipeWire", "JACK");
    ASSERT_EQ(r.changes.size(), 1u);
    EXPECT_EQ(std::get<BackendChoice>(r.changes[0]), BackendChoice{ 1 });

    // No stream and no rate: the buffer texts count at 48000 Hz.
    PageRig b;
    b.host.audio.output_device = "out";
    b.host.listed = r.host.listed;
    // 256 / 48000 and 128 / 48000 give the 5.3 and 2.7 ms that these texts are found by.
    b.choose("256 frames (5.3 ms)", "128 frames (2.7 ms)");
    ASSERT_EQ(b.changes.size(), 1u);
    // The rig only collects changes and the page does not write the host's settings, so
    // `host.audio` still holds the old values after the choice and can serve as the base of the
    // expected ones.
    AudioPrefs want = b.host.audio;
    want.buffer_size = 128;
    EXPECT_EQ(std::get<AudioPrefs>(b.changes[0]), want) << "the whole working copy, the device kept";

    // With a stream the texts count at its rate.
    PageRig s;
    s.host.audio.sample_rate = 48000;
    // The stream runs at 96000 Hz while the settings ask for 48000, so the two rates give
    // different texts: 256 / 96000 is 2.7 ms and 64 / 96000 is 0.7 ms. Counted at the set rate,
    // the face would read 5.3 ms and `choose` would not find it.
    s.host.running = StreamInfo{ 96000, 256, 2, 2, "PipeWire", "in: a, out: b" };
    s.choose("256 frames (2.7 ms)", "64 frames (0.7 ms)");
    ASSERT_EQ(s.changes.size(), 1u);
    EXPECT_EQ(std::get<AudioPrefs>(s.changes[0]).buffer_size, std::optional<std::uint32_t>(64));

    PageRig rate;
    rate.choose("Device default", "96000 Hz");
    ASSERT_EQ(rate.changes.size(), 1u);
    EXPECT_EQ(std::get<AudioPrefs>(rate.changes[0]).sample_rate, std::optional<std::uint32_t>(96000));
}

TEST(AudioPage, TheStatusLineSaysWhatTheStreamDoes) {
    // A colour chosen to differ from the status colours, so a part drawn in the caller's text
    // colour can be told from the others.
    const Rgba text = Rgba::rgb(1, 2, 3);
    PageHost host;
    EXPECT_EQ(stream_status_parts(host, text), (std::vector<StatusPart>{ { "● Stopped", k_status_grey, true } }));
    // Without a stream the host's last error takes the place of "Stopped", and the colour turns
    // from grey to red.
    host.error = "the audio stream could not open";
    EXPECT_EQ(stream_status_parts(host, text),
              (std::vector<StatusPart>{ { "● the audio stream could not open", k_status_red, true } }));

    host.error.reset();
    // The health is still all zero here, so rate and frames come from the StreamInfo: 512 / 44100
    // is 11.6 ms.
    host.running = StreamInfo{ 44100, 512, 2, 2, "JACK", "in: system, out: system" };
    // Before the first period: the stream's own figures.
    EXPECT_EQ(stream_status_parts(host, text),
              (std::vector<StatusPart>{ { "● Running", k_status_green, true },
                                        { "44100 Hz, 512 frames (11.6 ms)", text, false },
                                        { "0 dropouts since the stream opened", k_status_grey, false } }));
    // The stream's own total, one of them in the singular; and the priority
    // the system gave the audio thread.
    host.health = { .xruns = 1, .alloc_violations = 3, .frames = 256, .sample_rate = 48000,
                    .realtime_priority = 88 };
    // Once the health carries figures they win over the StreamInfo: 256 frames at 48000 Hz, not
    // 512 at 44100. The vectors are compared whole, so the order of the parts is checked as well.
    EXPECT_EQ(stream_status_parts(host, text),
              (std::vector<StatusPart>{ { "● Running", k_status_green, true },
                                        { "48000 Hz, 256 frames (5.3 ms)", text, false },
                                        { "real-time priority 88", k_status_green, false },
                                        { "1 dropout since the stream opened", k_status_amber, false },
                                        { "3 allocations in audio thread", k_status_amber, false } }));
    host.health.xruns = 2;
    // Index 3 is the dropout part: state, figures and real-time priority come before it, the last
    // because priority 88 is still set.
    EXPECT_EQ(stream_status_parts(host, text)[3],
              (StatusPart{ "2 dropouts since the stream opened", k_status_amber, false }));
    host.health.panicked = true;
    EXPECT_EQ(stream_status_parts(host, text).front(), (StatusPart{ "● Processing error", k_status_red, true }));
    // `panicked` is still set at this point, so this also fixes the order of the two: a failed
    // device is named before a processing error.
    host.health.failed = true;
    EXPECT_EQ(stream_status_parts(host, text).front(),
              (StatusPart{ "● Stopped (device error)", k_status_red, true }));

    // On the page: the device line only while a stream runs.
    PageRig r;
    r.host.running = StreamInfo{ 48000, 256, 2, 2, "JACK", "in: system, out: system" };
    EXPECT_TRUE(test::painted_text(r.record(), "in: system, out: system"));
    r.host.running.reset();
    const auto stopped = r.record();
    EXPECT_TRUE(test::painted_text(stopped, "● Stopped"));
    EXPECT_FALSE(test::painted_text(stopped, "in: system, out: system"));
}

TEST(AudioPage, SaysWhatTheAudioMissed) {
    const Rgba text = Rgba::rgb(1, 2, 3);
    PageRig r;
    r.host.running = StreamInfo{ 48000, 256, 2, 2, "PipeWire", "in: none, out: Speakers" };
    // Neither a priority nor a refusal is given, so the line has no priority part and the page no
    // refusal line.
    r.host.health = { .frames = 256, .sample_rate = 48000 };
    const auto quiet = stream_status_parts(r.host, text);
    EXPECT_EQ(quiet.back(), (StatusPart{ "0 dropouts since the stream opened", k_status_grey, false }));
    EXPECT_EQ(realtime_refusal_text(r.host), std::nullopt);
    const auto painted = test::painted_texts(r.record());
    // Only the fixed beginning is compared, because the system's reason follows it and could be
    // any text.
    EXPECT_TRUE(std::none_of(painted.begin(), painted.end(), [](const std::string& t) {
        return t.starts_with("Audio runs without real-time priority");
    }));

    // Media the read-ahead brought in too late played as silence.
    r.host.health.late_media_frames = 1024;
    // The part for late media comes after the dropouts, which were last while nothing was late.
    EXPECT_EQ(stream_status_parts(r.host, text).back(),
              (StatusPart{ "1024 frames silent: media read too late", k_status_amber, false }));

    // The audio thread refused real-time scheduling: a line of its own, with
    // the system's reason.
    r.host.health.realtime_refusal = "the system refused it (rtprio limit 0)";
    EXPECT_EQ(realtime_refusal_text(r.host),
              "Audio runs without real-time priority: the system refused it (rtprio limit 0)");
    EXPECT_TRUE(test::painted_text(r.record(),
                                   "Audio runs without real-time priority: the system refused it (rtprio limit 0)"));
    // Nothing is said of a stream that is gone.
    r.host.running.reset();
    // The health still holds the refusal. It goes unmentioned because the host answers no health
    // once `running` is empty.
    EXPECT_EQ(realtime_refusal_text(r.host), std::nullopt);
}

TEST(ChannelMeters, TextsColoursAndFill) {
    struct Case {
        float level;
        const char* text;
        Rgba colour;
        float fill;
    };
    // The fill is (level + 60) / 60 held between 0 and 1: -12 dB gives 48 / 60 = 0.8, and +3.5 dB
    // stays at 1. Levels above -3 are red and those above -12 amber; exactly -3 is still amber and
    // exactly -12 still green. The colour goes by the level before rounding, so -2.99 reads "-3.0
    // dB" and yet is red.
    const Case cases[] = {
        { -60.0f, "  -∞ dB", k_status_green, 0.0f },   { -75.0f, "  -∞ dB", k_status_green, 0.0f },
        { -6.04f, " -6.0 dB", k_status_amber, 0.8993333f }, { 0.0f, "  0.0 dB", k_status_red, 1.0f },
        { -3.0f, " -3.0 dB", k_status_amber, 0.95f },   { -12.0f, "-12.0 dB", k_status_green, 0.8f },
        { -2.99f, " -3.0 dB", k_status_red, 0.9501667f }, { 3.5f, "  3.5 dB", k_status_red, 1.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(meter_value_text(c.level), c.text);
        EXPECT_EQ(meter_colour(c.level), c.colour);
        EXPECT_NEAR(meter_fill(c.level), c.fill, 1e-5f);
    }
}

TEST(ChannelMeters, PeaksAreTakenOnceAndFallSixtyDecibelsInTwoAndAHalfSeconds) {
    PageHost host;
    AudioPanelState state;
    // Every later time is an offset from this one, so the falls below are exact and do not depend
    // on how fast the test runs.
    const Clock::time_point t0 = Clock::now();
    update_channel_meters(state, host, t0);
    EXPECT_TRUE(state.input_levels.empty()) << "no stream, no cells";

    host.running = StreamInfo{ 48000, 256, 2, 2, "Dummy", "dummy" };
    host.inputs = std::make_shared<PeakCells>(2);
    host.outputs = std::make_shared<PeakCells>(2);
    // Cells hold linear peaks and levels hold decibels, 20 * log10(peak): 1.0 is 0 dB, 0.1 is -20
    // and 0.5 is -6.02. The second output is not raised and rests at the floor of -60.
    host.inputs->raise(0, 1.0f);
    host.inputs->raise(1, 0.1f);
    host.outputs->raise(0, 0.5f);
    update_channel_meters(state, host, t0);
    ASSERT_EQ(state.input_levels.size(), 2u);
    ASSERT_EQ(state.output_levels.size(), 2u);
    EXPECT_FLOAT_EQ(state.input_levels[0], 0.0f);
    EXPECT_FLOAT_EQ(state.input_levels[1], -20.0f);
    EXPECT_NEAR(state.output_levels[0], -6.0206f, 1e-3f);
    EXPECT_FLOAT_EQ(state.output_levels[1], -60.0f);
    // Taking a peak sets its cell back to 0, so a peak counts for one update and later ones see
    // just what came after it.
    EXPECT_EQ(host.inputs->take(0), 0.0f) << "the page left the cell empty";

    // Silence from here: 24 dB a second, by the clock, not by frames.
    update_channel_meters(state, host, t0 + 1250ms);
    // 1.25 s at 24 dB a second is a fall of 30 dB from 0.
    EXPECT_NEAR(state.input_levels[0], -30.0f, 1e-3f);
    update_channel_meters(state, host, t0 + 1250ms);
    EXPECT_NEAR(state.input_levels[0], -30.0f, 1e-3f) << "no time, no fall";
    update_channel_meters(state, host, t0 + 2500ms);
    // Another 1.25 s takes the remaining 30 dB, down to the floor.
    EXPECT_FLOAT_EQ(state.input_levels[0], -60.0f);
    // The time passed is now -2.5 s. Used as it is, the fall would turn into a rise of 60 dB; the
    // level must stay where it was.
    update_channel_meters(state, host, t0);
    EXPECT_FLOAT_EQ(state.input_levels[0], -60.0f) << "a clock running back lets nothing fall";

    // Another stream with other counts: the rows follow it.
    host.outputs = std::make_shared<PeakCells>(4);
    update_channel_meters(state, host, t0 + 3s);
    // The StreamInfo still says 2 outputs. The four rows come from the number of cells, and each
    // new row starts at the floor.
    EXPECT_EQ(state.output_levels, std::vector<float>(4, -60.0f));
}

TEST(ChannelMeters, RowsForEachChannelAndTheirBarsInPixels) {
    PageRig r;
    r.host.running = StreamInfo{ 48000, 256, 2, 2, "Dummy", "dummy" };
    r.host.inputs = std::make_shared<PeakCells>(2);
    r.host.outputs = std::make_shared<PeakCells>(2);
    // The clock stands still, so a peak taken in one frame has not fallen by the next and the
    // value stays at -20.0 dB.
    r.state.clock = [] { return Clock::time_point{} + 1h; };
    // Only the second output gets a peak; the other three rows read -∞, which makes "-20.0 dB" a
    // text found once.
    r.host.outputs->raise(1, 0.1f);
    const auto rec = r.record();
    std::vector<std::string> labels;
    for (const std::string& t : test::painted_texts(rec))
        if (t.starts_with("In ") || t.starts_with("Out "))
            labels.push_back(t);
    EXPECT_EQ(labels, (std::vector<std::string>{ "In 1", "In 2", "Out 1", "Out 2" }));
    const editors::Shape* value = test::painted_text(rec, "-20.0 dB");
    ASSERT_TRUE(value);

    editors::testing::PixelRenderer renderer;
    // The skip comes after the labels and the value have been checked, so these still count on a
    // machine that cannot render pixels.
    if (!renderer.ready())
        GTEST_SKIP() << renderer.error();
    // The recorded frame took the peak out of its cell, so it is raised again for the rendered
    // one.
    r.host.outputs->raise(1, 0.1f);
    renderer.render(r.h, r.body);
    // The bar ends 8 points left of the value; -20 dB lights two thirds.
    const int y = static_cast<int>(value->rect.center().y);
    // The bar is 260 wide and -20 dB fills (-20 + 60) / 60 of it, about 173 points. The pixel at
    // 60 therefore lies in the lit part and the one at 240 in the dark part.
    const int bar_left = static_cast<int>(value->rect.min.x) - 8 - 260;
    const Rgba lit = renderer.pixel(bar_left + 60, y);
    // The green for levels of -12 dB and below, with a margin of 2 for rounding in the renderer.
    EXPECT_NEAR(lit.r, 70, 2);
    EXPECT_NEAR(lit.g, 180, 2);
    EXPECT_NEAR(lit.b, 90, 2);
    EXPECT_NE(renderer.pixel(bar_left + 240, y), lit) << "the rest of the bar stays dark";
}

TEST(ChannelMeters, TheChannelsAndTheDevicesCountsReadInTheInterfaceLanguage) {
    // Declared before the first change of language, so its destructor also runs when a failed
    // ASSERT leaves the test early.
    editors::testing::EnglishAfter restore;
    struct Case {
        editors::InterfaceLanguage language;
        std::vector<std::string> rows;
        const char* device;
    };
    const Case cases[] = {
        { editors::InterfaceLanguage::English, { "In 1", "In 12", "Out 1", "Out 2" }, "USB Mic (2 ch)" },
        { editors::InterfaceLanguage::French,
          { "Entr\u00E9e 1", "Entr\u00E9e 12", "Sortie 1", "Sortie 2" },
          "USB Mic (2 can.)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        editors::set_language(c.language);
        EXPECT_EQ(device_entry_text({ "mic", "USB Mic", 2, 0, false, false }, true), c.device);
        PageRig r;
        // Twelve inputs give the labels a second digit, and with it the widest text the label cell
        // has to hold here.
        r.host.running = StreamInfo{ 48000, 256, 12, 2, "Dummy", "dummy" };
        r.host.inputs = std::make_shared<PeakCells>(12);
        r.host.outputs = std::make_shared<PeakCells>(2);
        const auto rec = r.record();
        for (const std::string& row : c.rows) {
            const editors::Shape* label = test::painted_text(rec, row);
            ASSERT_NE(label, nullptr) << row;
            // The row's bar: a label wider than its cell would run under it.
            const auto bar = std::find_if(rec.begin(), rec.end(), [&](const editors::Shape& s) {
                // A bar is known by its width of 260 points, and the bar of this row by reaching
                // above and below the middle of the label.
                return s.kind == editors::Shape::Kind::Rect && std::abs(s.rect.width() - 260.0f) < 0.01f &&
                       s.rect.min.y < label->rect.center().y && s.rect.max.y > label->rect.center().y;
            });
            ASSERT_NE(bar, rec.end()) << row;
            EXPECT_LT(label->rect.max.x, bar->rect.min.x) << row;
        }
    }
}

TEST(SystemCheck, FindingsTheirFixesAndCopy) {
    PageRig r;
    // Each finding has a name, a status, a detail and perhaps a fix. The three cover an Ok that
    // has a fix, a Warning without one and an Error with one.
    r.host.checks = {
        { "Real-time priority", CheckStatus::Ok, "99 allowed", std::string("never shown") },
        { "Locked memory", CheckStatus::Warning, "64 KiB", std::nullopt },
        { "Kernel preemption", CheckStatus::Error, "voluntary", std::string("sudo apt install linux-lowlatency") },
    };
    EXPECT_FALSE(test::painted_text(r.record(), "Real-time priority")) << "the section starts closed";
    EXPECT_EQ(r.host.check_runs, 0);
    // This click runs frames until the page is idle, and the count must still be 1: the findings
    // are kept after the run, not fetched again for every frame.
    r.click_drawn("System check");
    EXPECT_EQ(r.host.check_runs, 1) << "opening runs the checks once";
    r.record();
    EXPECT_EQ(r.host.check_runs, 1);
    const auto rec = r.record();
    for (const char* shown : { "Real-time priority", "Locked memory", "64 KiB", "Kernel preemption",
                               "sudo apt install linux-lowlatency" })
        EXPECT_TRUE(test::painted_text(rec, shown)) << shown;
    EXPECT_FALSE(test::painted_text(rec, "never shown")) << "an Ok finding keeps its fix to itself";
    // A Warning leaves the name of the check in the plain text colour.
    EXPECT_EQ(test::painted_text(rec, "Locked memory")->fill, editors::ui_palette(r.h.ui()).text);

    // The button is looked for in ImGui's draw data, whereas the findings above are looked for in
    // the paint recording.
    EXPECT_EQ(test::drawn_text(r.h.frame(r.body), "Copy").size(), 1u)
        << "only the Error has a fix box: the Ok keeps its fix, the Warning has none";
    std::string clipboard;
    // The page copies into a string of this test, so the clipboard of the machine plays no part.
    r.h.ui().set_clipboard([&] { return clipboard; }, [&](const std::string& text) { clipboard = text; });
    r.click_drawn("Copy");
    r.h.frames_until_idle(r.body);
    EXPECT_EQ(clipboard, "sudo apt install linux-lowlatency");

    // The host's list is emptied first, but the page goes on showing the findings it kept until
    // the checks run again.
    r.host.checks.clear();
    r.click_drawn("Run again");
    EXPECT_EQ(r.host.check_runs, 2);
    const auto empty = r.record();
    EXPECT_TRUE(test::painted_text(empty, "No checks for this platform yet."));
    EXPECT_FALSE(test::painted_text(empty, "Kernel preemption"));
    // With no findings left the button must remain, or the checks could not be run another time.
    EXPECT_FALSE(test::drawn_text(r.h.frame(r.body), "Run again").empty());
}

TEST(SystemCheck, ShowsWhatTheDiagnosticsFindOnAScriptedSystem) {
    // An empty tree: each check says what it could not read.
    orvella::testing::TempDir root;
    // None of these directories is created, the first function finds no value and the second
    // refuses with an error, so the checks get nothing from the machine the test runs on.
    io::SystemView view{ root.path() / "proc", root.path() / "sys", root.path() / "etc", root.path() / "boot",
                         root.path() / "usr", [](const std::string&) { return std::optional<std::string>(); },
                         [](int) -> Status<> { return fail("Operation not permitted (os error 1)"); } };
    PageRig r;
    // The status is carried over by its number, so the diagnostics' enum and CheckStatus must list
    // their values in the same order.
    for (const io::AudioCheck& c : io::diagnose_audio_system(view))
        r.host.checks.push_back({ c.name, static_cast<CheckStatus>(c.status), c.message, c.hint });
    // Without this the loop below would pass on an empty list without having checked anything.
    ASSERT_FALSE(r.host.checks.empty());
    r.click_drawn("System check");
    const auto rec = r.record();
    for (const SystemCheck& c : r.host.checks) {
        EXPECT_TRUE(test::painted_text(rec, c.name)) << c.name;
        EXPECT_TRUE(test::painted_text(rec, c.detail)) << c.detail;
    }
}

TEST(AudioPage, TheTestToneSwitchWritesTheHost) {
    PageRig r;
    r.click_drawn("Test tone (440 Hz, -18 dBFS)");
    // The switch reaches the host directly through `set_test_tone`, not by way of a returned
    // AudioChange.
    EXPECT_TRUE(r.host.tone);
    EXPECT_TRUE(r.changes.empty()) << "the tone is no change of the settings";
}

// ---- MIDI inputs ------------------------------------------------------------------

struct MidiRig {
    orvella::testing::TempDir dir{};
    // Shared with the input layer, so a test can read how many clients the layer has opened while
    // the card uses it.
    std::shared_ptr<test::ScriptedSources> sources = std::make_shared<test::ScriptedSources>();
    midi::MidiSystem system{};
    Harness h{ { 700, 500 } };
    UiPrefs prefs = UiPrefs::defaults();
    // Empty until the ports have been listed; afterwards it holds the names the card draws its
    // rows from.
    std::optional<std::vector<std::string>> cache{};
    // Two kinds of nothing: without a value the card gets a null pointer and no connected list at
    // all, while an empty vector says that no port is open.
    std::optional<std::vector<std::string>> connected{};
    MidiInputsChange seen{};
    Harness::Body body = [this](editors::Ui& ui) {
        ImGui::SetCursorScreenPos({ 10, 10 });
        const MidiInputsChange change =
            midi_inputs_list(ui, prefs, cache, connected ? &*connected : nullptr, system);
        // A change is reported in the frame it happens in, and a click runs several, so the flags
        // are gathered and stay set once seen.
        seen.changed = seen.changed || change.changed;
        seen.refresh = seen.refresh || change.refresh;
    };

    explicit MidiRig(std::vector<std::string> ports) {
        sources->ports = std::move(ports);
        // An empty file stands in the place of the sequencer's device node, so these tests need no
        // sequencer on the machine.
        std::ofstream(dir.path() / "seq") << "";
        system = midi::MidiSystem{ dir.path() / "seq", std::make_shared<test::ScriptedInputLayer>(sources) };
    }
    void click(std::string_view text) {
        h.click(test::text_point(h.frame(body), text));
        h.frames_until_idle(body);
    }
    /** Whether the frame drew `text` anywhere (toolkit or painter). */
    bool shows(std::string_view text) {
        // Runs the body twice, once for the recording and once for the draw data, so a call may
        // also fill the cache.
        const auto rec = h.record(body);
        return test::painted_text(rec, text) != nullptr || !test::drawn_text(h.frame(body), text).empty();
    }
};

TEST(MidiInputs, EveryPortStartsOnAndSwitchingRemovesEveryEntry) {
    MidiRig r({ "Keys:MIDI 1 20:0", "Pads:MIDI 1 24:0" });
    // The settings store what is switched off, not what is on: a port that is not named here
    // counts as on, and so does one plugged in for the first time.
    r.prefs.midi_disabled = { "Gone:MIDI 1 30:0" };
    r.h.frame(r.body);
    EXPECT_EQ(r.cache, (std::optional<std::vector<std::string>>{ { "Keys:MIDI 1 20:0", "Pads:MIDI 1 24:0" } }));
    EXPECT_FALSE(r.shows("Gone:MIDI 1 30:0")) << "a kept name without its port shows no row";

    r.click("Keys:MIDI 1 20:0");
    EXPECT_TRUE(r.seen.changed);
    // Switching off adds the name at the end and leaves the entry of the absent port alone, so
    // that port is still off when it returns.
    EXPECT_EQ(r.prefs.midi_disabled, (std::vector<std::string>{ "Gone:MIDI 1 30:0", "Keys:MIDI 1 20:0" }));

    // Entered twice, checked once: both go, the absent one stays.
    r.prefs.midi_disabled.push_back("Keys:MIDI 1 20:0");
    r.click("Keys:MIDI 1 20:0");
    EXPECT_EQ(r.prefs.midi_disabled, std::vector<std::string>{ "Gone:MIDI 1 30:0" });
    EXPECT_FALSE(r.seen.refresh);
}

TEST(MidiInputs, UnavailableOnlyWhereAConnectedListIsGiven) {
    MidiRig r({ "Keys:MIDI 1 20:0", "Pads:MIDI 1 24:0" });
    EXPECT_FALSE(r.shows("unavailable")) << "the setup gives no connected list";
    // Now there is a connected list, though an empty one, so both ports are checked but not open.
    r.connected.emplace();
    const auto rec = r.h.record(r.body);
    int marked = 0;
    for (const std::string& t : test::painted_texts(rec))
        marked += t == "unavailable";
    EXPECT_EQ(marked, 2) << "no port opened: every checked port";
    EXPECT_EQ(test::painted_text(rec, "unavailable")->fill, k_status_amber);

    r.connected = std::vector<std::string>{ "Keys:MIDI 1 20:0" };
    // A port that is switched off is not expected to be open, so its absence from the connected
    // list is not marked.
    r.prefs.midi_disabled = { "Pads:MIDI 1 24:0" };
    EXPECT_FALSE(r.shows("unavailable")) << "one opened, the other switched off";
}

TEST(MidiInputs, RefreshListsAgainAndAsksForAReconnectEvenUnchanged) {
    MidiRig r({ "Keys:MIDI 1 20:0" });
    r.h.frame(r.body);
    // The count rises when the ports are listed, which makes it the measure of whether a frame
    // asked the sequencer or used the cache.
    const int clients = r.sources->clients;
    r.h.frame(r.body);
    EXPECT_EQ(r.sources->clients, clients) << "listed once, then from the cache";
    r.click("Refresh");
    EXPECT_TRUE(r.seen.refresh);
    // Refresh touches no setting, so it must not look like a change that needs saving.
    EXPECT_FALSE(r.seen.changed);
    r.h.frame(r.body);
    // Compared with "greater" because the frames run by the click may already have listed the
    // ports once.
    EXPECT_GT(r.sources->clients, clients) << "listed again on the next frame";
}

TEST(MidiInputs, TheMidiPageReportsASwitchAsASaveAndAReconnect) {
    MidiRig r({ "Keys:MIDI 1 20:0" });
    PreferencesWindowState state;
    state.page = PreferencesPage::Midi;
    const std::vector<std::string> connected{ "Keys:MIDI 1 20:0" };
    PreferencesReport report;
    const Harness::Body page = [&](editors::Ui& ui) {
        // The inputs and their report are built anew for each frame, so what a frame reports is
        // gathered in the outer `report` before it is lost.
        PreferencesInputs in{ state, r.prefs };
        in.midi_system = &r.system;
        in.connected_midi_ports = &connected;
        preferences_window(ui, in);
        report.settings_changed = report.settings_changed || in.report.settings_changed;
        report.midi_inputs_changed = report.midi_inputs_changed || in.report.midi_inputs_changed;
    };
    r.h.frame(page);
    EXPECT_EQ(state.midi_port_cache, (std::optional<std::vector<std::string>>{ { "Keys:MIDI 1 20:0" } }));
    EXPECT_FALSE(report.midi_inputs_changed);
    r.h.click(test::text_point(r.h.frame(page), "Keys:MIDI 1 20:0"));
    r.h.frames_until_idle(page);
    // One click sets both flags: the settings have to be saved, and the open inputs have to be
    // brought in line with them.
    EXPECT_TRUE(report.settings_changed);
    EXPECT_TRUE(report.midi_inputs_changed);
    EXPECT_EQ(r.prefs.midi_disabled, std::vector<std::string>{ "Keys:MIDI 1 20:0" });
}

TEST(MidiInputs, WithoutASequencerNoInputIsFound) {
    // The real ALSA layer: no /dev/snd/seq on this machine.
    Harness h({ 700, 400 });
    UiPrefs prefs = UiPrefs::defaults();
    std::optional<std::vector<std::string>> cache;
    const midi::MidiSystem alsa = midi::alsa_midi_system();
    // The test is about the lack of a sequencer, so it is skipped where the real layer finds one.
    if (midi::midi_available(alsa))
        GTEST_SKIP() << "this machine has a sequencer";
    bool refresh = false;
    const Harness::Body body = [&](editors::Ui& ui) {
        // The call stands to the left of `||` on purpose: the other way round, the card would no
        // longer be drawn once `refresh` was true.
        refresh = midi_inputs_list(ui, prefs, cache, nullptr, alsa).refresh || refresh;
    };
    const auto rec = h.record(body);
    EXPECT_TRUE(test::painted_text(rec, "No MIDI input found."));
    EXPECT_TRUE(test::painted_text(rec, "Inputs"));
    h.click(test::text_point(h.frame(body), "Refresh"));
    h.frames_until_idle(body);
    EXPECT_TRUE(refresh);
    EXPECT_FALSE(cache) << "listed again next frame";
}

} // namespace
} // namespace orvella::ui
