#pragma once
// The strips' smallest controls: the on/off button of the bypass switches,
// the square one-letter toggles of mute and solo, and the one undoable
// change of a track's send that the send rows and the send menu make.  [ui]

#include "orvella/ui/document/document.hpp"

#include "orvella/core/project.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvella::ui {

/** The amber of a lit strip toggle. */
inline constexpr editors::Rgba k_strip_toggle_on = editors::Rgba::rgb(230, 170, 40);

/** A strip's on/off button `width` wide: a pill (`pill_toggle`) or a text
    button at 10 points, filled amber with black text when on. Whether it
    was clicked.  [ui] */
bool strip_toggle(bool pill, editors::Ui& ui, std::string_view label, bool on, std::string_view hover,
                  float width);

/** The same button lit in `on_colour`, its plain form's text on it in
    `on_text`.  [ui] */
bool strip_toggle(bool pill, editors::Ui& ui, std::string_view label, bool on, std::string_view hover,
                  float width, editors::Rgba on_colour, editors::Rgba on_text);

/** The frame of a strip's text button: filled with `lit` and framed when
    given, else the widget fill of its state (pressed, hovered, at rest).
    The fill it painted.  [ui] */
editors::Rgba paint_toggle_frame(editors::Ui& ui, const editors::Response& response,
                                 std::optional<editors::Rgba> lit);

/** A square toggle of exactly `size` showing the first letter of `label`,
    filled with `colour` when on; off, its letter reads on each of
    `grounds` (`paint_tag_button`). Whether it was clicked.  [ui] */
bool tag_toggle(editors::Ui& ui, std::string_view label, bool on, editors::Rgba colour,
                std::string_view hover, editors::Vec2 size,
                std::span<const editors::Rgba> grounds = {});

/** Applies `change` to the send of `track` to `target` as the undo step
    `label` (already translated); nothing is recorded when the track or the
    send is gone or the change changes nothing.  [ui] */
void edit_track_with_undo(std::uint64_t track, Document& document, std::string label, std::uint64_t target,
                          const std::function<void(TrackSend&)>& change);

} // namespace orvella::ui
