#pragma once
/** The `measure-presets` command: plays every factory preset of the built-in
    effects (or the presets of a preset list file, or the given settings) on
    a sound of its kind and on the test tone, offline, printing a section per
    processor and a row per preset; or measures one plug-in as a reference;
    or dumps the factory presets as a preset list file. What was printed
    before an error stays printed.

    Everything runs on the calling thread.  [main thread] */

#include "mode_error.hpp"
#include "orvella/app/command_line.hpp"
#include "orvella/core/result.hpp"

#include <cstdio>

namespace orvella::app {

/** Runs the command's form the options choose, printing on `out`.  [main thread] */
Status<ModeError> run_measure_presets(const MeasurePresetsOptions& options, std::FILE* out);

} // namespace orvella::app
