#include <orvella/dsp/processor_factory.hpp>

#include <orvella/dsp/chain.hpp>
#include <orvella/dsp/channel.hpp>
#include <orvella/dsp/compressor.hpp>
#include <orvella/dsp/eq.hpp>
#include <orvella/dsp/gate.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include "analysis_processors.hpp"
#include "stand_in_processor.hpp"

#include <array>

namespace orvella::dsp {
namespace {

using Construction = std::unique_ptr<Processor> (*)(const ProcessorDescriptor&);

std::unique_ptr<Processor> stand_in(const ProcessorDescriptor& descriptor) {
    return std::make_unique<StandInProcessor>(descriptor);
}

std::unique_ptr<Processor> chain(const ProcessorDescriptor& descriptor) {
    return make_chain_processor(descriptor.id);
}

std::unique_ptr<Processor> eq(const ProcessorDescriptor&) {
    return std::make_unique<Eq>();
}

std::unique_ptr<Processor> compressor(const ProcessorDescriptor&) {
    return std::make_unique<Compressor>();
}

std::unique_ptr<Processor> gate(const ProcessorDescriptor&) {
    return std::make_unique<Gate>();
}

std::unique_ptr<Processor> channel(const ProcessorDescriptor&) {
    return Channel::with_analyzers();
}

std::unique_ptr<Processor> tuner(const ProcessorDescriptor&) {
    return make_tuner_processor();
}

std::unique_ptr<Processor> analyzer(const ProcessorDescriptor&) {
    return make_analyzer_processor();
}

std::unique_ptr<Processor> pitch_correct(const ProcessorDescriptor&) {
    return make_pitch_correct_processor();
}

struct FactoryEntry {
    std::string_view id;
    Construction construct;
};

// One construction per built-in identifier. A processor's own construction
// sets its defaults itself; it replaces the stand-in here when it lands.
// clang-format off
constexpr std::array<FactoryEntry, 32> k_entries { {
    { "mastering", chain },
    { "vocals", chain },
    { "synth", stand_in },
    { "drums", stand_in },
    { "channel", channel },
    { "eq", eq },
    { "vintage_eq", stand_in },
    { "filter", stand_in },
    { "compressor", compressor },
    { "gate", gate },
    { "transient", stand_in },
    { "deesser", stand_in },
    { "limiter", stand_in },
    { "maximizer", stand_in },
    { "mb_comp", stand_in },
    { "reverb", stand_in },
    { "delay", stand_in },
    { "imager", stand_in },
    { "utility", stand_in },
    { "analyzer", analyzer },
    { "amp_rig", stand_in },
    { "tuner", tuner },
    { "pitch_correct", pitch_correct },
    { "drive", stand_in },
    { "tape", stand_in },
    { "chorus", stand_in },
    { "flanger", stand_in },
    { "phaser", stand_in },
    { "modulator", stand_in },
    { "pitch", stand_in },
    { "doubler", stand_in },
    { "trigger", stand_in },
} };
// clang-format on

} // namespace

std::unique_ptr<Processor> create_processor(std::string_view id) {
    for (const auto& entry : k_entries) {
        if (entry.id == id) {
            // Looking the descriptor up first also builds the chain
            // descriptors that a chain's construction reads.
            const auto* descriptor = find_descriptor(id);
            return descriptor ? entry.construct(*descriptor) : nullptr;
        }
    }
    return nullptr;
}

} // namespace orvella::dsp
