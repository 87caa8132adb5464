/*
 * Looks up the translated label of a capture category at each call; Other leaves the switch and,
 * like a value with no case of its own, ends at the last return.
 */
#include "captures/capture_category_name.hpp"

#include <orvella/editors/text/translation.hpp>

namespace orvella::ui {

std::string capture_category_name(CaptureCategory category) {
    switch (category) {
    case CaptureCategory::Amp: return std::string(editors::tr("Amps"));
    case CaptureCategory::FullRig: return std::string(editors::tr("Amps + cab"));
    case CaptureCategory::Effect: return std::string(editors::tr("Effects"));
    case CaptureCategory::Cab: return std::string(editors::tr("Cabs (IR)"));
    case CaptureCategory::Other: break;
    }
    return std::string(editors::tr("Other"));
}

} // namespace orvella::ui
