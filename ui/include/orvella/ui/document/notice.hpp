#pragma once
/** A notice: a short message of the open project for the user, queued by the
    Document for the window's corner (and, without a window, for the
    assistant tools). Whether it reports a failure travels with it, set by
    the code that makes it: a user's file named "failed take.wav" makes an
    import's success read like a failure, so the wording cannot tell.

    Plain values; made and read on the interface thread.  [ui] */

#include <cstdint>
#include <string>

namespace orvella::ui {

enum class NoticeKind : std::uint8_t { Info, Failure };

struct Notice {
    std::string text;
    /** Failures are drawn in the error colour; an assistant's tool that
        waited for the work gives them as its error. */
    NoticeKind kind = NoticeKind::Info;

    bool failure() const noexcept { return kind == NoticeKind::Failure; }
    friend bool operator==(const Notice&, const Notice&) = default;
};

/** A text passed on from elsewhere without word of what it reports (a
    plug-in's or an effect editor's message, a menu's refusal): its wording
    tells (`is_error_text`).  [any] */
Notice notice_of_text(std::string text);

} // namespace orvella::ui
