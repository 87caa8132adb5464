/*
 * Sends requests straight to HostState, without a child process, and checks the Response to each.
 * A loader lambda supplies FakeInstance objects in place of real plug-ins, and these count what
 * they are asked in a Calls object owned by the fixture, so the counts outlast each instance. Most
 * tests load a plug-in first, since nearly every other request is refused without one. The host
 * window id and forwarded keys are process-wide, so the test that changes them resets them before
 * and after.
 */
#include "sandbox/host_state.hpp"

#include "orvella/plugins/crash_guard.hpp"
#include "orvella/plugins/plugin_window.hpp"

#include <gtest/gtest.h>

namespace orvella::plugins::sandbox {
namespace {

/** What the hosted instances were asked, across instances. */
struct Calls {
    int activations = 0;
    int deactivations = 0;
    int gui_closes = 0;
    int destroyed = 0;
    int polls = 0;
    // The host window id as it stood inside open_gui, which shows the order of the two steps and
    // not just the final value.
    std::uint64_t window_at_open = 0;
};

// Leaves its buffers untouched; it exists because a successful activation has to hand over a
// processor.
class PassProcessor final : public PluginProcessor {
public:
    std::string debug_description() const override { return "pass"; }
    void set_transport(const PluginTransport&) noexcept override {}
    void process(std::span<float>, std::span<float>, std::span<const ParamChange>, std::span<const dsp::MidiEvent>,
                 ParamOut) noexcept override {}
    void process_sidechain(std::span<float>, std::span<float>, SidechainBuffers, std::span<const ParamChange>,
                           std::span<const dsp::MidiEvent>, ParamOut) noexcept override {}
};

// Keeps a reference to the counters and writes to it even in its destructor, so the Calls object
// must outlive every instance.
class FakeInstance final : public PluginInstance {
public:
    FakeInstance(PluginDescriptor d, Calls& calls) : descriptor_(std::move(d)), calls_(calls) {}
    ~FakeInstance() override { ++calls_.destroyed; }
    std::string debug_description() const override { return descriptor_.id; }
    const PluginDescriptor& descriptor() const override { return descriptor_; }
    Result<std::unique_ptr<PluginProcessor>> activate(std::uint32_t, std::size_t) override {
        ++calls_.activations;
        // The pointer is converted to the base type first, so that the Result is built from
        // exactly the type it holds.
        return std::unique_ptr<PluginProcessor>(std::make_unique<PassProcessor>());
    }
    bool deactivate() override {
        ++calls_.deactivations;
        return true;
    }
    std::vector<ParamDesc> params() override {
        ParamDesc param;
        param.id = 9;
        // The parameter carries the plug-in's id, so a Params answer tells which instance gave it.
        param.name = descriptor_.id;
        return { param };
    }
    std::optional<double> param_value(std::uint32_t) override { return 0.5; }
    std::optional<std::string> value_text(std::uint32_t, double) override { return std::nullopt; }
    void set_param(std::uint32_t, double) override {}
    std::uint32_t latency() override { return 12; }
    std::optional<std::vector<std::uint8_t>> save_state() override { return std::nullopt; }
    bool load_state(std::span<const std::uint8_t>) override { return true; }
    /** Each poll raises one change numbered by the count of polls. */
    std::vector<PluginRequest> poll() override {
        // Counted before use, so the first poll reports id 1. The counter is shared, so a second
        // instance would carry on the numbering.
        ++calls_.polls;
        return { request::ParamChanged{ static_cast<std::uint32_t>(calls_.polls), 0.0 } };
    }
    bool has_gui() override { return true; }
    Status<> open_gui(const std::string&) override {
        // Recorded before the failure is returned, so a refused opening still shows what the
        // plug-in could see.
        calls_.window_at_open = host_window_id();
        return fail("no display");
    }
    void close_gui() override { ++calls_.gui_closes; }
    bool is_gui_open() override { return false; }
    void raise_gui() override {}
    bool has_sidechain() override { return false; }
    void set_sidechain_active(bool) override {}

private:
    PluginDescriptor descriptor_;
    Calls& calls_;
};

PluginDescriptor named(std::string id) {
    PluginDescriptor d;
    d.id = std::move(id);
    return d;
}

class ChildHostState : public ::testing::Test {
protected:
    Response carry_out(Request request) { return state.carry_out(request); }

    // Any answer other than a failure becomes "answered ..." text, so a wrong response shows up in
    // the failed comparison instead of throwing.
    static std::string failure(const Response& response) {
        const auto* failed = std::get_if<resp::Failed>(&response);
        return failed != nullptr ? failed->message : "answered " + debug_text(response);
    }

    // Must stay declared before state: members are destroyed in reverse order, and an instance
    // still held by state increments these counters as it goes.
    Calls calls;
    // The id "broken" selects the failing load; any other id yields a new fake with that id.
    HostState state{ [this](const PluginDescriptor& d) -> PluginLoad {
        if (d.id == "broken")
            return fail("the plugin refused to start");
        return std::unique_ptr<PluginInstance>(std::make_unique<FakeInstance>(d, calls));
    } };
};

TEST_F(ChildHostState, OnlyLoadAndDeactivateAreServedBeforeAPluginIsLoaded) {
    // The Activate entry names shared memory that the test never creates, yet the expected message
    // is about the plug-in: that check comes before the memory is opened.
    const Request refused[] = {
        req::Params{},          req::ParamValue{ 1 },   req::ValueText{ 1, 0.5 }, req::SetParam{ 1, 0.5 },
        req::Latency{},         req::SaveState{},       req::LoadState{ { 1, 2 } }, req::Poll{},
        req::HasGui{},          req::HasSidechain{},    req::SetSidechainActive{ true },
        req::OpenGui{ "t", 5, {} }, req::CloseGui{},    req::RaiseGui{},
        req::Activate{ "orvella-none", 48000, 64 },
    };
    for (const auto& request : refused) {
        SCOPED_TRACE(std::string(request_name(request)));
        EXPECT_EQ(failure(carry_out(request)), "no plugin loaded");
    }
    // Deactivate succeeds with nothing loaded, and the zero count shows that no instance was
    // called.
    EXPECT_TRUE(std::holds_alternative<resp::Done>(carry_out(req::Deactivate{})));
    EXPECT_EQ(calls.deactivations, 0);
}

TEST_F(ChildHostState, AFailedLoadKeepsThePluginLoadedBefore) {
    EXPECT_EQ(failure(carry_out(req::Load{ named("broken") })), "the plugin refused to start");
    EXPECT_FALSE(state.loaded());
    ASSERT_TRUE(std::holds_alternative<resp::Done>(carry_out(req::Load{ named("first") })));
    EXPECT_EQ(failure(carry_out(req::Load{ named("broken") })), "the plugin refused to start");
    const auto params = std::get<resp::Params>(carry_out(req::Params{})).params;
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].name, "first");
    // The old instance may be released only once the new load has succeeded; otherwise this failed
    // load would have left nothing to answer Params.
    EXPECT_EQ(calls.destroyed, 0);

    // A successful load replaces it: the old one is closed and destroyed.
    ASSERT_TRUE(std::holds_alternative<resp::Done>(carry_out(req::Load{ named("second") })));
    EXPECT_EQ(calls.destroyed, 1);
    // The editor is closed on replacement even though the fake reports that none is open.
    EXPECT_EQ(calls.gui_closes, 1);
    EXPECT_EQ(std::get<resp::Params>(carry_out(req::Params{})).params[0].name, "second");
}

TEST_F(ChildHostState, PollGivesEveryNoticeSinceTheLastPollOldestFirst) {
    ASSERT_TRUE(std::holds_alternative<resp::Done>(carry_out(req::Load{ named("p") })));
    // Each service() polls the plug-in once and keeps what it raised, here changes 1 to 3. The
    // Poll request then makes a poll of its own, which adds change 4.
    state.service();
    state.service();
    state.service();
    const auto first = std::get<resp::Requests>(carry_out(req::Poll{})).requests;
    const std::vector<PluginRequest> expected{ request::ParamChanged{ 1, 0.0 }, request::ParamChanged{ 2, 0.0 },
                                               request::ParamChanged{ 3, 0.0 }, request::ParamChanged{ 4, 0.0 } };
    EXPECT_EQ(first, expected) << "the kept notices, then those of the poll made for the request";
    state.service();
    // The first answer emptied the kept notices, so only change 5 from service() and change 6 from
    // this request remain.
    const auto second = std::get<resp::Requests>(carry_out(req::Poll{})).requests;
    EXPECT_EQ(second, (std::vector<PluginRequest>{ request::ParamChanged{ 5, 0.0 }, request::ParamChanged{ 6, 0.0 } }));
}

TEST_F(ChildHostState, OpenGuiSetsTheWindowAndKeysEvenWhenOpeningFails) {
    // Both values are process-wide, so they are cleared first; otherwise a value left by another
    // test could make the checks pass.
    set_host_window_id(0);
    set_forwarded_keys({});
    ASSERT_TRUE(std::holds_alternative<resp::Done>(carry_out(req::Load{ named("p") })));
    const std::vector<std::pair<std::uint32_t, std::uint16_t>> keys{ { 0x20, 0 }, { 0x73, 4 } };
    EXPECT_EQ(failure(carry_out(req::OpenGui{ "Gain", 0x4200007, keys })), "no display");
    EXPECT_EQ(calls.window_at_open, 0x4200007u) << "the window is known before the editor opens";
    // A failed opening does not roll back the window or the keys.
    EXPECT_EQ(host_window_id(), 0x4200007u);
    EXPECT_EQ(forwarded_keys(), keys);
    set_host_window_id(0);
    set_forwarded_keys({});
}

TEST_F(ChildHostState, ActivationOpensTheExchangeAndASecondOneStopsTheFirst) {
    ASSERT_TRUE(std::holds_alternative<resp::Done>(carry_out(req::Load{ named("p") })));

    // This only makes up a name; no memory exists under it, so opening fails with the system's own
    // error text.
    const std::string missing = make_shm_name();
    EXPECT_EQ(failure(carry_out(req::Activate{ missing, 48000, 64 })),
              "shared memory " + shm_path(missing).string() + ": No such file or directory");
    const std::string name = make_shm_name();
    // Creates 64 bytes, less than the layout for 64 frames needs, so the name opens but the size
    // is refused.
    auto small = SharedMemory::open(name, 64, true);
    ASSERT_TRUE(small.ok()) << small.error().message;
    EXPECT_EQ(failure(carry_out(req::Activate{ name, 48000, 64 })),
              "shared memory " + shm_path(name).string() + " is too small");
    EXPECT_TRUE(state.loaded());
    EXPECT_FALSE(state.audio_running());
    // Both failures came before the plug-in was asked to activate, so there is nothing to undo and
    // it stays loaded.
    EXPECT_EQ(calls.activations, 0);

    const std::string good = make_shm_name();
    // Exactly the size the layout asks for is enough.
    auto file = SharedMemory::open(good, ExchangeLayout::for_frames(64).size, true);
    ASSERT_TRUE(file.ok()) << file.error().message;
    ASSERT_TRUE(std::holds_alternative<resp::Done>(carry_out(req::Activate{ good, 48000, 64 })));
    EXPECT_TRUE(state.audio_running());
    // The same memory serves again at another rate, with no Deactivate request in between;
    // HostState has to stop the first activation itself.
    ASSERT_TRUE(std::holds_alternative<resp::Done>(carry_out(req::Activate{ good, 44100, 64 })));
    EXPECT_EQ(calls.activations, 2);
    EXPECT_EQ(calls.deactivations, 1) << "the running activation ends before the next";

    ASSERT_TRUE(std::holds_alternative<resp::Done>(carry_out(req::Deactivate{})));
    EXPECT_FALSE(state.audio_running());
    // One stop came from the second activation and one from this request.
    EXPECT_EQ(calls.deactivations, 2);

    state.shut_down();
    EXPECT_FALSE(state.loaded());
    // Checked while the fixture is still alive, so the instance was destroyed by shut_down and not
    // by the teardown of state.
    EXPECT_EQ(calls.destroyed, 1);
}

} // namespace
} // namespace orvella::plugins::sandbox
