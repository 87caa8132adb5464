/*
 * Turns a processor identifier into a newly built object that the caller owns. A constant table
 * pairs each identifier with a small construction function, and all of those functions share one
 * signature so that plain function pointers can hold them. Creation scans the table first, then
 * asks the registry for the descriptor, and only then calls the paired function. Both the table
 * and the registry must therefore know an identifier before anything is built. The table is
 * constant and the construction functions keep no state of their own, so the only shared data a
 * creation call reaches from here is the registry's list.
 */
#include <orvella/dsp/processor_factory.hpp>

#include <orvella/dsp/amp_rig.hpp>
#include <orvella/dsp/chain.hpp>
#include <orvella/dsp/channel.hpp>
#include <orvella/dsp/chorus.hpp>
#include <orvella/dsp/compressor.hpp>
#include <orvella/dsp/deesser.hpp>
#include <orvella/dsp/delay.hpp>
#include <orvella/dsp/doubler.hpp>
#include <orvella/dsp/drive.hpp>
#include <orvella/dsp/drums.hpp>
#include <orvella/dsp/eq.hpp>
#include <orvella/dsp/flanger.hpp>
#include <orvella/dsp/filter.hpp>
#include <orvella/dsp/gate.hpp>
#include <orvella/dsp/imager.hpp>
#include <orvella/dsp/limiter.hpp>
#include <orvella/dsp/maximizer.hpp>
#include <orvella/dsp/mb_comp.hpp>
#include <orvella/dsp/modulator.hpp>
#include <orvella/dsp/phaser.hpp>
#include <orvella/dsp/pitch_shifter.hpp>
#include <orvella/dsp/tape.hpp>
#include <orvella/dsp/transient.hpp>
#include <orvella/dsp/trigger.hpp>
#include <orvella/dsp/utility.hpp>
#include <orvella/dsp/vintage_eq.hpp>
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/dsp/reverb.hpp>
#include <orvella/dsp/synth.hpp>

#include "analysis_processors.hpp"

#include <array>

namespace orvella::dsp {
namespace {

using Construction = std::unique_ptr<Processor> (*)(const ProcessorDescriptor&);

// Serves two table entries, "mastering" and "vocals". The table passes no identifier of its own,
// so the descriptor's id is what tells the two chains apart, and this is the one construction here
// that reads its argument.
std::unique_ptr<Processor> chain(const ProcessorDescriptor& descriptor) {
    return make_chain_processor(descriptor.id);
}

// The descriptor goes unnamed because nothing in it is needed; the parameter stays so that the
// function still matches the Construction pointer type. The plain constructions below follow the
// same pattern.
std::unique_ptr<Processor> eq(const ProcessorDescriptor&) {
    return std::make_unique<Eq>();
}

std::unique_ptr<Processor> compressor(const ProcessorDescriptor&) {
    return std::make_unique<Compressor>();
}

std::unique_ptr<Processor> gate(const ProcessorDescriptor&) {
    return std::make_unique<Gate>();
}

std::unique_ptr<Processor> transient(const ProcessorDescriptor&) {
    return std::make_unique<Transient>();
}

std::unique_ptr<Processor> drive(const ProcessorDescriptor&) {
    return std::make_unique<Drive>();
}

std::unique_ptr<Processor> tape(const ProcessorDescriptor&) {
    return std::make_unique<Tape>();
}

std::unique_ptr<Processor> vintage_eq(const ProcessorDescriptor&) {
    return std::make_unique<VintageEq>();
}

std::unique_ptr<Processor> imager(const ProcessorDescriptor&) {
    return std::make_unique<Imager>();
}

std::unique_ptr<Processor> utility(const ProcessorDescriptor&) {
    return std::make_unique<Utility>();
}

std::unique_ptr<Processor> filter(const ProcessorDescriptor&) {
    return std::make_unique<Filter>();
}

std::unique_ptr<Processor> deesser(const ProcessorDescriptor&) {
    return std::make_unique<Deesser>();
}

std::unique_ptr<Processor> mb_comp(const ProcessorDescriptor&) {
    return std::make_unique<MbComp>();
}

std::unique_ptr<Processor> pitch(const ProcessorDescriptor&) {
    return std::make_unique<PitchShifter>();
}

std::unique_ptr<Processor> doubler(const ProcessorDescriptor&) {
    return std::make_unique<Doubler>();
}

std::unique_ptr<Processor> limiter(const ProcessorDescriptor&) {
    return std::make_unique<Limiter>();
}

std::unique_ptr<Processor> maximizer(const ProcessorDescriptor&) {
    return std::make_unique<Maximizer>();
}

// Goes through a named constructor instead of make_unique, so a channel created by identifier is
// the variant with analyzers and not a default-constructed Channel.
std::unique_ptr<Processor> channel(const ProcessorDescriptor&) {
    return Channel::with_analyzers();
}

std::unique_ptr<Processor> reverb(const ProcessorDescriptor&) {
    return std::make_unique<Reverb>();
}

std::unique_ptr<Processor> delay(const ProcessorDescriptor&) {
    return std::make_unique<Delay>();
}

std::unique_ptr<Processor> chorus(const ProcessorDescriptor&) {
    return std::make_unique<Chorus>();
}

std::unique_ptr<Processor> flanger(const ProcessorDescriptor&) {
    return std::make_unique<Flanger>();
}

std::unique_ptr<Processor> phaser(const ProcessorDescriptor&) {
    return std::make_unique<Phaser>();
}

std::unique_ptr<Processor> modulator(const ProcessorDescriptor&) {
    return std::make_unique<Modulator>();
}

std::unique_ptr<Processor> amp_rig(const ProcessorDescriptor&) {
    return std::make_unique<AmpRig>();
}

std::unique_ptr<Processor> synth(const ProcessorDescriptor&) {
    return std::make_unique<Synth>();
}

std::unique_ptr<Processor> drums(const ProcessorDescriptor&) {
    return std::make_unique<Drums>();
}

std::unique_ptr<Processor> trigger(const ProcessorDescriptor&) {
    return std::make_unique<Trigger>();
}

// The tuner, the analyzer and the pitch corrector come from maker functions, so their concrete
// types are not named here and can change without touching the table.
std::unique_ptr<Processor> tuner(const ProcessorDescriptor&) {
    return make_tuner_processor();
}

std::unique_ptr<Processor> analyzer(const ProcessorDescriptor&) {
    return make_analyzer_processor();
}

std::unique_ptr<Processor> pitch_correct(const ProcessorDescriptor&) {
    return make_pitch_correct_processor();
}

// One row of the table. The id is a view that owns no characters, which is fine for the string
// literals used below because they live as long as the program; a view of a temporary string would
// dangle.
struct FactoryEntry {
    std::string_view id;
    // A bare function pointer, not a std::function, which lets the whole table be constexpr.
    Construction construct;
};

// One construction per built-in identifier. A processor's own construction
// sets its defaults itself.
// clang-format off
constexpr std::array<FactoryEntry, 32> k_entries { {
    { "mastering", chain },
    { "vocals", chain },
    { "synth", synth },
    { "drums", drums },
    { "channel", channel },
    { "eq", eq },
    { "vintage_eq", vintage_eq },
    { "filter", filter },
    { "compressor", compressor },
    { "gate", gate },
    { "transient", transient },
    { "deesser", deesser },
    { "limiter", limiter },
    { "maximizer", maximizer },
    { "mb_comp", mb_comp },
    { "reverb", reverb },
    { "delay", delay },
    { "imager", imager },
    { "utility", utility },
    { "analyzer", analyzer },
    { "amp_rig", amp_rig },
    { "tuner", tuner },
    { "pitch_correct", pitch_correct },
    { "drive", drive },
    { "tape", tape },
    { "chorus", chorus },
    { "flanger", flanger },
    { "phaser", phaser },
    { "modulator", modulator },
    { "pitch", pitch },
    { "doubler", doubler },
    { "trigger", trigger },
} };
// clang-format on

} // namespace

// Compares identifiers exactly, so "eq" finds the equaliser while "EQ" finds nothing. The scan is
// linear and stops at the first match, so a duplicate row further down would never be reached. For
// "vocals" it passes one row, fetches that descriptor and hands it to the chain construction,
// which returns the finished object.
std::unique_ptr<Processor> create_processor(std::string_view id) {
    for (const auto& entry : k_entries) {
        if (entry.id == id) {
            // Looking the descriptor up first also builds the chain
            // descriptors that a chain's construction reads.
            const auto* descriptor = find_descriptor(id);
            // A row whose identifier the registry lacks yields null instead of dereferencing a
            // missing descriptor. Adding a processor therefore takes both a row here and a
            // descriptor there.
            return descriptor ? entry.construct(*descriptor) : nullptr;
        }
    }
    // An unknown identifier is reported as null, not by an exception, so callers have to test the
    // result.
    return nullptr;
}

} // namespace orvella::dsp
