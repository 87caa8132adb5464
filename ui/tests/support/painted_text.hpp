#pragma once
// Finding what a frame painted: the shape of a text in a painter recording.

#include <orvella/editors/toolkit/painter.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui::test {

/** The first shape that paints exactly `text`, or null. */
inline const editors::Shape* painted_text(const editors::PaintRecording& rec,
                                          std::string_view text) {
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Text && s.text == text)
            return &s;
    return nullptr;
}

/** The first line of a text painted wrapped: a run of texts painted one
    after another that, each break a single blank, read `text`; or null. */
inline const editors::Shape* painted_wrapped_text(const editors::PaintRecording& rec,
                                                  std::string_view text) {
    std::vector<const editors::Shape*> lines;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Text)
            lines.push_back(&s);
    for (std::size_t first = 0; first < lines.size(); ++first) {
        std::string joined = lines[first]->text;
        for (std::size_t next = first + 1;
             next < lines.size() && joined.size() < text.size() && text.starts_with(joined); ++next)
            joined += " " + lines[next]->text;
        if (joined == text)
            return lines[first];
    }
    return nullptr;
}

/** Every text the recording paints, in painting order. */
inline std::vector<std::string> painted_texts(const editors::PaintRecording& rec) {
    std::vector<std::string> out;
    for (const editors::Shape& s : rec)
        if (s.kind == editors::Shape::Kind::Text)
            out.push_back(s.text);
    return out;
}

} // namespace orvella::ui::test
