#pragma once
// A row of an effect editor laid out from a list: titled cards side by side
// across the available width, each as wide as its share of cells, each cell
// the control its parameter calls for (a switch, a captioned choice or a
// compact knob), bound through the editor's ParamAccess. Cards share one
// bottom and are painted behind their content. No state between frames.
//
// Threads: [ui], inside a frame.

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <string>
#include <vector>

namespace orvella::editors {

struct ParamCell {
    std::string name;   // the parameter's identifier
    std::string label;  // caption, already translated
};

struct ParamSection {
    std::string title;  // already translated
    std::vector<ParamCell> cells;
};

/** Lays the sections out at the cursor and returns the rectangle of every
    cell, section by section, from its top to the bottom of its content.
    `color` paints the titles and the knobs' arcs. */
std::vector<Rect> param_sections(Ui& ui, ParamAccess& access, const std::vector<ParamSection>& sections,
                                 float diameter, Rgba color);

} // namespace orvella::editors
