// The audio page over the window's own audio host on real back-ends: the
// dummy back-end playing a sine for the meters (pixels under a private X
// server), a failed opening, and the private PipeWire and JACK servers for
// the devices and the change of back-end.
#include "audio/window_audio_host.hpp"

#include "orvella/ui/windows/preferences/audio_page.hpp"

#include "support/drawn_glyphs.hpp"
#include "support/jack_server.hpp"
#include "support/painted_text.hpp"
#include "support/pipewire_server.hpp"

#include "orvella/editors_testing/harness.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace orvella::app {
namespace {

using namespace std::chrono_literals;
using editors::Rgba;
using editors::testing::Harness;
using io::testing::JackServer;
using io::testing::PipeWireServer;

/** A sine at a quarter of the rate on each output, at the output's
    amplitude; its samples reach the amplitude exactly. */
class QuarterRateSine final : public io::AudioCallback {
public:
    // Outputs beyond the end of this list play silence, so sine_factory({}) gives a silent stream.
    explicit QuarterRateSine(std::vector<double> amplitudes) : amplitudes_(std::move(amplitudes)) {}
    void process(io::BlockBuffers& buffers, const io::BlockInfo&) override {
        for (std::size_t c = 0; c < buffers.outputs.size(); ++c) {
            const double amplitude = c < amplitudes_.size() ? amplitudes_[c] : 0.0;
            // At a quarter of the rate the sine runs through 0, A, 0, -A. Two of every four
            // samples hit the amplitude itself, so a meter reads exactly 1.0 or 0.5 and not a
            // value slightly below.
            for (std::size_t k = 0; k < buffers.frames; ++k)
                buffers.outputs[c][k] =
                    static_cast<float>(amplitude * std::sin(2.0 * M_PI * 0.25 * static_cast<double>(at_ + k)));
        }
        // Moved on after all outputs are filled, since they share one position. Advancing inside
        // the channel loop would put the second output out of step with the first.
        at_ += buffers.frames;
    }

private:
    std::vector<double> amplitudes_;
    std::uint64_t at_ = 0;
};

ProcessorFactory sine_factory(std::vector<double> amplitudes) {
    // The list is captured by value and copied into each processor, so the factory can be called
    // again when a stream is reopened, and each new processor starts at position 0.
    return [amplitudes](ui::Document&, const io::StreamInfo&) -> BlockProcessor {
        return std::make_unique<QuarterRateSine>(amplitudes);
    };
}

/** The page drawn over `host`, every change it returned kept; its meters
    fall by a clock that stands still. */
struct PageOnHost {
    // In the initialiser `h` is the parameter, which hides the harness member of the same name.
    // The clock returns one fixed time, so drawing more frames cannot let a meter fall between two
    // checks.
    explicit PageOnHost(ui::AudioHost& h) : host(h) { state.clock = [] { return std::chrono::steady_clock::time_point{} + 1h; }; }
    // Held by reference, so the host must outlive the page. The tests declare the host first.
    ui::AudioHost& host;
    Harness h{ { 900, 1000 } };
    ui::AudioPanelState state{};
    std::vector<ui::AudioChange> changes{};
    // Captures `this`, so a page must stay where it was built: a copy would draw into the state of
    // the first one.
    Harness::Body body = [this](editors::Ui& ui) {
        ImGui::SetCursorScreenPos({ 10, 10 });
        // The panel reports what the user chose, and here that is merely recorded. A test that
        // wants it to take effect calls the host itself. The monostate alternative stands for a
        // frame without a change.
        const ui::AudioChange change = ui::system_check_panel(ui, state, host);
        if (!std::holds_alternative<std::monostate>(change))
            changes.push_back(change);
    };
    void click_last(std::string_view text) {
        // Takes the last place where the text is drawn, for labels that occur more than once. The
        // small offset moves the click from the text's corner onto its letters. A failed ASSERT
        // leaves this helper but not the calling test.
        const auto places = ui::test::drawn_text(h.frame(body), text);
        ASSERT_FALSE(places.empty()) << text;
        h.click({ places.back().x + 3, places.back().y + 5 });
        h.frames_until_idle(body);
    }
    /** Opens the combo showing `face` and clicks its entry `entry`, the
        first place `entry` is drawn below the face (the list opens there). */
    void choose(std::string_view face, std::string_view entry) {
        const auto faces = ui::test::drawn_text(h.frame(body), face);
        ASSERT_FALSE(faces.empty()) << face;
        h.click({ faces.front().x + 3, faces.front().y + 5 });
        h.frames_until_idle(body);
        const auto places = ui::test::drawn_text(h.frame(body), entry);
        // The closed face may show the same words as the entry, as when "48000 Hz" is chosen
        // again. Skipping places up to 2 pixels below the face's top keeps the click off the face
        // itself.
        const auto below = std::find_if(places.begin(), places.end(),
                                        [&](editors::Vec2 at) { return at.y > faces.front().y + 2; });
        ASSERT_NE(below, places.end()) << entry;
        h.click({ below->x + 3, below->y + 5 });
        h.frames_until_idle(body);
    }
};

// Allows 2 steps per colour channel for rounding in the drawing. Alpha is not compared.
bool near(Rgba got, Rgba want) {
    return std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 && std::abs(got.b - want.b) <= 2;
}

template <class Pred>
bool soon(Pred done) {
    // The streams and servers change state on threads and in processes of their own, so the tests
    // poll for a condition for up to 5 s instead of sleeping for a fixed time. The helper is
    // static and serves tests without a PipeWire server too.
    return PipeWireServer::wait_until(done, 5s);
}

TEST(AudioPageHost, MetersOfTheDummyStreamInPixels) {
    // Declared before the host, which is given its address: locals are destroyed in reverse order,
    // so the host goes first.
    auto document = ui::Document::untitled(ui::AppFolders{});
    WindowAudioHost host(sine_factory({ 1.0, 0.5 }), &document);
    ASSERT_TRUE(host.select_backend(io::BackendKind::Dummy));
    host.open_stream({ .buffer_size = 256, .inputs = 2, .outputs = 2 });
    ASSERT_TRUE(host.running_stream()) << host.last_error().value_or("");
    // Lets a few blocks pass before drawing, so that the meters have heard the sine.
    ASSERT_TRUE(soon([&] { return host.running_stream()->status().cycles.load() > 2; }));

    PageOnHost page(host);
    const auto rec = page.h.record(page.body);
    std::vector<std::string> rows;
    for (const std::string& t : ui::test::painted_texts(rec))
        if (t.starts_with("In ") || t.starts_with("Out "))
            rows.push_back(t);
    EXPECT_EQ(rows, (std::vector<std::string>{ "In 1", "In 2", "Out 1", "Out 2" }));
    // The values are padded to a fixed width, so the leading spaces are part of the text.
    // Amplitude 1.0 is 0 dB, and 0.5 is 20*log10(0.5), about -6.02, shown as -6.0.
    const editors::Shape* full = ui::test::painted_text(rec, "  0.0 dB");
    const editors::Shape* half = ui::test::painted_text(rec, " -6.0 dB");
    ASSERT_TRUE(full);
    ASSERT_TRUE(half);
    std::vector<const editors::Shape*> silent;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Text && s.text == "  -∞ dB")
            silent.push_back(&s);
    ASSERT_EQ(silent.size(), 2u) << "the inputs hear nothing";
    EXPECT_TRUE(ui::test::painted_text(rec, "● Running"));

    editors::testing::PixelRenderer renderer;
    // The text checks above need no X server and have already run. Where the renderer cannot
    // start, just the pixel part is left out.
    if (!renderer.ready())
        GTEST_SKIP() << renderer.error();
    renderer.render(page.h, page.body);
    // Finds a point in a bar from its value text: the bar is 260 pixels wide and ends 8 before the
    // text. For a text starting at 400 the bar starts at 132, and x = 20 gives column 152. The
    // numbers follow the page's layout.
    const auto bar_at = [](const editors::Shape* value, float x) {
        return std::pair{ static_cast<int>(value->rect.min.x) - 8 - 260 + static_cast<int>(x),
                          static_cast<int>(value->rect.center().y) };
    };
    const auto pixel = [&](std::pair<int, int> at) { return renderer.pixel(at.first, at.second); };
    EXPECT_TRUE(near(pixel(bar_at(full, 20)), ui::k_status_red));
    EXPECT_TRUE(near(pixel(bar_at(full, 255)), ui::k_status_red)) << "a full bar";
    EXPECT_TRUE(near(pixel(bar_at(half, 20)), ui::k_status_amber));
    // Nine tenths of 260 is 234, so column 20 is lit and column 250 lies beyond the lit part.
    EXPECT_FALSE(near(pixel(bar_at(half, 250)), ui::k_status_amber)) << "-6 dB lights nine tenths";
    const Rgba empty = pixel(bar_at(silent[0], 20));
    for (const Rgba lit : { ui::k_status_red, ui::k_status_amber, ui::k_status_green })
        EXPECT_FALSE(near(empty, lit));
    // Both ends of a silent bar must have exactly the same colour. The loop before has shown that
    // it is none of the lit ones.
    EXPECT_EQ(pixel(bar_at(silent[0], 250)), empty) << "an empty bar";
}

TEST(AudioPageHost, AFailedOpeningShowsTheErrorAndKeepsTheSettings) {
    auto document = ui::Document::untitled(ui::AppFolders{});
    WindowAudioHost host(sine_factory({}), &document);
    ASSERT_TRUE(host.select_backend(io::BackendKind::Dummy));
    // Every field set here differs from the stream the other dummy test opens, and the device
    // "usb" is what the dummy back-end cannot open. The same settings must come back from prefs()
    // after the failure.
    const ui::AudioPrefs asked{ .output_device = "usb", .sample_rate = 44100, .buffer_size = 512, .inputs = 1,
                                .outputs = 2 };
    host.open_stream(asked);
    ASSERT_FALSE(host.stream());
    ASSERT_TRUE(host.last_error());
    // The colour passed in matches none of the status colours, so the red in the result must have
    // been picked for the error.
    const auto parts = ui::stream_status_parts(host, Rgba::rgb(1, 2, 3));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0], (ui::StatusPart{ "● " + *host.last_error(), ui::k_status_red, true }));
    EXPECT_EQ(host.prefs(), asked);

    PageOnHost page(host);
    const ImDrawData* data = page.h.frame(page.body);
    EXPECT_FALSE(ui::test::drawn_text(data, "usb").empty()) << "the lost device by its id";
    EXPECT_FALSE(ui::test::drawn_text(data, "44100 Hz").empty());
    // 512 frames at 44100 Hz last 512 / 44100 s, about 11.6 ms, so the page reckons with the rate
    // asked for although no stream is open.
    EXPECT_FALSE(ui::test::drawn_text(data, "512 frames (11.6 ms)").empty());
    // Drawing the page with a missing device must not report a choice of its own, or the stored
    // settings would be overwritten without a click.
    EXPECT_TRUE(page.changes.empty());
}

TEST(AudioPageHost, PipeWireDevicesAndTheChangeToJack) {
    PipeWireServer pipewire;
    ASSERT_TRUE(pipewire.error().empty()) << pipewire.error() << " (logs in " << pipewire.root() << ")";
    ASSERT_TRUE(pipewire.create_null_node("orvella-page-sink", "Page Sink", "Audio/Sink"));
    ASSERT_TRUE(pipewire.create_null_node("orvella-page-mic", "Page Mic", "Audio/Source", 2));
    ASSERT_TRUE(soon([&] { return pipewire.default_metadata("default.audio.sink").has_value(); }));
    JackServer jack;
    ASSERT_TRUE(jack.error().empty()) << jack.error();

    auto document = ui::Document::untitled(ui::AppFolders{});
    WindowAudioHost host(sine_factory({}), &document);
    ASSERT_TRUE(host.select_backend(io::BackendKind::PipeWire));
    // New nodes take a moment to appear, so each try refreshes the host's list before reading it.
    // Waiting for `inputs > 0` as well avoids catching the microphone before its channels are
    // known.
    ASSERT_TRUE(soon([&] {
        host.refresh_device_info();
        const auto devices = host.devices();
        return std::any_of(devices.begin(), devices.end(),
                           [](const ui::AudioDevice& d) { return d.name == "Page Mic" && d.inputs > 0; });
    }));
    const auto devices = host.devices();
    // An iterator into the local list, so later refreshes of the host leave it valid.
    const auto mic = std::find_if(devices.begin(), devices.end(), [](const ui::AudioDevice& d) { return d.name == "Page Mic"; });
    ASSERT_NE(mic, devices.end());
    EXPECT_EQ(mic->outputs, 0u);
    EXPECT_EQ(ui::device_entry_text(*mic, true), "Page Mic (" + std::to_string(mic->inputs) + " ch)");
    const auto outputs = ui::device_candidates(devices, false);
    EXPECT_TRUE(std::none_of(outputs.begin(), outputs.end(), [&](const ui::AudioDevice& d) { return d.id == mic->id; }))
        << "a source is no output";

    const ui::AudioPrefs asked{ .input_device = mic->id, .sample_rate = 48000, .buffer_size = 256, .inputs = 2,
                                .outputs = 2 };
    host.open_stream(asked);
    ASSERT_TRUE(host.stream()) << host.last_error().value_or("");
    EXPECT_EQ(host.backend(), std::optional<std::string>("PipeWire"));

    PageOnHost page(host);
    // Picks the entries that are set already. This also proves that choose() finds an entry whose
    // text equals the face.
    page.choose("48000 Hz", "48000 Hz");
    page.choose("PipeWire", "PipeWire");
    EXPECT_TRUE(page.changes.empty()) << "what is set already is no change";
    page.choose("PipeWire", "JACK");
    ASSERT_EQ(page.changes.size(), 1u);
    const auto* choice = std::get_if<ui::BackendChoice>(&page.changes[0]);
    ASSERT_TRUE(choice);
    // The page has only reported the choice, so the test hands its index to the host, which then
    // switches the back-end and reopens the stream.
    host.change_device(choice->index);

    // A device id belongs to the back-end that listed it, so the PipeWire microphone must not be
    // carried over to JACK. The output was unset from the start; rate, buffer size and channel
    // counts stay.
    ui::AudioPrefs kept = asked;
    kept.input_device.reset();
    kept.backend = "JACK";
    EXPECT_EQ(host.prefs(), kept) << "both devices back to the default, the rest kept";
    ASSERT_TRUE(host.stream()) << host.last_error().value_or("");
    EXPECT_EQ(host.stream()->backend, "JACK");
    EXPECT_EQ(host.backend(), std::optional<std::string>("JACK"));
    ASSERT_TRUE(soon([&] { return host.stream_status()->frames != 0; }));
    EXPECT_EQ(ui::stream_status_parts(host, Rgba::rgb(1, 2, 3)).front(),
              (ui::StatusPart{ "● Running", ui::k_status_green, true }));

    // The server goes away under the running stream.
    jack.stop();
    // The loss of the server reaches the stream's status with some delay, so the test waits for
    // the flag before it reads the text.
    ASSERT_TRUE(soon([&] { return host.stream_status()->failed; }));
    EXPECT_EQ(ui::stream_status_parts(host, Rgba::rgb(1, 2, 3)).front(),
              (ui::StatusPart{ "● Stopped (device error)", ui::k_status_red, true }));
    host.stop_stream();
}

/** Silence; stalls once for a tenth of a second (as a stopped and woken
    process loses) when the shared flag is raised. */
class StallOnRequest final : public io::AudioCallback {
public:
    explicit StallOnRequest(std::shared_ptr<std::atomic<int>> stage) : stage_(std::move(stage)) {}
    void process(io::BlockBuffers& buffers, const io::BlockInfo&) override {
        buffers.silence_outputs();
        // Set anew on each call, because a failed exchange overwrites it with the stage it found.
        // The exchange succeeds at stage 1 alone and moves on to 2, so one request gives one
        // stall.
        int armed = 1;
        if (stage_->compare_exchange_strong(armed, 2)) {
            // Far longer than a period: at 48000 Hz, 256 frames last about 5.3 ms, so this covers
            // some 18 of them.
            std::this_thread::sleep_for(100ms);
            stage_->store(3);
        }
    }

private:
    std::shared_ptr<std::atomic<int>> stage_;
};

TEST(AudioPageHost, APeriodLostOnPipeWireShowsOnThePageAsADropout) {
    PipeWireServer pipewire;
    ASSERT_TRUE(pipewire.error().empty()) << pipewire.error() << " (logs in " << pipewire.root() << ")";
    ASSERT_TRUE(pipewire.create_null_node("orvella-page-sink", "Page Sink", "Audio/Sink"));
    ASSERT_TRUE(soon([&] { return pipewire.default_metadata("default.audio.sink").has_value(); }));

    // Shared ownership, since the processor belongs to the stream while the test raises and reads
    // the same flag from its own thread.
    auto stage = std::make_shared<std::atomic<int>>(0); // 1 armed, 2 stalling, 3 stalled
    auto document = ui::Document::untitled(ui::AppFolders{});
    WindowAudioHost host([stage](ui::Document&, const io::StreamInfo&) -> BlockProcessor {
        return std::make_unique<StallOnRequest>(stage);
    }, &document);
    ASSERT_TRUE(host.select_backend(io::BackendKind::PipeWire));
    host.open_stream({ .buffer_size = 256, .inputs = 0, .outputs = 2 });
    ASSERT_TRUE(host.stream()) << host.last_error().value_or("");
    const io::StreamStatus& status = host.running_stream()->status();
    ASSERT_TRUE(soon([&] { return status.cycles.load() > 50; }));
    // Read after the stream has settled and before the stall is armed. Dropouts from the start are
    // thus in the baseline and cannot stand in for the one provoked.
    const std::uint64_t before = host.stream_status()->xruns;
    stage->store(1);
    ASSERT_TRUE(soon([&] { return stage->load() == 3; }));
    const std::uint64_t at_stall = status.cycles.load();
    // Twenty more cycles after the stall give the stream time to notice the gap and count it.
    ASSERT_TRUE(soon([&] { return status.cycles.load() > at_stall + 20; }));

    // A loaded machine may drop cycles of its own, even while the page is
    // drawn; the stall is one of them.
    const auto counted = [](const std::string& text) -> std::uint64_t {
        unsigned long count = 0;
        int used = 0;
        if (std::sscanf(text.c_str(), "%lu%n", &count, &used) != 1)
            return 0;
        const std::string rest = text.substr(static_cast<std::size_t>(used));
        return rest == " dropout since the stream opened" || rest == " dropouts since the stream opened" ? count : 0;
    };
    PageOnHost page(host);
    std::uint64_t painted = 0;
    for (const std::string& text : ui::test::painted_texts(page.h.record(page.body)))
        painted = std::max(painted, counted(text));
    // A lower bound and not an exact count, since further cycles may be lost before the page is
    // drawn.
    EXPECT_GE(painted, before + 1);
    const auto parts = ui::stream_status_parts(host, Rgba::rgb(1, 2, 3));
    const auto dropouts = std::find_if(parts.begin(), parts.end(),
                                       [&](const ui::StatusPart& part) { return counted(part.text) > before; });
    ASSERT_NE(dropouts, parts.end());
    EXPECT_EQ(dropouts->colour, ui::k_status_amber);
    host.stop_stream();
}

// Beside a stream whose data thread ran at priority 88, the check read the
// limit alone and said in red that real-time scheduling was not available.
// It says what the running stream got, on the page as the stream tells it.
TEST(AudioPageHost, TheSystemChecksRealTimeLineAgreesWithThePipeWireStream) {
    PipeWireServer pipewire;
    ASSERT_TRUE(pipewire.error().empty()) << pipewire.error() << " (logs in " << pipewire.root() << ")";
    ASSERT_TRUE(pipewire.create_null_node("orvella-page-sink", "Page Sink", "Audio/Sink"));
    ASSERT_TRUE(soon([&] { return pipewire.default_metadata("default.audio.sink").has_value(); }));

    auto document = ui::Document::untitled(ui::AppFolders{});
    WindowAudioHost host(sine_factory({}), &document);
    ASSERT_TRUE(host.select_backend(io::BackendKind::PipeWire));
    host.open_stream({ .buffer_size = 256, .inputs = 0, .outputs = 2 });
    ASSERT_TRUE(host.stream()) << host.last_error().value_or("");
    // The stream learns whether it got real-time priority some time after opening. Once this wait
    // ends, one of the two fields is set, which the branches below rely on when they read it.
    ASSERT_TRUE(soon([&] {
        const auto health = host.stream_status();
        return health && (health->realtime_priority || health->realtime_refusal);
    }));
    const ui::StreamHealth health = *host.stream_status();
    const io::StreamStatus& status = host.running_stream()->status();
    EXPECT_EQ(health.realtime_priority, status.realtime_priority());

    const std::vector<ui::SystemCheck> checks = host.system_checks();
    const auto line = std::find_if(checks.begin(), checks.end(),
                                   [](const ui::SystemCheck& c) { return c.name == "Real-time priority"; });
    ASSERT_NE(line, checks.end());
    PageOnHost page(host);
    page.click_last("System check");
    const std::vector<std::string> painted = ui::test::painted_texts(page.h.record(page.body));
    // Compares whole texts, so the short status line and the longer line of the check must each be
    // painted; one does not count for the other.
    const auto shown = [&](const std::string& text) {
        return std::find(painted.begin(), painted.end(), text) != painted.end();
    };
    // Which branch runs depends on what the machine grants the audio thread. Both require the
    // check to repeat the stream's own account.
    if (health.realtime_priority) {
        const std::string priority = std::to_string(*health.realtime_priority);
        EXPECT_EQ(*line, (ui::SystemCheck{ "Real-time priority", ui::CheckStatus::Ok,
                                           "the audio thread runs at real-time priority " + priority, std::nullopt }));
        EXPECT_TRUE(shown("real-time priority " + priority)) << "the status line";
        EXPECT_TRUE(shown("the audio thread runs at real-time priority " + priority)) << "the check";
    } else {
        EXPECT_NE(line->status, ui::CheckStatus::Ok);
        EXPECT_EQ(line->detail, "the audio thread runs without real-time priority: " + *health.realtime_refusal);
        // A check that is not Ok must also tell the user what to do about it, while the Ok line
        // above carries no fix.
        EXPECT_TRUE(line->fix.has_value());
        EXPECT_TRUE(shown(line->detail));
    }
    host.stop_stream();
}

} // namespace
} // namespace orvella::app
