#pragma once
/** What the test CLAP plug-ins record and how a test steers them; read by
    the tests through the exported `orvella_test_clap_record`. */

#include "clap/clap_abi.hpp"

#include <cstdint>

namespace orvella::plugins::testing {

union RecordedEvent {
    clap_event_header header;
    clap_event_param_value param;
    clap_event_note note;
    clap_event_midi midi;
};

struct ClapTestRecord {
    // Steering, set by the test.
    clap_process_status status = CLAP_PROCESS_CONTINUE;
    bool start_fails = false;
    std::uint32_t out_param_events = 0;  // pushed each block, ids 100, 101, ...
    std::uint32_t gain_param_id = 1;
    bool gui_floating = false;   // x11 floating offered
    bool gui_embedded = false;   // x11 embedded offered
    std::uint32_t gui_width = 0; // 0: get_size fails
    std::uint32_t gui_height = 0;
    bool gui_create_ok = true;
    bool gui_set_parent_ok = true;
    bool gui_show_ok = true;
    std::uint32_t latency = 64;  // what orvella.test.gain reports, in frames
    // What the plug-ins saw.
    int init_calls = 0;
    int deinit_calls = 0;
    int activate_calls = 0;
    double sample_rate = 0.0;
    std::uint32_t min_frames = 0;
    std::uint32_t max_frames = 0;
    int deactivate_calls = 0;
    int start_calls = 0;
    int stop_calls = 0;
    int destroy_calls = 0;
    int reset_calls = 0;
    int set_active_calls = 0;
    bool set_active_input = false;
    std::uint32_t set_active_index = 0;
    bool set_active_state = false;
    int process_calls = 0;
    std::uint32_t frames = 0;
    std::int64_t steady_time = 0;
    bool had_transport = false;
    clap_event_transport transport {};
    std::uint32_t event_count = 0;
    RecordedEvent events[1100] {};
    float sidechain_first = 0.0f;  // the sidechain's first left sample
    bool sidechain_silent = true;  // every sidechain sample zero
    std::uint32_t pushes_refused = 0;
    const clap_host* host = nullptr;
    int main_thread_calls = 0;
    int gui_create_calls = 0;
    bool gui_created_floating = false;
    int gui_destroy_calls = 0;
    int gui_show_calls = 0;
    int gui_hide_calls = 0;
    unsigned long gui_parent = 0;
    char gui_title[128] {};
    std::uint32_t timer_count = 0;
    clap_id timers[64] {};
    std::uint32_t fd_count = 0;
    int fds[64] {};
    std::uint32_t fd_flags[64] {};
};

using RecordFunction = ClapTestRecord* (*)();

} // namespace orvella::plugins::testing
