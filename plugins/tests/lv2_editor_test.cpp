/*
 * Opens LV2 editors on a virtual X server and checks what passes between host and editor. A test
 * loads a plug-in, opens its window with open_gui and then calls poll, which runs the editor's
 * idle, turns its writes into requests and sends it the control values that changed. The test
 * bundle's editor is steered and observed through the shared record, so steering fields are set
 * before the open or poll that reads them. Activation closes an open editor, so tests that need a
 * running plug-in activate first and open afterwards.
 */
#include "orvella/plugins/lv2_host.hpp"

#include "lv2/lv2_fixture.hpp"
#include "lv2/ui/lv2_ui.hpp"
#include "support/xvfb.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>


#include <cstdlib>
#include <optional>
#include <string>

namespace orvella::plugins {
namespace {

using namespace testing;

class Lv2EditorTest : public ::testing::Test {
protected:
    // The order matters: a server that failed to start ends the test here, the display is switched
    // before any window opens, and the record, shared by the whole program, is cleared of earlier
    // tests.
    void SetUp() override {
        ASSERT_TRUE(server_.error().empty()) << server_.error();
        display_.emplace(server_.display());
        reset_lv2_record();
    }
    // The override ends while the server it points to is still running.
    void TearDown() override {
        display_.reset();
    }

    /** The port events the editor got, as (port, value) pairs. */
    std::vector<std::pair<std::uint32_t, float>> port_events() const {
        // Keeps the order of arrival, so comparing whole lists also checks the order of sending.
        std::vector<std::pair<std::uint32_t, float>> list;
        for (std::uint32_t i = 0; i < record.port_event_count; ++i)
            list.emplace_back(record.port_event_ports[i], record.port_event_values[i]);
        return list;
    }

    // Declared before the override, so it is destroyed after it.
    Xvfb server_;
    std::optional<testing::DisplayOverride> display_;
    // Stays valid through the reset in SetUp, which rebuilds the record at the same address.
    Lv2TestRecord& record = lv2_record();
};

TEST_F(Lv2EditorTest, OpensBeforeActivationWithoutInstanceAccess) {
    auto probe = load_lv2(lv2_descriptor("urn:orvella:test:probe"));
    ASSERT_TRUE(probe);
    EXPECT_TRUE(probe->has_gui());
    ASSERT_TRUE(probe->open_gui("Probe").ok());
    // Opening again succeeds without creating a second editor, which the count of 1 below proves.
    ASSERT_TRUE(probe->open_gui("Probe again").ok());  // the first editor stays
    EXPECT_EQ(record.ui_instantiate_calls, 1);
    EXPECT_TRUE(probe->is_gui_open());
    EXPECT_NE(record.ui_parent, 0u);
    // The plug-in itself is created by activate, so there is no instance to hand over yet; the
    // rate is 48000 before any activation has set one.
    EXPECT_FALSE(record.ui_had_instance);
    EXPECT_EQ(record.ui_rate, 48000.0f);
    EXPECT_EQ(std::string(record.ui_plugin), "urn:orvella:test:probe");
    const std::string bundle = record.ui_bundle;
    ASSERT_FALSE(bundle.empty());
    // LV2 wants the bundle path to end in a slash. The folder is therefore compared with same_path
    // and not as text.
    EXPECT_EQ(bundle.back(), '/');
    EXPECT_TRUE(same_path(bundle, ORVELLA_TEST_LV2_BUNDLE)) << bundle;
    // The size a window gets when its editor asks for none.
    EXPECT_EQ(window_size(server_.display(), static_cast<std::uint32_t>(record.ui_parent)), std::make_pair(640, 480));

    probe->close_gui();
    EXPECT_FALSE(probe->is_gui_open());
    EXPECT_EQ(record.ui_cleanup_calls, 1);
    probe->close_gui();  // nothing open: nothing happens
    EXPECT_EQ(record.ui_cleanup_calls, 1);
}

TEST_F(Lv2EditorTest, AWriteBecomesAParameterChangeAndIsNotEchoed) {
    auto probe = load_lv2(lv2_descriptor("urn:orvella:test:probe"));
    ASSERT_TRUE(probe);
    ASSERT_TRUE(probe->open_gui("Probe").ok());
    EXPECT_TRUE(probe->poll().empty());
    // The first poll sends every control port once; an output without a
    // default starts at its minimum.
    EXPECT_EQ(port_events(), (std::vector<std::pair<std::uint32_t, float>> {
                                 { probe_gain, 1.0f }, { probe_toggle, 0.0f }, { probe_latency_in, 0.0f },
                                 { probe_meter, 0.0f }, { probe_latency, -16.0f } }));
    // Forgets the first round, so the lists below show what later polls sent.
    record.port_event_count = 0;

    // Three writes go out in one idle, and the single control input among them becomes a request.
    // The value 0.25 is exact in float, so it compares equal as a double.
    record.ui_write_count = 3;
    record.ui_write_ports[0] = probe_toggle;
    record.ui_write_values[0] = 0.25f;
    record.ui_write_ports[1] = probe_in_left;  // an audio port: dropped
    record.ui_write_values[1] = 0.5f;
    record.ui_write_ports[2] = 99;  // beyond the ports: dropped
    record.ui_write_values[2] = 0.5f;
    const auto requests = probe->poll();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], PluginRequest(request::ParamChanged { probe_toggle, 0.25 }));
    EXPECT_EQ(probe->param_value(probe_toggle), 0.25);
    // An audio port reads as 0, so the dropped write of 0.5 would show here.
    EXPECT_EQ(probe->param_value(probe_in_left), 0.0);
    EXPECT_TRUE(port_events().empty());  // not sent back

    probe->set_param(probe_toggle, 1.0);  // a change from elsewhere is sent
    EXPECT_TRUE(probe->poll().empty());
    EXPECT_EQ(port_events(), (std::vector<std::pair<std::uint32_t, float>> { { probe_toggle, 1.0f } }));
}

TEST_F(Lv2EditorTest, AMeterIsSentOncePerChange) {
    auto probe = load_lv2(lv2_descriptor("urn:orvella:test:probe"));
    ASSERT_TRUE(probe);
    auto processor = probe->activate(48000, 256);
    ASSERT_TRUE(processor.ok());
    // Opened after activation, because activating would close it.
    ASSERT_TRUE(probe->open_gui("Probe").ok());
    EXPECT_TRUE(record.ui_had_instance);  // opened while the plug-in exists
    EXPECT_NE(record.ui_instance, nullptr);
    // Uses up the first poll, which sends every control port, so the loop sees changes alone.
    probe->poll();

    // The probe's meter output gives the number of events in the block, so the count passed here
    // is the meter value expected after it.
    auto block_with = [&](std::size_t count) {
        std::vector<dsp::MidiEvent> events(count, dsp::MidiEvent { 0, 0x90, 60, 1 });
        StereoBlock block(256);
        (*processor)->process(block.left, block.right, {}, events, {});
    };
    std::vector<float> meter_values;
    // The second 5 and the second 7 repeat what was sent before and give no event, so five blocks
    // leave three values: 5, 7 and 0.
    for (std::size_t count : { 5u, 5u, 7u, 7u, 0u }) {
        record.port_event_count = 0;
        block_with(count);
        probe->poll();
        for (auto [port, value] : port_events())
            if (port == probe_meter)
                meter_values.push_back(value);
    }
    EXPECT_EQ(meter_values, (std::vector<float> { 5.0f, 7.0f, 0.0f }));
}

TEST_F(Lv2EditorTest, ResizeRequestsAreTakenOrRefused) {
    auto probe = load_lv2(lv2_descriptor("urn:orvella:test:probe"));
    ASSERT_TRUE(probe);
    struct Case {
        int width, height;
        int answer;
        std::pair<int, int> size;
    };
    // 800 by 600 is answered with 0 and the window follows. A width of 0 is answered with 1 and
    // the window keeps its 640 by 480.
    for (const Case& c : { Case { 800, 600, 0, { 800, 600 } }, Case { 0, 300, 1, { 640, 480 } } }) {
        SCOPED_TRACE(c.width);
        // Set before opening, since the editor asks while it is being created.
        record.ui_resize_width = c.width;
        record.ui_resize_height = c.height;
        ASSERT_TRUE(probe->open_gui("Probe").ok());
        EXPECT_EQ(record.ui_resize_answer, c.answer);
        EXPECT_EQ(window_size(server_.display(), static_cast<std::uint32_t>(record.ui_parent)), c.size);
        // Without this the next open would keep the first editor and never make the second
        // request.
        probe->close_gui();
    }
}

TEST_F(Lv2EditorTest, AnEditorThatClosesItselfIsReportedOnce) {
    auto probe = load_lv2(lv2_descriptor("urn:orvella:test:probe"));
    ASSERT_TRUE(probe);
    ASSERT_TRUE(probe->open_gui("Probe").ok());
    // Any idle answer but 0 means that the editor has closed itself.
    record.ui_idle_answer = 1;
    record.ui_write_count = 1;  // a write in the same idle is discarded with the editor
    record.ui_write_ports[0] = probe_gain;
    record.ui_write_values[0] = 0.5f;
    // One poll both reports the closing and cleans up the editor; the next one has nothing left to
    // tell.
    const auto requests = probe->poll();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], PluginRequest(request::GuiClosed {}));
    EXPECT_FALSE(probe->is_gui_open());
    EXPECT_EQ(record.ui_cleanup_calls, 1);
    EXPECT_TRUE(probe->poll().empty());
    // Still the default, so the write of 0.5 did not reach the parameter.
    EXPECT_EQ(probe->param_value(probe_gain), 1.0);
}

// An editor opened earlier had no plug-in instance to work with, as the first test shows; after
// activation it has to be opened again to get one.
TEST_F(Lv2EditorTest, ActivatingClosesTheEditor) {
    auto probe = load_lv2(lv2_descriptor("urn:orvella:test:probe"));
    ASSERT_TRUE(probe);
    ASSERT_TRUE(probe->open_gui("Probe").ok());
    auto processor = probe->activate(48000, 64);
    ASSERT_TRUE(processor.ok());
    EXPECT_FALSE(probe->is_gui_open());
    EXPECT_EQ(record.ui_cleanup_calls, 1);
}

TEST_F(Lv2EditorTest, OpeningFailuresGiveTheirText) {
    auto synth = load_lv2(lv2_descriptor("urn:orvella:test:synth"));
    ASSERT_TRUE(synth);
    EXPECT_FALSE(synth->has_gui());
    auto none = synth->open_gui("Synth");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().message, "this plugin has no window for this system");

    auto probe = load_lv2(lv2_descriptor("urn:orvella:test:probe"));
    ASSERT_TRUE(probe);
    // The editor is reached and gives null, which counts as one creation.
    record.ui_fail = true;
    auto failed = probe->open_gui("Probe");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "the plugin window failed to open");
    EXPECT_FALSE(probe->is_gui_open());

    // From here on open_lv2_ui is called directly, with descriptions that no scan would give.
    Lv2UiInfo missing { "/nonexistent/orvella-ui.so", "urn:orvella:test:probe#ui", "/nonexistent/" };
    auto unloadable = open_lv2_ui(missing, "x", "urn:orvella:test:probe", nullptr, 48000.0f, 1);
    ASSERT_FALSE(unloadable.ok());
    // Only the beginning is compared, as the rest is the system loader's own text.
    EXPECT_EQ(unloadable.error().message.rfind("cannot load the plugin window: ", 0), 0u) << unloadable.error().message;
    struct Case {
        Lv2UiInfo info;
        std::string plugin_uri;
        std::string error;
    };
    // Each case gets one step further: a library without an LV2 UI entry, one whose entry lacks
    // the wanted URI, and the right editor with a plug-in URI that holds a nul. That nul follows
    // the seven characters of urn:orv, hence position 7; the length of 12 keeps it in the string.
    const Case cases[] = {
        { { ORVELLA_TEST_CLAP_FULL, "urn:orvella:test:probe#ui", "/" }, "urn:orvella:test:probe",
          "the plugin window library has no LV2 UI" },
        { { ORVELLA_TEST_LV2_LIBRARY, "urn:orvella:test:other#ui", "/" }, "urn:orvella:test:probe",
          "the plugin window is not in its library" },
        { { ORVELLA_TEST_LV2_LIBRARY, "urn:orvella:test:probe#ui", "/" }, std::string("urn:orv\0ella", 12),
          "nul byte found in provided data at position: 7" },
    };
    for (const Case& c : cases) {
        auto opened = open_lv2_ui(c.info, "x", c.plugin_uri, nullptr, 48000.0f, 1);
        ASSERT_FALSE(opened.ok()) << c.error;
        EXPECT_EQ(opened.error().message, c.error);
    }
    EXPECT_EQ(record.ui_instantiate_calls, 1);  // only the failing one above reached the editor
}

TEST_F(Lv2EditorTest, AGtkOnlyPluginHasNoWindowHere) {
    ORVELLA_LV2_BUNDLE_OR_SKIP(bundle, "eg-sampler.lv2", "lv2-examples");
    auto sampler = load_lv2(lv2_descriptor("http://lv2plug.in/plugins/eg-sampler", bundle));
    ASSERT_TRUE(sampler);
    EXPECT_FALSE(sampler->has_gui());
    auto opened = sampler->open_gui("Sampler");
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().message, "this plugin has no window for this system");
}

TEST_F(Lv2EditorTest, AnInstalledX11EditorOpensAndCloses) {
    ORVELLA_LV2_BUNDLE_OR_SKIP(bundle, "balance.lv2", "x42-plugins");
    // Called before anything of the bundle is loaded.
    testing::keep_editor_libraries_mapped({ (bundle / "balanceUI.so").string() });
    auto scanned = scan_lv2_bundle(bundle);
    ASSERT_TRUE(scanned.ok() && !scanned->empty());
    auto balance = load_lv2(scanned->front());
    ASSERT_TRUE(balance);
    auto processor = balance->activate(48000, 256);
    ASSERT_TRUE(processor.ok());
    ASSERT_TRUE(balance->has_gui());
    auto opened = balance->open_gui("Balance");
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    // Alternates audio blocks and polls for twenty rounds. Requests of other kinds are accepted,
    // but a report of closing fails the test.
    for (int i = 0; i < 20; ++i) {
        StereoBlock block(256);
        (*processor)->process(block.left, block.right, {}, {}, {});
        for (const PluginRequest& r : balance->poll())
            EXPECT_FALSE(std::holds_alternative<request::GuiClosed>(r));
    }
    EXPECT_TRUE(balance->is_gui_open());
    balance->close_gui();
    EXPECT_FALSE(balance->is_gui_open());
}

} // namespace
} // namespace orvella::plugins
