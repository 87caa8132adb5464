// Wavetables: the first channel of any bytes that decode as audio makes a
// table or is refused with a reason; a table has 1 to 256 frames and every
// sample of every level is finite.
#include "invariant.hpp"
#include "input_file.hpp"
#include "plays_finite.hpp"

#include <orvella/dsp/wavetable.hpp>
#include <orvella/media/decode_file.hpp>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    using fuzzing::broken;
    fuzzing::InputFile file(data, size);
    auto audio = media::decode_file(file.path());
    if (!audio || audio->channels.empty())
        return 0;
    const auto table = dsp::Wavetable::from_audio(audio->channels[0].floats());
    if (!table) {
        if (table.error().message.empty())
            broken("wavetable", "a wavetable refused without a reason");
        return 0;
    }
    if (table->frames() < 1 || table->frames() > dsp::k_wavetable_max_frames)
        broken("wavetable", "a table with no frames or too many");
    for (std::size_t level = 0; level < dsp::k_wavetable_levels; ++level)
        for (std::size_t f = 0; f < table->frames(); ++f)
            if (!fuzzing::all_finite(table->frame(level, f)))
                broken("wavetable", "a table holds a sample that is not finite");
    return 0;
}
