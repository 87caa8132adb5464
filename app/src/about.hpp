#pragma once
/** The program's name and version line, shared by the entry and the tools.  [any] */

#include <string>

namespace orvella::app {

/** "Orvella <version>" */
std::string version_line();

} // namespace orvella::app
