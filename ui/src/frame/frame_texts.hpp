#pragma once
/** What the frame's files share: the log target they write to, the pane
    lists' membership test, and the translated texts they show (filled-in
    ones come from `detail::notice_text`). Brought into each file with
    using-declarations.  [any] */

#include "orvella/ui/prefs/preferences.hpp"

#include <orvella/editors/text/translation.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui::frame_texts {

inline constexpr std::string_view k_log_target = "ui";

inline bool contains(const std::vector<Pane>& panes, Pane pane) {
    return std::find(panes.begin(), panes.end(), pane) != panes.end();
}

inline std::string text(std::string_view english) { return std::string(editors::tr(english)); }

} // namespace orvella::ui::frame_texts
