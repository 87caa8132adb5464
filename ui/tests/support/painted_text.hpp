#pragma once
// Finding what a frame painted: the shape of a text in a painter recording.

#include <orvella/editors/painter.hpp>

#include <string_view>

namespace orvella::ui::test {

/** The first shape that paints exactly `text`, or null. */
inline const editors::Shape* painted_text(const editors::PaintRecording& rec,
                                          std::string_view text) {
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Text && s.text == text)
            return &s;
    return nullptr;
}

} // namespace orvella::ui::test
