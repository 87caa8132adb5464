#pragma once
/** How the engine holds decoded audio: the media library's record, shared
    read-only between the interface, which publishes it, and the players on
    the audio thread, which hand it back through return rings so that it is
    freed off the audio thread.  [any] */

#include "orvella/media/audio_data.hpp"

#include <memory>

namespace orvella::engine {

using AudioData = media::AudioData;
using ChannelSpan = media::ChannelSpan;
using SharedAudio = std::shared_ptr<const AudioData>;

} // namespace orvella::engine
