#include "timeline/draw/stand_ins.hpp"

#include "orvella/editors/translation.hpp"

#include <algorithm>

namespace orvella::ui::timeline {

void paint_clip_notes(editors::Painter& painter, editors::Rect content, const Clip& clip, editors::Rgba color) {
    if (!clip.notes || clip.length == 0) {
        return;
    }
    const NoteList& notes = **clip.notes;
    const std::uint64_t from = clip.offset;
    const std::uint64_t to = clip.offset + clip.length;
    const double scale = content.width() / static_cast<double>(clip.length);
    for (const Note& note : notes) {
        if (note.start >= to || note.start + note.length <= from) {
            continue;
        }
        const double a = static_cast<double>(std::max(note.start, from) - from) * scale;
        const double b = static_cast<double>(std::min(note.start + note.length, to) - from) * scale;
        const float y = content.max.y - (static_cast<float>(note.key) + 1.0f) / 128.0f * content.height();
        painter.rect_filled({{content.min.x + static_cast<float>(a), y},
                             {content.min.x + static_cast<float>(b), y + std::max(content.height() / 128.0f, 1.0f)}},
                            0.0f, color);
    }
}

std::optional<DrumClipGrid> drum_clip_grid(const Project&, const Clip&) { return std::nullopt; }

std::string variation_letter(std::uint8_t v) {
    switch (v) {
    case 255: return "-";
    case 0: return "A";
    case 1: return "B";
    case 2: return std::string(editors::tr("Fill"));
    default: return std::string(1, static_cast<char>(v + 64));
    }
}

} // namespace orvella::ui::timeline
