/*
 * Joins the product name and the core version constant into one line.
 */
#include "about.hpp"

#include "orvella/core/version.hpp"

namespace orvella::app {

std::string version_line() {
    return std::string("Orvella ") + k_version;
}

} // namespace orvella::app
