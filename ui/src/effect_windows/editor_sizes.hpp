#pragma once
/** The inner size with which an effect's editor window opens when nothing
    else gives it one: the effect editing area asks for it when it first
    opens an insert's window.  [any] */

#include "orvella/editors/toolkit/geometry.hpp"

#include <string_view>

namespace orvella::ui {

/** The opening size (points) for the processor `identifier`: each built-in
    editor has its own, matched exactly and case by case; anything else (an
    editor without its own size, a plug-in key) opens at 760 × 560.  [any] */
editors::Vec2 preferred_editor_size(std::string_view identifier) noexcept;

} // namespace orvella::ui
