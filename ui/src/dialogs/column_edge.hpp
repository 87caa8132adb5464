#pragma once
/** A column narrower than its window: while a `ColumnRightEdge` lives, the
    window's content region ends at the given right edge, so that widgets
    that fill the available width (fields, read-outs, separators) and texts
    that wrap at it keep to the column.  [ui] */

struct ImGuiWindow;

namespace orvella::ui {

class ColumnRightEdge {
public:
    /** `right`: the column's right edge, in screen points. */
    explicit ColumnRightEdge(float right);
    ~ColumnRightEdge();
    ColumnRightEdge(const ColumnRightEdge&) = delete;
    ColumnRightEdge& operator=(const ColumnRightEdge&) = delete;

private:
    ImGuiWindow* window_;
    float work_;
    float content_;
};

} // namespace orvella::ui
