/*
 * Stores values and files in descriptor order while leaving the audio untouched. The constructor
 * sizes both stores from the descriptor, and later calls only replace entries, so positions stay
 * valid.
 */
#include "stand_in_processor.hpp"

#include <algorithm>
#include <string>

namespace orvella::dsp {

StandInProcessor::StandInProcessor(const ProcessorDescriptor& descriptor)
    : descriptor_(&descriptor), slots_(descriptor.files.size()) {
    values_.reserve(descriptor.params.size());
    for (const auto& param : descriptor.params) {
        values_.push_back(param.default_value);
    }
}

void StandInProcessor::prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) {
    // Passing audio through needs no rate-dependent state.
    (void)sample_rate_hz;
    (void)max_block_frames;
}

void StandInProcessor::set_param(std::size_t index, float value) noexcept {
    // An index past the table is ignored, since this call cannot report an error.
    if (index < values_.size()) {
        values_[index] = value;
    }
}

void StandInProcessor::process(std::span<float> left, std::span<float> right) noexcept {
    (void)left;
    (void)right;
}

void StandInProcessor::reset() noexcept {}

Result<std::string> StandInProcessor::load_file(std::string_view slot_id, LoadedFile file) {
    const auto& files = descriptor_->files;
    // Without slots the base class decides the answer.
    if (files.empty()) {
        return Processor::load_file(slot_id, std::move(file));
    }
    const auto slot = std::find_if(files.begin(), files.end(),
                                   [&](const FileSlot& s) { return s.id == slot_id; });
    if (slot == files.end()) {
        return fail("no file slot " + std::string(slot_id));
    }
    // The slot's position in the descriptor is also its index here; loading again replaces the
    // earlier file.
    slots_[static_cast<std::size_t>(slot - files.begin())] = std::move(file);
    return std::string();
}

} // namespace orvella::dsp
