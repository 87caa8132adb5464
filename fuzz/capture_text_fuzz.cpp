// Amp capture files: any bytes load into the amp rig's "amp" slot or are
// refused with a reason; a capture that loads has a rate the decoder could
// give and plays finite.
#include "invariant.hpp"
#include "plays_finite.hpp"

#include <orvella/dsp/amp_rig.hpp>
#include <orvella/dsp/nam_model.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    using fuzzing::broken;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto record = dsp::read_nam_record(text); record && record->sample_rate &&
                                                        !(*record->sample_rate >= 999.5 && *record->sample_rate < 1536000.5))
        broken("capture_text", "a capture read with a rate outside 1000 to 1536000 Hz");

    dsp::AmpRig rig;
    const auto loaded = rig.load_file("amp", dsp::LoadedFile { dsp::LoadedFile::Bytes { { data, data + size } } });
    if (!loaded) {
        if (loaded.error().message.empty())
            broken("capture_text", "a capture refused without a reason");
        return 0;
    }
    rig.set_param(dsp::AmpRig::amp, 0.0f); // the user's captures
    rig.set_param(dsp::AmpRig::cab, 9.0f); // direct
    rig.prepare(48000, fuzzing::k_play_block);
    if (!fuzzing::plays_finite(rig))
        broken("capture_text", "a capture put out a sample that is not finite");
    return 0;
}
