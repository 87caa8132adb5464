#pragma once
/** Requests that replace or close the project of the active tab (New, Open,
    CloseTab, Quit) and what follows a save; the answers of the "Unsaved
    changes" dialog come with its body. Plain values; the App carries them
    out on the interface thread.  [any] */

#include "orvella/ui/dialogs/document_dialogs.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace orvella::ui {

struct OpenRequest {
    enum class Kind : std::uint8_t { New, Open, CloseTab, Quit };
    Kind kind = Kind::New;
    std::filesystem::path path{}; ///< Open only
    bool new_tab = false;         ///< Open only

    static OpenRequest create() { return {}; }
    static OpenRequest open(std::filesystem::path path, bool new_tab) {
        return { Kind::Open, std::move(path), new_tab };
    }
    static OpenRequest close_tab() { return { Kind::CloseTab, {}, false }; }
    static OpenRequest quit() { return { Kind::Quit, {}, false }; }

    friend bool operator==(const OpenRequest&, const OpenRequest&) = default;
};

enum class SaveOutcome : std::uint8_t {
    Saved,
    NotSaved, ///< failed or cancelled
    Pending,  ///< the save dialog waits for the user
};

/** What a save started by `App::save_then_continue` goes on with. */
struct AfterSave {
    enum class Kind : std::uint8_t { Nothing, Archive, Continue };
    Kind kind = Kind::Nothing;
    std::optional<OpenRequest> request{}; ///< Continue only

    static AfterSave nothing() { return {}; }
    static AfterSave archive() { return { Kind::Archive, std::nullopt }; }
    static AfterSave then(OpenRequest request) { return { Kind::Continue, std::move(request) }; }

    friend bool operator==(const AfterSave&, const AfterSave&) = default;
};

} // namespace orvella::ui
