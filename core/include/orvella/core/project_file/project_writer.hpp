#pragma once
/** The project file writer: a Project as the text of the project file (the
    envelope "format" "orvella-project", "version" 4, "project", in the
    two-space pretty layout), and an AudioEdits record as the compact text
    that media keys are made from.

    Keys come in declaration order; a field is left out by its record's rule
    (false bools, empty lists, absent optionals, usual numbers), decided on
    the value written. A float that is not finite has no JSON form, and the
    readers refuse null where a number is required, so it is written as the
    value the loader would have made of it (0 for gains, pan and the like, 1
    for a stretch, -6 for the metronome level; a console amount keeps its
    sign, see ser_console) and the file always reads back.
    Pure functions of their argument; safe on any thread that may read the
    project.  [any] */

#include "orvella/core/audio_edits.hpp"
#include "orvella/core/project.hpp"
#include "orvella/core/result.hpp"

#include <string>

namespace orvella {

namespace project_file {
class JsonWriter;
}

/** The project file text, or "path contains invalid UTF-8 characters" when
    a source, reference or insert file path is not UTF-8, or "parallel
    branches are nested more than 29 levels deep" when a chain is nested
    deeper than a file may be (k_max_branch_depth).  [any] */
Result<std::string> project_to_json(const Project& project);

/** The audio edits as JSON without any white space.  [any] */
std::string audio_edits_to_compact_json(const AudioEdits& edits);

/** Writes a console record as the value of a member already begun: its
    "model" by name, then its "amount". An infinite amount (a file's 1e39
    reads as one) is written as the largest float of its sign, a NaN as 0,
    so that the file still loads.  [any] */
void ser_console(project_file::JsonWriter& w, ConsoleModel model, float amount);

} // namespace orvella
