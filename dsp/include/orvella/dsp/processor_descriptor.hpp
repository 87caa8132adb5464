#pragma once
/** The static description of a built-in processor.

    One ProcessorDescriptor per processor identifier tells the rest of the
    system what the processor is called, which parameters it takes (their
    position in `params` is the index that Processor::set_param takes and the
    order of an insert's values), which meters it reports and which files it
    can load. Descriptors are plain immutable values that own their strings;
    the built-in ones live in the registry for the whole process and are shared
    by reference (processor_registry.hpp).  [any] */

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace orvella::dsp {

/** One parameter. Every value, switches and choices included, travels as f32. */
struct ParamSpec {
    std::string id;   ///< key in an insert's parameter map ("threshold", "eq.b13_freq")
    std::string name; ///< display name ("Threshold")
    std::string unit; ///< shown after the value ("Hz", "dB", ":1"), or empty
    /** Labels of a choice parameter, value 0 first; empty for continuous
        parameters and switches. A choice has min 0 and max = labels - 1. */
    std::vector<std::string> choices;
    float min = 0.0f;
    float max = 0.0f;
    float default_value = 0.0f; ///< the value of a new processor
    std::uint32_t flag = 0;     ///< 1 for an on/off switch (min 0, max 1), else 0

    bool is_switch() const noexcept { return flag == 1; }
    bool is_choice() const noexcept { return !choices.empty(); }

    friend bool operator==(const ParamSpec&, const ParamSpec&) = default;
};

/** A value from a file or a tool brought into the parameter's range: NaN
    gives the default, anything outside the range its nearer end, and a value
    inside the range comes back bit for bit. Far outside their range many
    processors put out NaN or infinity, so every value applied from outside
    passes here first.  [any] */
inline float clamp_to_range(const ParamSpec& spec, float value) noexcept {
    if (std::isnan(value))
        return spec.default_value;
    if (!(spec.min <= spec.max))
        return value;
    return std::clamp(value, spec.min, spec.max);
}

/** What a file slot accepts; the numbers are those the descriptor reports. */
enum class FileKind : std::uint32_t {
    audio = 1,       ///< any decodable audio file
    amp_capture = 2, ///< a neural amp capture (".nam")
};

/** One file that a processor can load through Processor::load_file. */
struct FileSlot {
    std::string id;                      ///< slot identifier ("table1", "kick", "ir")
    std::string name;                    ///< display name ("Wavetable 1")
    std::vector<std::string> extensions; ///< lower case, without the dot
    FileKind kind = FileKind::audio;

    friend bool operator==(const FileSlot&, const FileSlot&) = default;
};

struct ProcessorDescriptor {
    std::string id;   ///< "eq", "mb_comp", "vocals": the effect key of an insert
    std::string name; ///< "Kesto-EQ"
    std::vector<ParamSpec> params;
    /** One name per meter value, in the order read_meters writes them; an
        empty name marks a value without a name of its own (spectrum bins,
        curve points, history steps). */
    std::vector<std::string> meters;
    std::vector<FileSlot> files;
    std::string category; ///< effect browser category ("Dynamics", "Chains", ...)
    std::string description;
    bool instrument = false; ///< makes sound from notes

    friend bool operator==(const ProcessorDescriptor&, const ProcessorDescriptor&) = default;
};

} // namespace orvella::dsp
