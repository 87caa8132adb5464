#pragma once
// The processors that wrap an analysis of their own: the tuner, the spectrum
// analyzer and pitch correction. Made only through create_processor.

#include <orvella/dsp/processor.hpp>

#include <memory>

namespace orvella::dsp {

/** "tuner": measures the played frequency; passes audio unless muted.  [ui] [worker] */
std::unique_ptr<Processor> make_tuner_processor();

/** "analyzer": passes audio bit for bit and meters a 128-band spectrum.  [ui] [worker] */
std::unique_ptr<Processor> make_analyzer_processor();

/** "pitch_correct": pitch correction with an optional harmony voice.  [ui] [worker] */
std::unique_ptr<Processor> make_pitch_correct_processor();

} // namespace orvella::dsp
