#pragma once
/** What the test LV2 plug-ins and their editor record and how a test
    steers them; read by the tests through the exported
    `orvella_test_lv2_record`. The plug-in side may run on the audio thread
    and the worker thread, so what crosses threads is atomic. */

#include <atomic>
#include <cstdint>

namespace orvella::plugins::testing {

// Port indices of the probe plug-in (urn:orvella:test:probe).
enum ProbePort : std::uint32_t {
    probe_gain = 0,       // control in, 0 to 2, default 1
    probe_toggle = 1,     // control in, toggled
    probe_latency_in = 2, // control in, integer: the latency it reports
    probe_meter = 3,      // control out: MIDI events seen in the last run
    probe_latency = 4,    // control out, reports latency
    probe_midi = 5,       // atom in, MIDI
    probe_events_out = 6, // atom out
    probe_in_left = 7,
    probe_in_right = 8,
    probe_out_left = 9,
    probe_out_right = 10,
    probe_cv = 11,        // a CV input: neither audio, control nor atom
    probe_port_count = 12,
};

// Port indices of the open gain (urn:orvella:test:open): it plays its input
// times the product of its six control inputs, each declared as noted.
enum OpenPort : std::uint32_t {
    open_gain = 0,    // -inf to inf (written as -1e39 to 1e39), default 5
    open_trim = 1,    // a minimum of 0 alone, default 1
    open_drive = 2,   // a maximum of 4 alone, default 1
    open_spread = 3,  // minimum 4 above maximum 1, default 2
    open_bound = 4,   // 0 to 2, default 1: the one range that holds
    open_pinned = 5,  // minimum 1 equal to maximum 1, default 1
    open_factor_count = 6,
    open_in_left = 6,
    open_in_right = 7,
    open_out_left = 8,
    open_out_right = 9,
};

struct Lv2SeenEvent {
    std::int64_t time = 0;
    std::uint32_t size = 0;
    std::uint32_t type = 0;
    std::uint8_t bytes[3] {};
};

struct Lv2WorkSeen {
    std::uint32_t size = 0;
    std::uint8_t first = 0;
    std::uint64_t run = 0;  // runs completed when it was seen
};

struct Lv2TestRecord {
    // Steering of the probe's run: work requests made at the next run.
    std::uint32_t schedule_count = 0;
    std::uint32_t schedule_sizes[80] {};
    bool schedule_null_data = false;
    std::uint32_t schedule_results[80] {};
    std::atomic<bool> hold_work { false };  // work waits while set
    std::atomic<int> work_running { 0 };    // a work call is in progress
    std::atomic<int> work_done { 0 };

    // What the probe saw.
    int instantiate_calls = 0;
    double sample_rate = 0.0;
    bool had_map = false;
    bool had_unmap = false;
    bool had_schedule = false;
    bool had_bounded = false;
    std::int32_t min_block = -1;
    std::int32_t max_block = -1;
    std::int32_t nominal_block = -1;
    float option_rate = 0.0f;
    int activate_calls = 0;
    int deactivate_calls = 0;
    int cleanup_calls = 0;
    std::atomic<std::uint64_t> runs { 0 };
    std::uint32_t last_frames = 0;
    std::uint32_t event_count = 0;
    Lv2SeenEvent events[400] {};
    std::uint32_t midi_urid = 0;
    std::uint32_t work_count = 0;
    Lv2WorkSeen works[80] {};
    std::uint32_t response_count = 0;
    Lv2WorkSeen responses[80] {};
    std::uint32_t end_runs = 0;
    bool cv_connected = false;

    // Steering of the editor.
    int ui_resize_width = 0;  // asked for while instantiating when not 0
    int ui_resize_height = 0;
    int ui_idle_answer = 0;
    std::uint32_t ui_write_count = 0;  // written at the next idle
    std::uint32_t ui_write_ports[8] {};
    float ui_write_values[8] {};
    int ui_resize_answer = -1;
    bool ui_fail = false;  // instantiate gives NULL

    // What the editor saw.
    int ui_instantiate_calls = 0;
    int ui_cleanup_calls = 0;
    int ui_idle_calls = 0;
    unsigned long ui_parent = 0;
    bool ui_had_instance = false;
    void* ui_instance = nullptr;
    float ui_rate = 0.0f;
    char ui_bundle[512] {};
    char ui_plugin[128] {};
    std::uint32_t port_event_count = 0;
    std::uint32_t port_event_ports[256] {};
    float port_event_values[256] {};
};

using Lv2RecordFunction = Lv2TestRecord* (*)();

} // namespace orvella::plugins::testing
