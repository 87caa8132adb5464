// Test VST2 plug-ins written against the host's own declaration of the
// interface. One source gives several libraries (see plugins/CMakeLists.txt):
// the plain one (its first plug-in is the gain), a shell, a synth that
// exports only "main", one without any entry, and a delay that tells its
// latency only once it has run.

#include "vst2/test_plugin.hpp"

#include <cstdio>
#include <cstring>
#include <iterator>

using orvella::plugins::testing::Vst2TestRecord;
namespace t = orvella::plugins::testing;

namespace {

Vst2TestRecord record;

constexpr std::int32_t k_shell = 0x4F53686C;  // 'OShl'

// One plug-in instance. The AEffect must stay the first member, because the host only holds a
// pointer to it and self() turns that pointer back into the whole object.
struct TestEffect {
    AEffect effect {};
    std::int32_t kind = 0;
    float params[3] = { 0.5f, 0.25f, 0.75f };
    std::int32_t program = 0;
    // Three floats and the program number, 12 + 4 = 16 bytes. Kept in the instance since the host
    // is given a pointer to it and not a copy.
    std::uint8_t chunk[sizeof params + sizeof(std::int32_t)] = {};
    int shell_listed = 0;
    // 'OLat' only: the delay line of each channel and where it writes next.
    float line[2][t::k_vst2_late_frames] = {};
    std::int32_t line_at = 0;
};

// A host cannot close what it refuses: such plug-ins stay reachable here.
TestEffect* refused[64] = {};
std::size_t refused_count = 0;

TestEffect* self(AEffect* effect) { return reinterpret_cast<TestEffect*>(effect); }

void copy_text(void* ptr, const char* text) { std::strcpy(static_cast<char*>(ptr), text); }

// Parameter 0 at its start value 0.5 gives a gain of 1, so an untouched plug-in passes its input
// through.
float gain_of(const TestEffect* e) { return e->params[0] * 2.0f; }

// Asks the host from inside the processing call, so the record shows the answers that hold at that
// moment. The time info is copied because the host owns the pointer and may rewrite it for the
// next block.
void observe_host(AEffect* effect, int frames) {
    record.last_frames = frames;
    record.process_level = record.host(effect, audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f);
    const auto* time = reinterpret_cast<const VstTimeInfo*>(record.host(effect, audioMasterGetTime, 0, 0, nullptr, 0.0f));
    record.time_given = time != nullptr;
    if (time != nullptr)
        record.time = *time;
    // A negative value, the default, means no report; otherwise parameter 1 is announced to the
    // host, though params itself stays as it was.
    if (record.automate_in_process >= 0.0f)
        record.host(effect, audioMasterAutomate, 1, 0, nullptr, record.automate_in_process);
}

void process_replacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) {
    ++record.replacing_calls;
    observe_host(effect, frames);
    const float gain = gain_of(self(effect));
    // Outputs without a matching input are silent, as in the synth with no inputs; with no outputs
    // the loop does nothing, but the call has been counted.
    for (VstInt32 c = 0; c < effect->numOutputs; ++c) {
        for (VstInt32 i = 0; i < frames; ++i)
            outputs[c][i] = (c < effect->numInputs ? inputs[c][i] : 0.0f) * gain;
    }
}

// The input k_vst2_late_frames later, times the gain; the delay is told
// once this block is done.
void process_late_delay(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) {
    ++record.replacing_calls;
    TestEffect* e = self(effect);
    const float gain = gain_of(e);
    for (VstInt32 i = 0; i < frames; ++i) {
        for (VstInt32 c = 0; c < 2; ++c) {
            // Read before the output is written, so inputs and outputs may share a buffer. Then
            // the slot gives its old sample and takes the new one: what is stored at frame 0 comes
            // out when line_at is back at 0, at frame 4800.
            const float in = inputs[c][i];
            outputs[c][i] = e->line[c][e->line_at] * gain;
            e->line[c][e->line_at] = in;
        }
        e->line_at = (e->line_at + 1) % t::k_vst2_late_frames;
    }
    effect->initialDelay = t::k_vst2_late_frames;
}

// Adds to what the outputs hold, so the host must clear them first; a block left at 0.5 with an
// input of 0.5 would otherwise give 1.0.
void process_accumulating(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) {
    ++record.accumulating_calls;
    observe_host(effect, frames);
    const float gain = gain_of(self(effect));
    for (VstInt32 c = 0; c < effect->numOutputs; ++c) {
        for (VstInt32 i = 0; i < frames; ++i)
            outputs[c][i] += (c < effect->numInputs ? inputs[c][i] : 0.0f) * gain;
    }
}

void set_parameter(AEffect* effect, VstInt32 index, float value) {
    // Counted rather than only ignored, so a test can prove that the host filters bad indexes
    // itself.
    if (index < 0 || index >= effect->numParams)
        ++record.set_out_of_range;
    if (index >= 0 && index < 3)
        self(effect)->params[index] = value;
}

float get_parameter(AEffect* effect, VstInt32 index) {
    return index >= 0 && index < 3 ? self(effect)->params[index] : 0.0f;
}

VstIntPtr dispatch(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    TestEffect* e = self(effect);
    // The log stops at 1024 entries. Tests set the count back to 0 to see the opcodes of one step
    // alone.
    if (record.opcode_count < static_cast<int>(std::size(record.opcodes)))
        record.opcodes[record.opcode_count++] = opcode;
    switch (opcode) {
    case effOpen: ++record.open_calls; return 0;
    case effClose:
        // The instance ends here, so neither effect nor e may be used after the delete; the record
        // is global and stays readable.
        ++record.close_calls;
        effect->user = nullptr;
        delete e;
        return 0;
    case effSetProgram: ++record.set_program_calls; e->program = static_cast<std::int32_t>(value); return 0;
    case effGetProgram: return e->program;
    case effGetParamName:
        if (index == 0) copy_text(ptr, "Gain");
        else if (index == 1) copy_text(ptr, "Mix");
        else copy_text(ptr, " \t Drive\xE2\x80\x83 ");  // ends in an em space
        return 0;
    case effGetParamLabel:
        if (index == 0) copy_text(ptr, "x");
        return 0;
    case effGetParamDisplay:
        if (index == 2) {
            std::memset(ptr, 'm', 256);  // fills the room without a zero byte
            static_cast<unsigned char*>(ptr)[0] = 0xFF;
        } else {
            // With the start values, parameter 0 shows its gain "1.00" and parameter 1 its raw
            // "0.25".
            std::snprintf(static_cast<char*>(ptr), 256, "%.2f", static_cast<double>(index == 0 ? gain_of(e) : e->params[index]));
        }
        return 0;
    case effSetSampleRate: record.sample_rate = opt; return 0;
    case effSetBlockSize: record.block_size = value; return 0;
    case effEditGetRect:
        *static_cast<ERect**>(ptr) = &record.rect;
        return 1;
    case effEditOpen:
        ++record.edit_open_calls;
        record.editor_parent = reinterpret_cast<std::uintptr_t>(ptr);
        // A right side of 0 means the test asked for no change. Otherwise the next effEditGetRect
        // gives the new rectangle, as from an editor that learns its size only on opening.
        if (record.rect_after_open.right != 0)
            record.rect = record.rect_after_open;
        return 1;
    case effEditClose: ++record.edit_close_calls; return 0;
    case effEditIdle: ++record.edit_idle_calls; return 0;
    case effGetChunk: {
        // A valid pointer with a size of 0, so the host has to go by the size.
        if (record.empty_chunk) {
            *static_cast<void**>(ptr) = e->chunk;
            return 0;
        }
        std::memcpy(e->chunk, e->params, sizeof e->params);
        std::memcpy(e->chunk + sizeof e->params, &e->program, sizeof e->program);
        *static_cast<void**>(ptr) = e->chunk;
        return sizeof e->chunk;
    }
    case effSetChunk:
        ++record.set_chunk_calls;
        record.set_chunk_size = value;
        // Any other size is counted and recorded but leaves parameters and program alone.
        if (value == static_cast<VstIntPtr>(sizeof e->chunk)) {
            std::memcpy(e->params, ptr, sizeof e->params);
            std::memcpy(&e->program, static_cast<const char*>(ptr) + sizeof e->params, sizeof e->program);
        }
        return 0;
    case effProcessEvents: {
        const auto* list = static_cast<const VstEvents*>(ptr);
        ++record.event_calls;
        record.events_seen = list->numEvents;
        if (list->numEvents > 0) {
            const auto* first = reinterpret_cast<const VstMidiEvent*>(list->events[0]);
            const auto* last = reinterpret_cast<const VstMidiEvent*>(list->events[list->numEvents - 1]);
            record.first_type = first->type;
            record.first_byte_size = first->byteSize;
            record.first_delta = first->deltaFrames;
            record.last_delta = last->deltaFrames;
            std::memcpy(record.last_midi, last->midiData, 4);
        }
        return 1;
    }
    case effGetPlugCategory:
        return e->kind == k_shell ? kPlugCategShell : kPlugCategEffect;
    // The synth writes nothing here or for the product, yet answers 1, so its name has to come
    // from elsewhere.
    case effGetEffectName:
        if (e->kind == t::k_vst2_late_delay)
            copy_text(ptr, "Late Delay");
        else if (e->kind != t::k_vst2_synth)
            copy_text(ptr, "Test Gain");
        return 1;
    case effGetProductString:
        if (e->kind != t::k_vst2_synth)
            copy_text(ptr, "Orvella Gain");
        return 1;
    case effGetVendorString: copy_text(ptr, "Orvella tests"); return 1;
    case effGetVendorVersion: return 0x01020300;
    case effShellGetNextPlugin: {
        // With shell_count 3 the ids are k_vst2_shell_first + 0, + 1 and + 2, then 0 ends the
        // list. A negative count never ends it. shell_listed is not reset, so an instance lists
        // once.
        if (e->kind != k_shell || (record.shell_count >= 0 && e->shell_listed >= record.shell_count))
            return 0;
        const int n = e->shell_listed++;
        if (n == 1)
            copy_text(ptr, "");
        else
            std::snprintf(static_cast<char*>(ptr), 256, "  Shell %d ", n);
        return t::k_vst2_shell_first + n;
    }
    default: return 0;
    }
}

// Builds the plug-in the host asks for. No AEffect exists yet, so the host is called with null and
// must answer without one. An id of 0 means that none was asked for, and the library's fallback is
// taken. The attribute is for the build without an entry, where nothing calls this.
[[maybe_unused]] AEffect* create(audioMasterCallback host, std::int32_t fallback) {
    record.host = host;
    ++record.entry_calls;
    record.entry_current_id = static_cast<std::int32_t>(host(nullptr, audioMasterCurrentId, 0, 0, nullptr, 0.0f));
    record.entry_sample_rate = host(nullptr, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f);
    record.entry_block_size = host(nullptr, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f);
    const std::int32_t id = record.entry_current_id != 0 ? record.entry_current_id : fallback;
    // Before the allocation, so a refusal leaves nothing to free and last_effect unchanged.
    if (id == t::k_vst2_refuses)
        return nullptr;

    auto* e = new TestEffect;
    e->kind = id;
    AEffect& a = e->effect;
    a.magic = id == t::k_vst2_bad_magic ? 0x12345678 : kEffectMagic;
    a.dispatcher = id == t::k_vst2_no_dispatcher ? nullptr : dispatch;
    a.setParameter = set_parameter;
    a.getParameter = get_parameter;
    a.numPrograms = 4;
    a.numParams = 3;
    a.numInputs = 2;
    a.numOutputs = 2;
    a.uniqueID = id;
    a.version = 1;
    a.initialDelay = 12;
    a.flags = effFlagsCanReplacing | effFlagsProgramChunks | effFlagsHasEditor;
    a.processReplacing = process_replacing;
    // From here some ids depart from the full-featured gain. Flags of 0 also take away the chunks
    // and the editor, and in the 'OBot' case processReplacing stays set without its flag.
    if (id == t::k_vst2_accumulating) {
        a.processReplacing = nullptr;
        a.process = process_accumulating;
        a.flags = 0;
    } else if (id == t::k_vst2_both) {
        a.process = process_accumulating;
        a.flags = 0;
    } else if (id == t::k_vst2_no_outputs) {
        a.numOutputs = 0;
    } else if (id == t::k_vst2_no_process) {
        a.processReplacing = nullptr;
    } else if (id == t::k_vst2_synth) {
        a.flags = effFlagsCanReplacing | effFlagsIsSynth;
        a.numInputs = 0;
        a.initialDelay = -5;
    } else if (id == k_shell) {
        a.flags = 0;
    } else if (id == t::k_vst2_late_delay) {
        a.flags = effFlagsCanReplacing;
        a.initialDelay = 0;
        a.processReplacing = process_late_delay;
    }
    if ((id == t::k_vst2_bad_magic || id == t::k_vst2_no_dispatcher) && refused_count < std::size(refused))
        refused[refused_count++] = e;
    // Lets a test call the host in the plug-in's name; valid until effClose.
    record.last_effect = &a;
    return &a;
}

} // namespace

extern "C" __attribute__((visibility("default"))) Vst2TestRecord* orvella_test_vst2_record() { return &record; }

#if defined(ORVELLA_TEST_VST2_SHELL)
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
    return create(host, k_shell);
}
#elif defined(ORVELLA_TEST_VST2_MAIN_ONLY)
// Older libraries export their entry only under the name "main", which C++
// keeps for the program's own; the assembler name gives it all the same.
extern "C" __attribute__((visibility("default"))) AEffect* orvella_test_vst2_main(audioMasterCallback host) __asm__("main");
extern "C" AEffect* orvella_test_vst2_main(audioMasterCallback host) { return create(host, t::k_vst2_synth); }
#elif defined(ORVELLA_TEST_VST2_LATE_DELAY)
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
    return create(host, t::k_vst2_late_delay);
}
#elif !defined(ORVELLA_TEST_VST2_NO_ENTRY)
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
    return create(host, t::k_vst2_gain);
}
#endif
