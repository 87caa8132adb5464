// Media decoding: any bytes decode or fail with an error; what decodes has
// every channel exactly `frames` long, at a rate we accept.
#include "input_file.hpp"

#include <orvella/media/decode_file.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    fuzzing::InputFile file(data, size);
    auto audio = media::decode_file(file.path());
    if (!audio)
        return 0;
    bool sound =
        audio->sample_rate >= 1000 && audio->sample_rate <= 1536000 && !audio->channels.empty();
    for (const auto& channel : audio->channels)
        sound = sound && channel.size() == audio->frames;
    if (!sound) {
        std::fprintf(stderr, "decode: record breaks its invariants\n");
        std::abort();
    }
    return 0;
}
