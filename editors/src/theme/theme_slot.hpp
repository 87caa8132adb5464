#pragma once
// Test seam of the theme slot: empties it, as at process start.

namespace orvella::editors {

void clear_theme();

} // namespace orvella::editors
