#pragma once
// The record that the test VST2 plug-ins keep of what the host did to
// them, read by the tests through the exported function
// "orvella_test_vst2_record". One record per library; every plug-in of the
// library writes to it. Plain arrays only: the plug-ins write to it on the
// audio thread, where nothing may allocate.

#include "vst2/vst2_abi.hpp"

#include <cstdint>

namespace orvella::plugins::testing {

// Unique ids the test libraries answer to.
inline constexpr std::int32_t k_vst2_gain = 0x4F476169;         // 'OGai': replacing, params, chunks, editor
inline constexpr std::int32_t k_vst2_accumulating = 0x4F416363; // 'OAcc': the old accumulating process only
inline constexpr std::int32_t k_vst2_both = 0x4F426F74;         // 'OBot': both, without effFlagsCanReplacing
inline constexpr std::int32_t k_vst2_no_outputs = 0x4F4E6F4F;   // 'ONoO': two inputs, no output
inline constexpr std::int32_t k_vst2_no_process = 0x4F4E6F50;   // 'ONoP': no processing function
inline constexpr std::int32_t k_vst2_refuses = 0x4F4E756C;      // 'ONul': the entry gives null
inline constexpr std::int32_t k_vst2_bad_magic = 0x4F4D6167;    // 'OMag'
inline constexpr std::int32_t k_vst2_no_dispatcher = 0x4F446973; // 'ODis'
inline constexpr std::int32_t k_vst2_synth = 0x4F53796E;        // 'OSyn': effect category, effFlagsIsSynth, no names
inline constexpr std::int32_t k_vst2_late_delay = 0x4F4C6174;   // 'OLat': delays by k_vst2_late_frames, told late
// What 'OLat' delays its input by from its first frame on. It sets
// initialDelay to this only once it has processed a block, and tells the
// host nothing, as the plug-ins of a common framework do.
inline constexpr std::int32_t k_vst2_late_frames = 4800;
inline constexpr std::int32_t k_vst2_shell_first = 0x53000001;  // ids a shell lists count up from here

struct Vst2TestRecord {
    audioMasterCallback host = nullptr;
    AEffect* last_effect = nullptr;

    int entry_calls = 0;
    std::int32_t entry_current_id = -1;
    VstIntPtr entry_sample_rate = 0;
    VstIntPtr entry_block_size = 0;

    int opcodes[1024] = {};
    int opcode_count = 0;
    int open_calls = 0;
    int close_calls = 0;
    float sample_rate = 0.0f;
    VstIntPtr block_size = 0;

    int set_out_of_range = 0;  // setParameter calls with an index it does not have

    int replacing_calls = 0;
    int accumulating_calls = 0;
    int last_frames = 0;
    VstIntPtr process_level = 0;
    VstTimeInfo time {};
    bool time_given = false;
    // Set by the test: the plug-in then reports its own change of parameter
    // 1 (this value) from inside the processing call.
    float automate_in_process = -1.0f;

    int event_calls = 0;
    int events_seen = 0;
    VstInt32 first_type = 0;
    VstInt32 first_byte_size = 0;
    VstInt32 first_delta = -1;
    VstInt32 last_delta = -1;
    unsigned char last_midi[4] = {};

    // Set by the test: effGetChunk gives an empty chunk.
    bool empty_chunk = false;
    int set_chunk_calls = 0;
    VstIntPtr set_chunk_size = 0;
    int set_program_calls = 0;

    ERect rect {};
    ERect rect_after_open {};
    std::uintptr_t editor_parent = 0;
    int edit_open_calls = 0;
    int edit_close_calls = 0;
    int edit_idle_calls = 0;

    // Set by the test: how many plug-ins the shell lists; -1: without end.
    int shell_count = 3;
};

using Vst2RecordFunction = Vst2TestRecord* (*)();

} // namespace orvella::plugins::testing
