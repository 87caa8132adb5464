#pragma once
// Loading the content of one file slot of a built-in processor: decoded
// audio, the bytes of a file, or the bytes of every capture in a folder in
// ascending path order. Errors carry the system's or the decoder's text.  [ui]

#include "orvella/core/result.hpp"
#include "orvella/dsp/processor.hpp"
#include "orvella/dsp/processor_descriptor.hpp"

#include <filesystem>

namespace orvella::engine {

Result<dsp::LoadedFile> load_file_slot(const dsp::FileSlot& slot, const std::filesystem::path& path);

} // namespace orvella::engine
