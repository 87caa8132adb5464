#include "document/track_icons.hpp"

#include <orvella/editors/translation.hpp>

namespace orvella::ui::headers {

std::string track_icon(const Project&, const Track& track) {
    if (track.icon && !track.icon->empty())
        return *track.icon;
    switch (track.kind) {
    case TrackKind::Bus: return "bus";
    case TrackKind::Vca: return "vca";
    case TrackKind::Audio: break;
    }
    return "audio";
}

std::string track_icon_label(std::string_view icon) {
    if (icon == "bus")
        return std::string(editors::tr("Bus"));
    if (icon == "vca")
        return std::string(editors::tr("VCA"));
    if (icon == "audio")
        return std::string(editors::tr("Audio"));
    std::string label(icon);
    if (!label.empty() && label[0] >= 'a' && label[0] <= 'z')
        label[0] = static_cast<char>(label[0] - 'a' + 'A');
    return label;
}

} // namespace orvella::ui::headers
