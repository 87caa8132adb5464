// Impulse responses and drum pad samples: any bytes that decode as audio
// load into the amp rig's "ir" slot and a drum pad, or are refused with a
// reason; what loads keeps finite samples and plays finite.
#include "invariant.hpp"
#include "input_file.hpp"
#include "plays_finite.hpp"

#include <orvella/dsp/amp_rig.hpp>
#include <orvella/dsp/drums.hpp>
#include <orvella/media/decode_file.hpp>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    using fuzzing::broken;
    fuzzing::InputFile file(data, size);
    auto audio = media::decode_file(file.path());
    if (!audio)
        return 0;
    const auto content = [&] {
        return dsp::LoadedFile { dsp::LoadedFile::Audio { audio->copy_channels(), audio->sample_rate } };
    };

    dsp::AmpRig rig;
    const auto response = rig.load_file("ir", content());
    if (!response && response.error().message.empty())
        broken("sample_slots", "an impulse response refused without a reason");
    if (response) {
        if (!rig.impulse_response() || !fuzzing::all_finite(rig.impulse_response()->samples))
            broken("sample_slots", "an impulse response kept a sample that is not finite");
        rig.set_param(dsp::AmpRig::cab, 10.0f); // the user's response
        rig.prepare(48000, fuzzing::k_play_block);
        if (!fuzzing::plays_finite(rig))
            broken("sample_slots", "the amp rig put out a sample that is not finite");
    }

    dsp::Drums drums;
    drums.prepare(48000, fuzzing::k_play_block);
    const auto pad = drums.load_file("kick", content());
    if (!pad && pad.error().message.empty())
        broken("sample_slots", "a drum sample refused without a reason");
    if (pad) {
        const auto& frames = drums.pad_sample(0).frames;
        if (!frames || !fuzzing::all_finite(*frames))
            broken("sample_slots", "a drum pad kept a sample that is not finite");
        drums.note_event({ 0, 0x99, 36, 127 });
        if (!fuzzing::plays_finite(drums))
            broken("sample_slots", "a drum pad put out a sample that is not finite");
    }
    return 0;
}
