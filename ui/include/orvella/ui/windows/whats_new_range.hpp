#pragma once
/** Which release notes the What's new window shows; the application object
    keeps it from one showing to the next.  [any] */

#include <cstdint>
#include <string>

namespace orvella::ui {

/** Every section (the Help menu's command), only the running version's (an
    update from a version that kept no record), or those newer than a
    version seen before. */
struct WhatsNewRange {
    enum class Kind : std::uint8_t { All, CurrentOnly, Since };
    Kind kind = Kind::All;
    std::string since{}; ///< Since only
    friend bool operator==(const WhatsNewRange&, const WhatsNewRange&) = default;
};

} // namespace orvella::ui
