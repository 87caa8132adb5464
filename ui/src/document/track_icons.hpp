#pragma once
// Which icon a track shows and what the icon is called. The track headers
// paint it; the document names a group of tracks after the icon they share,
// so the lookup sits here, below both.  [any]

#include "orvella/core/project.hpp"

#include <string>
#include <string_view>

namespace orvella::ui::headers {

/** The track's icon name: the chosen one, else a guess from its kind.  [any] */
std::string track_icon(const Project& project, const Track& track);
/** The display name of an icon.  [any] */
std::string track_icon_label(std::string_view icon);

} // namespace orvella::ui::headers
