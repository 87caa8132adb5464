#pragma once
/** The online capture browser's dialog body and the records it shares with
    the rig editor: one tone of an online list, the cached lists, the
    signed-in user's slot. The body itself comes with the browser window;
    until then the dialog shows its frame only.

    Interface thread (the slots are also written by workers).  [ui] */

#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace orvella::ui {

struct RigEditorState;

/** One tone of an online list. */
struct RemoteTone {
    std::int64_t id = 0;
    std::string title{};
    /** The service's gear word ("amp", "amp-cab", "pedal", "cab", …). */
    std::string gear{};
    std::string format{ "nam" };
    std::string license{};
    std::string creator{};
    std::optional<std::string> avatar_url{};
    std::optional<std::string> image_url{};
    std::optional<std::string> url{};
    std::uint64_t models_count = 0;
    std::uint64_t downloads_count = 0;

    friend bool operator==(const RemoteTone&, const RemoteTone&) = default;
};

/** The one-shot result of a worker: pending, a value, or an error text.
    The interface looks without waiting; the worker stores once.  [any] */
template <class T>
class JobSlot {
public:
    using State = std::variant<std::monostate, T, std::string>;

    void store(State state) {
        std::lock_guard lock(lock_);
        state_ = std::move(state);
    }
    State look() {
        std::lock_guard lock(lock_);
        return state_;
    }

private:
    std::mutex lock_;
    State state_{};
};

/** The signed-in user as the service names them. */
struct OnlineUser {
    std::string name{};
    std::optional<std::string> avatar_url{};
};

/** One cached list of tones. */
struct ToneListEntry {
    std::vector<RemoteTone> tones{};
    bool more = false;
};
/** The cached lists by (gear tab, list tab). */
using ToneLists = std::map<std::pair<std::uint8_t, std::uint8_t>, ToneListEntry>;

/** What the editor hands the browser each frame. */
struct BrowserView {
    RigEditorState* state = nullptr;
    bool signed_in = false;
    std::uint8_t gear = 0;
    std::uint8_t list = 0;
    /** Filled by a click on a tone's card. */
    std::optional<RemoteTone> picked{};
    bool close_requested = false;
};

/** Which part of the dialog is drawn. */
enum class BrowserPart : std::uint8_t { Body, Footer };

/** The online service's status: while a job runs, a spinner and its
    progress ("TONE3000: finish in your browser…" while it waits); then the
    error line in red and the notice line in the accent colour.  [ui] */
void online_status_strip(editors::Ui& ui, RigEditorState& state);

/** One part of the browser window.  [ui] */
void tone3000_browser(editors::Ui& ui, BrowserView& view, BrowserPart part);

} // namespace orvella::ui
