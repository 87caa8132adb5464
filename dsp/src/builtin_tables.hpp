#pragma once
// The thirty built-in processor descriptors, one maker each, grouped in files
// by browser category. Called only while the registry builds its list.

#include <orvella/dsp/processor_descriptor.hpp>

#include <span>

namespace orvella::dsp::tables {

// Instruments.
ProcessorDescriptor synth_descriptor();
ProcessorDescriptor drums_descriptor();

// Channel, equalizers and filter.
ProcessorDescriptor channel_descriptor();
ProcessorDescriptor eq_descriptor();
ProcessorDescriptor vintage_eq_descriptor();
ProcessorDescriptor filter_descriptor();

// Dynamics.
ProcessorDescriptor compressor_descriptor();
ProcessorDescriptor gate_descriptor();
ProcessorDescriptor transient_descriptor();
ProcessorDescriptor deesser_descriptor();
ProcessorDescriptor limiter_descriptor();
ProcessorDescriptor maximizer_descriptor();
ProcessorDescriptor mb_comp_descriptor();
ProcessorDescriptor trigger_descriptor();

// Space, stereo and utility.
ProcessorDescriptor reverb_descriptor();
ProcessorDescriptor delay_descriptor();
ProcessorDescriptor imager_descriptor();
ProcessorDescriptor utility_descriptor();
ProcessorDescriptor analyzer_descriptor();
ProcessorDescriptor tuner_descriptor();
ProcessorDescriptor pitch_correct_descriptor();
ProcessorDescriptor doubler_descriptor();

// Amp, color and modulation.
ProcessorDescriptor amp_rig_descriptor();
ProcessorDescriptor drive_descriptor();
ProcessorDescriptor tape_descriptor();
ProcessorDescriptor chorus_descriptor();
ProcessorDescriptor flanger_descriptor();
ProcessorDescriptor phaser_descriptor();
ProcessorDescriptor modulator_descriptor();
ProcessorDescriptor pitch_descriptor();

// The chains, built from the thirty processors above.
ProcessorDescriptor mastering_descriptor(std::span<const ProcessorDescriptor> processors);
ProcessorDescriptor vocals_descriptor(std::span<const ProcessorDescriptor> processors);

} // namespace orvella::dsp::tables
