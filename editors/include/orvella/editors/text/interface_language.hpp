#pragma once
// The interface language preference. Stored in the preferences file by name
// and read by the translation layer when the window sets itself up.  [ui]

#include <cstdint>

namespace orvella::editors {

/** Language of the interface texts. `Auto` follows the system's locale
    variables; the numeric values are stable and written by the preferences. */
enum class InterfaceLanguage : std::uint8_t {
    Auto = 0,
    English = 1,
    French = 2,
};

} // namespace orvella::editors
