#pragma once
/** The shown name of a capture category, as the cards, the filters and the
    import's notice write it.  [ui] */

#include "orvella/ui/captures/capture_library.hpp"

#include <string>

namespace orvella::ui {

/** "Amps", "Amps + cab", "Effects", "Cabs (IR)" or "Other", translated.  [ui] */
std::string capture_category_name(CaptureCategory category);

} // namespace orvella::ui
