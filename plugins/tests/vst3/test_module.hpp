#pragma once
/** What the test VST3 module records and how a test steers it; read by the
    tests through the exported `orvella_test_vst3_record`. */

#include "vst3/vst3_abi.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace orvella::plugins::testing {

/** Class ids of the module, as the descriptor writes them. */
inline constexpr const char* single_class = "01AB0000000000000000000000000001";  // one object, sidechain, MIDI map
inline constexpr const char* component_class = "01ab0000000000000000000000000002"; // with a separate controller
inline constexpr const char* controller_class = "01AB0000000000000000000000000003";
inline constexpr const char* no_controller_class = "01AB0000000000000000000000000004"; // controller id not creatable
inline constexpr const char* crashing_class = "01AB0000000000000000000000000005";   // ends the process on demand

struct ParamQueueSeen {
    std::uint32_t id = 0;
    std::int32_t count = 0;
    std::int32_t offsets[16] {};
    double values[16] {};
};

struct OutChange {
    std::uint32_t id = 0;
    std::int32_t offset = 0;
    double value = 0.0;
};

struct Vst3TestModule {
    int module_entry_calls = 0;
    int get_factory_calls = 0;
    bool module_entry_fails = false;
};

struct Vst3TestRecord {
    // Steering, set by the test.
    bool initialize_fails = false;
    bool setup_fails = false;
    bool activate_fails = false;
    bool process_fails = false;
    bool refuse_arrangements = false;
    vst3::SpeakerArrangement own_output = vst3::kStereo;  // kept when arrangements are refused
    std::int32_t info_fails_index = -1;
    std::uint32_t latency = 0;
    std::vector<std::uint8_t> component_state { 1, 2, 3 };
    std::vector<std::uint8_t> controller_state { 9, 8 };
    bool set_state_fails = false;
    OutChange out_changes[8] {};
    int out_change_count = 0;
    bool crash_in_initialize = false;
    bool crash_in_process = false;
    float work_gain = 2.0f;
    bool scribble_sidechain = false;  // writes 7 into the first sidechain sample
    bool has_view = true;
    bool x11_supported = true;
    bool size_fails = false;
    std::int32_t view_width = 300;
    std::int32_t view_height = 200;
    bool attached_fails = false;
    double controller_values[3] = { 0.5, 0.0, 0.25 };  // the controller's own parameter values

    // What the module saw.
    std::vector<std::string> calls;  // main-thread calls, "object.method args"
    int objects_alive = 0;
    int terminate_calls = 0;
    std::vector<vst3::SpeakerArrangement> arranged_inputs;
    std::vector<vst3::SpeakerArrangement> arranged_outputs;
    vst3::ProcessSetup setup {};
    std::vector<std::uint8_t> loaded_component_state;
    std::vector<std::uint8_t> controller_component_state;
    std::vector<std::uint8_t> loaded_controller_state;
    // The editor and what it was given.
    vst3::IComponentHandler* handler = nullptr;
    vst3::IPlugFrame* frame = nullptr;
    std::uintptr_t attached_parent = 0;
    std::uint32_t child_window = 0;  // the editor's own window inside the parent
    int views_alive = 0;
    int attached_calls = 0;
    int removed_calls = 0;
    int on_size_calls = 0;
    vst3::ViewRect last_size {};
    // Processing, written without allocating.
    int process_calls = 0;
    int set_processing_true = 0;
    int set_processing_false = 0;
    std::int32_t num_samples = 0;
    std::int32_t num_inputs = 0;
    std::int32_t num_outputs = 0;
    std::int32_t input_channels = 0;
    std::int32_t sidechain_channels = 0;
    float sidechain_first = 0.0f;
    bool sidechain_silent = true;
    int event_count = 0;
    unsigned char events[600][48] {};
    int queue_count = 0;
    ParamQueueSeen queues[8] {};
    vst3::ProcessContext context {};
};

using RecordFunction = Vst3TestRecord* (*)();
using ModuleFunction = Vst3TestModule* (*)();

} // namespace orvella::plugins::testing
