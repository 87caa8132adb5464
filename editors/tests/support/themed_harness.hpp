#pragma once
// A harness drawing under the built-in dark or light palette, with no
// stored theme left over from another test.

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include "theme/theme_slot.hpp"

namespace orvella::editors::testing {

inline Harness themed_harness(bool dark, Vec2 display = {800, 600}) {
    clear_theme();
    Harness h(display);
    h.ui().set_visuals(apply_visuals(dark ? dark_palette() : light_palette()));
    return h;
}

} // namespace orvella::editors::testing
