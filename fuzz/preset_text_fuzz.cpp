// Preset files: the first byte picks a built-in processor, the rest is the
// preset's text. Any text reads or is refused with a reason; what reads is
// applied as the engine applies it (each value brought into its parameter's
// range) and the processor then plays finite.
#include "invariant.hpp"
#include "plays_finite.hpp"

#include <orvella/dsp/processor_descriptor.hpp>
#include <orvella/dsp/processor_factory.hpp>
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/presets/preset_store.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    using fuzzing::broken;
    if (size == 0)
        return 0;
    const auto descriptors = dsp::builtin_descriptors();
    const dsp::ProcessorDescriptor& descriptor = descriptors[data[0] % descriptors.size()];
    const auto preset = editors::parse_preset(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    if (!preset) {
        if (preset.error().message.empty())
            broken("preset_text", "a preset refused without a reason");
        return 0;
    }
    auto processor = dsp::create_processor(descriptor.id);
    if (!processor)
        return 0;
    processor->prepare(48000, fuzzing::k_play_block);
    for (std::size_t i = 0; i < descriptor.params.size(); ++i) {
        const dsp::ParamSpec& spec = descriptor.params[i];
        const auto stored = preset->params.find(spec.id);
        const float value = stored != preset->params.end() ? dsp::clamp_to_range(spec, stored->second) : spec.default_value;
        if (!(value >= spec.min && value <= spec.max) && spec.min <= spec.max)
            broken("preset_text", "a value applied outside its parameter's range");
        processor->set_param(i, value);
    }
    processor->note_event({ 0, 0x90, 60, 100 }); // instruments sound; effects ignore it
    if (!fuzzing::plays_finite(*processor))
        broken("preset_text", "a preset made its processor put out a sample that is not finite");
    return 0;
}
