#pragma once
/** The tempo map as the engine holds it: the project's TempoMap behind a
    shared, read-only handle. The interface thread makes a handle per change
    and sends a second reference to the audio side; the old handle comes back
    to be released on the interface thread.  [any] */

#include "orvella/core/tempo_map.hpp"

#include <memory>

namespace orvella::engine {

using orvella::MusicalPosition;
using orvella::TempoMap;
using SharedTempoMap = std::shared_ptr<const TempoMap>;

} // namespace orvella::engine
